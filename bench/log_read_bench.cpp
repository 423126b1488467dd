// Reading whole logs as playback does: a 36,000-record LogFile at firmware level 31 (568-byte
// records) with ReadLogRecord, and a 36,000-record UsbLogFile with ReadUsbLogRecord. At one
// record per 90-ms tick a log of 36,000 records lasts 54 minutes; "duration_multiple" says
// how many times faster than that the whole log is read (the target is at least 100).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "ecu-sim/usb_logger.h"
#include "ecu_link/live_values.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"

namespace k29 {
namespace {

constexpr int kRecords = 36000;
constexpr double kRecordedSeconds = kRecords * 0.090;

std::string BenchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void ReportMultiple(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  state.counters["duration_multiple"] = benchmark::Counter(
      kRecordedSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadWholeLogFile(benchmark::State& state) {
  const std::string path = BenchFile("k29_bench_36000.log");
  firmwareVersion = 31;
  LogFile1.Create(path);
  WriteLogFileHeader();
  for (int i = 0; i < kRecords; ++i) {
    Live.engineRpm = 800 + i % 6000;
    Live.gear = 1 + i % 5;
    logTimeMs = 90 * i;
    WriteLogRecord();
  }
  LogFile1.Close();

  for (auto _ : state) {
    LogFile1.OpenRead(path);
    LogFile1.ReadLong();
    LogFile1.ReadLong();
    LogFile1.ReadLine();
    ReadLogFileHeader();
    int read = 0;
    while (!LogFile1.AtEnd() && ReadLogRecord()) ++read;
    LogFile1.Close();
    if (read != kRecords) state.SkipWithError("records missing");
    benchmark::DoNotOptimize(Live.gearSpeed);
  }
  ReportMultiple(state);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadWholeLogFile)->Unit(benchmark::kMillisecond);

void BM_ReadWholeUsbLogFile(benchmark::State& state) {
  const std::string path = BenchFile("k29_bench_36000_usb.log");
  ecusim::UsbLogContent content;
  content.records = ecusim::UsbLogRecordsFromModel(kRecords);
  ecusim::WriteUsbLogFile(path, content);

  for (auto _ : state) {
    LogFile1.OpenRead(path);
    LogFile1.ReadLong();
    LogFile1.ReadLong();
    LogFile1.ReadLine();
    OpenUsbLog();
    while (usbLogRecordIndex < usbLogRecordCount) {
      ReadUsbLogRecord();
      ++usbLogRecordIndex;
      logTimeMs = Live.ecuTimeMs - usbLogStartMs;
    }
    LogFile1.Close();
    if (usbLogRecordIndex != kRecords) state.SkipWithError("records missing");
    benchmark::DoNotOptimize(logTimeMs);
  }
  ReportMultiple(state);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadWholeUsbLogFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k29
