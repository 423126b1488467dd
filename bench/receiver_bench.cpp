// Throughput of the line receiver on what the ECU really sends: a full read of the whole
// calibration followed by the live stream, fed from memory. The serial line carries
// 11520 bytes/s (115200 baud, 8N1); "line_rate_multiple" is the plain number of such
// lines one core could keep up with (the receiver's bytes per second over 11520).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/switch_words.h"

namespace k29 {
namespace {

constexpr double kLineBytesPerSecond = 11520.0;
constexpr const char* kEnd = "\r\n";

std::string Line(const std::string& text) { return text + kEnd; }

// "send start", every calibration line of a full read, "send all".
std::string FullRead() {
  std::string bytes = Line("send start");
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.tag.empty() || m.group == MemberGroup::SwitchWord || m.kind == MemberKind::Text) {
      continue;
    }
    if (m.tag == "sno") {
      bytes += Line("sno12345678");
    } else {
      bytes += Line(std::string(m.tag) + FormatUnsignedValue(5));
    }
  }
  for (const SwitchWordRow& row : SwitchWordTable()) bytes += Line(std::string(row.tag) + "4101");
  int32_t step = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.lineTag.empty()) continue;
    if (d.kind == RecordKind::SensorCalibration) {
      bytes += Line(std::string(d.lineTag) + "100801500");
      bytes += Line(std::string(d.lineTag) + "201004500");
      continue;
    }
    for (int32_t cell = 0; cell < RecordCellCount(d); ++cell) {
      step = (step + 37) % 1999;
      bytes += Line(std::string(d.lineTag) + FormatThreeDigits(cell) + FormatSignedValue(step - 999));
    }
  }
  for (int32_t point = 0; point < kMafCurvePoints; ++point) {
    bytes += Line("ldc" + FormatThreeDigits(point) + FormatUnsignedValue(500 * point));
  }
  bytes += Line("cadAudi S2 Avant");
  bytes += Line("madstage2.map");
  bytes += Line("mda12.03.2024");
  bytes += Line("mti10:11:12");
  bytes += Line("Firmware K29  ABY V3.0");
  bytes += Line("send all");
  return bytes;
}

// One cycle of the live stream.
std::string LiveCycle(int32_t n) {
  const std::string rpm = std::to_string(10000 + n % 7000).substr(0, 5);
  const std::vector<std::string> lines = {
      "r01" + rpm + "0900", "r0200010003",  "ad012341234",   "ad112341234",  "ad312341234",
      "ad412341234",        "ad612341234",  "ad712341234",   "i0112341234",  "i02123456",
      "i0301000100",        "i04100100",    "i0500000000",   "i0600450100",  "i07000045",
      "i0812341234",        "g01250250",    "g04000000",     "g0500000000",  "b01120150",
      "b0201500000",        "c201234",      "c22100100",     "l01147145",    "l0200010002",
      "k01000100",          "k0200050010",  "p01045050",     "f0100230850",  "f0200010020",
      "f0300120345",        "lf10001200345", "zyd001002003004005", "aux001128", "ser0000",
      "rt01530",            "rt11012",      "rt20324",       "e010000000000", "a03101300000",
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += Line(line);
  return bytes;
}

// The bytes the receiver reads, from memory.
struct MemorySource {
  const std::string* bytes = nullptr;
  std::size_t next = 0;
};
MemorySource Source;

int32_t SourceCount() { return static_cast<int32_t>(Source.bytes->size() - Source.next); }
int32_t SourceRead(uint8_t* buffer, int32_t count) {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count),
                                              Source.bytes->size() - Source.next);
  std::memcpy(buffer, Source.bytes->data() + Source.next, n);
  Source.next += n;
  return static_cast<int32_t>(n);
}

// The first line of the stream that the receiver counts as malformed, or "" when none is:
// a malformed line would end the full read with the retry question.
std::string FirstMalformedLine(const std::string& stream) {
  TransferErrorCount = 0;
  for (std::size_t start = 0; start < stream.size();) {
    const std::size_t end = stream.find(kEnd, start);
    const std::string line = stream.substr(start, end - start);
    start = end + std::strlen(kEnd);
    if (line == "send all") continue;
    ProcessEcuLine(line);
    if (TransferErrorCount != 0) return line;
  }
  return {};
}

void RunReceiver(benchmark::State& state, const std::string& stream) {
  InitMapCatalogue();
  if (const std::string bad = FirstMalformedLine(stream); !bad.empty()) {
    state.SkipWithError(("malformed line in the stream: " + bad).c_str());
    return;
  }
  EcuInput = EcuByteSource{SourceCount, SourceRead};
  ResetEcuReceiver();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Source = MemorySource{&stream, 0};
    // As the ConnectionTimer does, tick after tick, until the stream is taken.
    while (Source.next < stream.size()) ReceiveEcuLines();
    benchmark::DoNotOptimize(Live.engineRpm);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (TransferErrorCount != 0) state.SkipWithError("the stream held malformed lines");
  const double bytes = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // A plain multiple, not a rate: 1 would be just fast enough for the line.
  if (seconds > 0) state.counters["line_rate_multiple"] = bytes / seconds / kLineBytesPerSecond;
  UseEcuPortInput();
}

void BM_ReceiveFullReadThenLiveStream(benchmark::State& state) {
  std::string stream = FullRead();
  for (int32_t n = 0; n < 250; ++n) stream += LiveCycle(n);  // about 10 s of live lines
  RunReceiver(state, stream);
}
BENCHMARK(BM_ReceiveFullReadThenLiveStream);

void BM_ReceiveLiveStream(benchmark::State& state) {
  std::string stream;
  for (int32_t n = 0; n < 250; ++n) stream += LiveCycle(n);
  RunReceiver(state, stream);
}
BENCHMARK(BM_ReceiveLiveStream);

}  // namespace
}  // namespace k29
