// The simulated ECU, driven through its pty the way the program drives a COM port.
#include "ecu-sim/ecu_sim.h"
#include "ecu-sim/usage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ecu-sim/ecu_calibration.h"
#include "ecu-sim/ecu_lines.h"
#include "ecu-sim/ecu_live.h"
#include "ecu-sim/ecu_services.h"

namespace ecusim {
namespace {

using Clock = std::chrono::steady_clock;

// The program's side of the line: the slave opened with plain POSIX calls.
class Port {
 public:
  explicit Port(const std::string& path) { fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
  ~Port() { Close(); }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // A line as the program frames it: text, LF, CR, then a run of 13 CR.
  void SendLine(const std::string& text) { Write(text + "\n\r" + std::string(13, '\r')); }
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else poll(nullptr, 0, 1);
    }
  }

  // Reads until `until` occurs in what was read (from the start of this call) or the
  // timeout passes; returns everything read.
  std::string ReadUntil(const std::string& until, int timeoutMs) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      if (!until.empty() && got.find(until) != std::string::npos) break;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 10);
      char buf[65536];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string ReadFor(int ms) { return ReadUntil("", ms); }

 private:
  int fd_ = -1;
};

// Splits received bytes into lines at CR and LF, leaving out empty ones.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The lines of `bytes` up to its last line end: a line still on its way is left out.
std::vector<std::string> CompleteLines(const std::string& bytes) {
  const size_t end = bytes.find_last_of("\r\n");
  return end == std::string::npos ? std::vector<std::string>{} : Lines(bytes.substr(0, end + 1));
}

// Polls `done` until it holds or `timeoutMs` passes.
template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines strictly between "send start" and "send all".
std::vector<std::string> FullReadBody(const std::string& bytes) {
  const auto lines = Lines(bytes);
  auto start = std::find(lines.begin(), lines.end(), "send start");
  auto end = std::find(lines.begin(), lines.end(), "send all");
  if (start == lines.end() || end == lines.end() || end < start) return {};
  return {start + 1, end};
}

EcuSimOptions Quick() {
  EcuSimOptions o;
  o.paced = false;
  o.streamLive = false;
  return o;
}

class EcuSimTest : public ::testing::Test {
 protected:
  void StartSim(const EcuSimOptions& options = Quick()) {
    ASSERT_TRUE(sim_.Start(options));
    port_ = std::make_unique<Port>(sim_.SlavePath());
    ASSERT_TRUE(port_->IsOpen());
  }
  // Reads until `count` complete lines arrived (or the timeout passed), then what follows
  // within a short while, and returns the complete lines.
  std::vector<std::string> ReadLines(size_t count, int timeoutMs) {
    std::string bytes;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CompleteLines(bytes).size() < count && Clock::now() < deadline) bytes += port_->ReadFor(20);
    bytes += port_->ReadFor(50);
    return CompleteLines(bytes);
  }
  std::string FullRead(int timeoutMs = 10000) {
    port_->SendLine("get data");
    return port_->ReadUntil("send all\r\n", timeoutMs);
  }

  EcuSim sim_;
  std::unique_ptr<Port> port_;
};

// --- Number fields -----------------------------------------------------------------------

TEST(EcuSimFields, ValueForms) {
  struct Case {
    int32_t value;
    const char* signedForm;
    const char* unsignedForm;
  };
  const Case cases[] = {
      {0, "+000", "0000"},    {5, "+005", "0005"},     {-7, "-007", "-007"},
      {123, "+123", "0123"},  {1234, "+1234", "1234"}, {12345, "+12345", "12345"},
      {-120, "-120", "-120"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SignedValue(c.value), c.signedForm) << c.value;
    EXPECT_EQ(UnsignedValue(c.value), c.unsignedForm) << c.value;
  }
}

TEST(EcuSimFields, FixedWidthFieldsAndReading) {
  struct Case {
    int32_t value;
    int width;
    const char* field;
  };
  const Case cases[] = {
      {105, 4, "0105"}, {-3, 4, "-003"}, {3000, 5, "03000"}, {5, 2, "05"},
      {-5, 3, "-05"},   {99999, 4, "9999"}, {-5000, 4, "-999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedField(c.value, c.width), c.field);

  const std::map<std::string, int32_t> reads = {
      {"+105", 105}, {"-003", -3}, {"0700", 700}, {"   5", 5}, {"\t-12x", -12},
      {"", 0},       {"abc", 0},   {"000-5", -5}, {"12345", 12345},
  };
  for (const auto& [text, value] : reads) EXPECT_EQ(ReadNumber(text), value) << text;
}

// --- Status replies ----------------------------------------------------------------------

TEST_F(EcuSimTest, AnswersReadyWithTheConfiguredReply) {
  const std::pair<Reply, const char*> cases[] = {
      {Reply::On, "K29 on"},
      {Reply::Start, "K29 start"},
      {Reply::RtcOn, "K29_RTC on"},
      {Reply::RtcStart, "K29_RTC start"},
  };
  StartSim();
  for (const auto& [reply, text] : cases) {
    sim_.SetReply(reply);
    port_->SendLine("PM off");
    port_->SendLine("K29 ready");
    const std::string got = port_->ReadUntil("\r\n", 2000);
    EXPECT_EQ(got, std::string(text) + "\r\n");
  }
  sim_.SetReply(Reply::None);
  port_->SendLine("K29 ready");
  EXPECT_EQ(port_->ReadFor(300), "");
}

// --- Full read ---------------------------------------------------------------------------

// Cells per map, curve and MAF record, and the read-only records the ECU reports.
const std::map<std::string, int> kCellsPerTag = {
    {"inj", 216}, {"ign", 216}, {"pwm", 216}, {"apw", 216}, {"ap2", 216}, {"lab", 216},
    {"btp", 72},  {"wci", 18},  {"exi", 18},  {"wcg", 18},  {"bcg", 18},  {"wcb", 18},
    {"abt", 18},  {"acg", 18},  {"acc", 5},   {"acx", 5},   {"acm", 5},   {"acs", 5},
    {"ini", 10},  {"igi", 10},  {"ilm", 10},  {"inw", 12},  {"idr", 12},  {"aco", 12},
    {"idp", 12},  {"ips", 12},  {"jwt", 16},  {"gwt", 16},  {"iem", 16},  {"ldc", 10},
    {"ilv", 216}, {"lvm", 216}, {"ivc", 216}, {"ili", 10},  {"lim", 10},  {"iic", 10},
};

TEST_F(EcuSimTest, FullReadSendsEveryCalibrationLineBetweenStartAndAll) {
  StartSim();
  const std::string bytes = FullRead();
  ASSERT_NE(bytes.find("send all\r\n"), std::string::npos);
  EXPECT_EQ(bytes.rfind("send start\r\n", 0), 0u) << "the read begins with send start";
  // Every line ends in CR LF.
  EXPECT_EQ(bytes.find("\n\r"), std::string::npos);

  const auto body = FullReadBody(bytes);
  // Firmware, serial number, 4 texts, 2 car-data values, 12 counted ALS/AUX values, 46
  // uncounted values, 5 discarded values, 58 counted setup values, 3 switch words,
  // 14 sensor pairs, and the cells.
  size_t expected = 1 + 1 + 4 + 2 + 12 + 46 + 5 + 58 + 3 + 14;
  for (const auto& [tag, cells] : kCellsPerTag) expected += cells;
  EXPECT_EQ(expected, 2486u);
  EXPECT_EQ(body.size(), expected);
  EXPECT_EQ(SimCalibration::FullReadLineCount(), expected);

  std::map<std::string, int> perTag;
  for (const auto& line : body) {
    const std::string tag = line.substr(0, 3);
    if (!kCellsPerTag.count(tag)) continue;
    ++perTag[tag];
    EXPECT_EQ(line.size(), 10u) << line;
  }
  for (const auto& [tag, cells] : kCellsPerTag) EXPECT_EQ(perTag[tag], cells) << tag;

  // Tags that must each appear exactly once.
  for (const char* tag : {"cad", "mad", "mda", "mti", "cwg", "cda", "sws", "sw2", "sw3", "ofc",
                          "spc", "mrv", "bso", "abc", "ibc", "acb", "rsg", "ssg", "sno", "lls",
                          "kti", "act", "lmo", "enr", "wc1", "wc2", "at1", "at2", "it1", "it2"}) {
    EXPECT_EQ(std::count_if(body.begin(), body.end(),
                            [&](const std::string& l) { return l.rfind(tag, 0) == 0; }),
              1)
        << tag;
  }
  EXPECT_EQ(sim_.FullReadCount(), 1);
}

TEST_F(EcuSimTest, FullReadLinesHaveTheEcuFormats) {
  StartSim();
  sim_.SetCell("inj", 37, 105);
  sim_.SetCell("ign", 5, -3);
  sim_.SetCell("idr", 3, 90);
  sim_.SetCell("ldc", 0, 500);
  sim_.SetValue("mrv", 700);
  sim_.SetValue("ofc", 5);
  sim_.SetValue("kws", -5);
  sim_.SetValue("igo", -3);
  sim_.SetValue("sws", 4101);
  sim_.SetValue("cda", 624);
  sim_.SetValue("rsg", 2);
  sim_.SetPair("wc1", 80, 1500);
  sim_.SetText("cad", "My Car");
  sim_.SetText("mad", "abc");
  sim_.SetFirmware("K29  ABY V2.9");
  sim_.SetSerialNumber(12345678);

  const auto body = FullReadBody(FullRead());
  for (const char* line : {"inj0370105", "ign005-003", "idr0030090", "ldc0000500", "mrv0700",
                           "ofc+005", "kws-005", "igo-003", "sws4101", "cda0624", "rsg0002",
                           "wc100801500", "cadMy Car", "madabc", "Firmware K29  ABY V2.9",
                           "sno12345678"}) {
    EXPECT_TRUE(Contains(body, line)) << line;
  }
  EXPECT_EQ(body.front(), "Firmware K29  ABY V2.9");
}

// --- Live stream -------------------------------------------------------------------------

TEST(EcuSimLive, LineLengthsAndFields) {
  struct Case {
    const char* tag;
    std::vector<int32_t> fields;
    const char* line;
  };
  const Case cases[] = {
      {"r01", {3000, 900}, "r01030000900"},
      {"ad0", {1075, 2725}, "ad010752725"},
      {"ad1", {500, 4500}, "ad105004500"},
      {"ad3", {3500, 250}, "ad335000250"},
      {"ad6", {450, 1500}, "ad604501500"},
      {"i01", {120, 1450}, "i0101201450"},
      {"g01", {-5, 12}, "g01-05012"},
      {"lf1", {123, 456}, "lf10012300456"},
      {"aux", {1, 128}, "aux001128"},
      {"c22", {37, 5}, "c22037005"},
      {"g08", {25, 3}, "g080250003"},
      {"a03", {1013, 7}, "a03101300007"},
      {"zyd", {1, 2, 3, 4, 5}, "zyd001002003004005"},
      {"rt0", {5, 59}, "rt00559"},
      {"mpf", {1}, "mpf1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLiveLine(c.tag, c.fields), c.line) << c.tag;
    const int length = LiveLineLength(c.tag);
    if (length > 0) {
      EXPECT_EQ(static_cast<int>(std::string(c.line).size()), length) << c.tag;
    }
  }
  const std::map<std::string, int> lengths = {
      {"i09", 13}, {"e01", 13}, {"c20", 7},  {"k01", 9},  {"r02", 11}, {"b05", 11},
      {"f03", 11}, {"v03", 13}, {"g12", 10}, {"aux", 0},  {"ser", 0},  {"knc", 0},
  };
  for (const auto& [tag, length] : lengths) EXPECT_EQ(LiveLineLength(tag), length) << tag;
}

TEST_F(EcuSimTest, StreamsLiveLinesAfterFullReadUntilStopAndAfterConnect) {
  EcuSimOptions options;
  options.paced = true;
  options.streamLive = true;
  StartSim(options);
  sim_.SetLive("r01", {3000, 900});
  sim_.SetLive("aux", {1, 128});

  std::string bytes = FullRead(15000);
  const size_t end = bytes.find("send all\r\n");
  ASSERT_NE(end, std::string::npos);
  bytes += port_->ReadFor(600);
  const auto live = CompleteLines(bytes.substr(end + 10));
  for (const char* tag : {"r01", "ad0", "ad1", "ad3", "ad6", "i01", "g01", "lf1", "aux"}) {
    EXPECT_TRUE(std::any_of(live.begin(), live.end(),
                            [&](const std::string& l) { return l.rfind(tag, 0) == 0; }))
        << tag;
  }
  EXPECT_TRUE(Contains(live, "r01030000900"));
  EXPECT_TRUE(Contains(live, "aux001128"));
  for (const auto& line : live) {
    const int length = LiveLineLength(line.substr(0, 3));
    if (length > 0) {
      EXPECT_EQ(static_cast<int>(line.size()), length) << line;
    }
  }
  // A few dozen lines per 90 ms at most.
  EXPECT_LE(live.size(), 600u / 90u * 48u);

  port_->SendLine("K29 stop");
  ASSERT_TRUE(WaitUntil([&] { return !sim_.Streaming() && sim_.OutputPending() == 0; }, 3000));
  port_->ReadFor(100);  // what was on its way
  EXPECT_EQ(port_->ReadFor(300), "");

  port_->SendLine("K29 connect");
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");
  EXPECT_TRUE(sim_.Streaming());
}

// --- Lines from the program --------------------------------------------------------------

TEST_F(EcuSimTest, StoresValueCellPairAndTextLines) {
  StartSim();
  struct Case {
    const char* line;
    const char* tag;
    int index;  // -1: scalar; -2: pair
    int32_t first;
    int32_t second;
  };
  const Case cases[] = {
      {"inj037+105", "inj", 37, 105, 0},  {"wci005-003", "wci", 5, -3, 0},
      {"idr003+090", "idr", 3, 90, 0},    {"ldc0000500", "ldc", 0, 500, 0},
      {"btp071+350", "btp", 71, 350, 0},  {"cwg0123", "cwg", -1, 123, 0},
      {"kws-005", "kws", -1, -5, 0},      {"igo000-5", "igo", -1, -5, 0},
      {"mrv0700", "mrv", -1, 700, 0},     {"sws4101", "sws", -1, 4101, 0},
      {"sw38191", "sw3", -1, 8191, 0},    {"wc100801500", "wc1", -2, 80, 1500},
      {"at202504500", "at2", -2, 250, 4500},
  };
  for (const auto& c : cases) port_->SendLine(c.line);
  ASSERT_TRUE(sim_.WaitForLine("at202504500", 2000));
  for (const auto& c : cases) {
    if (c.index >= 0) {
      EXPECT_EQ(sim_.Cell(c.tag, c.index), c.first) << c.line;
    } else if (c.index == -1) {
      EXPECT_EQ(sim_.Value(c.tag), c.first) << c.line;
    } else {
      EXPECT_EQ(sim_.Pair(c.tag), std::make_pair(c.first, c.second)) << c.line;
    }
  }

  // Texts travel one character per line, closed by a line with the length.
  for (const char* line : {"delay Data", "cad000a", "cad0015", "cad002 ", "cad003c", "cad004"})
    port_->SendLine(line);
  port_->SendLine("delay Data");
  port_->SendLine("mad000");
  ASSERT_TRUE(sim_.WaitForLine("mad000", 2000));
  EXPECT_EQ(sim_.Text("cad"), "a5 c");
  EXPECT_EQ(sim_.Text("mad"), "");

  // What the ECU received comes back in its next full read.
  const auto body = FullReadBody(FullRead());
  for (const char* line : {"inj0370105", "wci005-003", "cwg0123", "wc100801500", "cada5 c"})
    EXPECT_TRUE(Contains(body, line)) << line;
}

TEST_F(EcuSimTest, KeepsEveryReceivedLineVerbatim) {
  StartSim();
  port_->SendLine("K29 stop");
  port_->Write("Store Cal1");  // the sensor page sends it without a line end
  port_->SendLine("wc100801500");
  port_->Write("Reset ve\n\r");
  port_->SendLine("cad000 ");
  ASSERT_TRUE(sim_.WaitForLine("cad000 ", 2000));
  EXPECT_EQ(sim_.ReceivedLines(),
            (std::vector<std::string>{"K29 stop", "Store Cal1", "wc100801500", "Reset ve",
                                      "cad000 "}));
  EXPECT_EQ(sim_.ReceivedBytes(), "K29 stop\n\r" + std::string(13, '\r') + "Store Cal1" +
                                      "wc100801500\n\r" + std::string(13, '\r') +
                                      "Reset ve\n\r" + "cad000 \n\r" + std::string(13, '\r'));
  // "Reset ve" zeroes the whole VE correction map and the idle curve's ten points.
  for (int cell : {0, 159, 160, 215}) EXPECT_EQ(sim_.Cell("ivc", cell), 0) << cell;
  for (int point : {0, 9}) EXPECT_EQ(sim_.Cell("iic", point), 0) << point;

  sim_.ClearReceived();
  EXPECT_TRUE(sim_.ReceivedLines().empty());
  EXPECT_EQ(sim_.ReceivedBytes(), "");
  port_->SendLine("K29 connect");
  ASSERT_TRUE(sim_.WaitForLineCount(1, 2000));
  EXPECT_EQ(sim_.ReceivedLines(), std::vector<std::string>{"K29 connect"});
}

// --- Pacing ------------------------------------------------------------------------------

TEST_F(EcuSimTest, PacedFullReadTakesTheLineTime) {
  EcuSimOptions options = Quick();
  options.paced = true;
  StartSim(options);
  const auto t0 = Clock::now();
  const std::string bytes = FullRead(15000);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_NE(bytes.find("send all\r\n"), std::string::npos);
  const double lineTime = static_cast<double>(bytes.size()) / kLineBytesPerSecond;
  // Pacing may only slow the output down to the line rate; how much slower a loaded
  // machine makes it is no property of the simulator.
  EXPECT_GE(seconds, lineTime * 0.9);
}

TEST_F(EcuSimTest, UnpacedFullReadIsMuchFaster) {
  StartSim();
  const auto t0 = Clock::now();
  const std::string bytes = FullRead();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_NE(bytes.find("send all\r\n"), std::string::npos);
  // Without pacing the read does not wait for the line rate.
  EXPECT_LT(seconds, static_cast<double>(bytes.size()) / kLineBytesPerSecond * 0.9);
}

// --- Fault injection ---------------------------------------------------------------------

TEST_F(EcuSimTest, InjectsFaultyBytes) {
  StartSim();
  sim_.SetLive("r01", {3000, 900});

  struct Case {
    const char* tag;
    int delta;
    const char* bytes;
  };
  const Case wrongLength[] = {
      {"r01", -1, "r0103000090\r\n"},
      {"r01", 1, "r010300009000\r\n"},
      {"rsg", -1, "rsg000\r\n"},
  };
  for (const auto& c : wrongLength) {
    EXPECT_EQ(sim_.SendWrongLengthLine(c.tag, c.delta), c.bytes);
    EXPECT_EQ(port_->ReadUntil("\r\n", 2000), c.bytes);
  }
  const std::string cell = sim_.SendWrongLengthLine("inj", -1);
  EXPECT_EQ(cell.size(), 9u + 2u);
  EXPECT_EQ(port_->ReadUntil("\r\n", 2000), cell);

  EXPECT_EQ(sim_.SendLineWithNul("r01030000900", 5), std::string("r0103\0" "0000900\r\n", 15));
  EXPECT_EQ(port_->ReadUntil("\r\n", 2000), std::string("r0103\0" "0000900\r\n", 15));

  const std::string garbage = sim_.SendGarbage(200);
  EXPECT_EQ(garbage.size(), 200u);
  EXPECT_EQ(garbage.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
  EXPECT_EQ(port_->ReadFor(300), garbage);

  sim_.SendUnaskedFullRead();
  const auto body = FullReadBody(port_->ReadUntil("send all\r\n", 10000));
  EXPECT_EQ(body.size(), SimCalibration::FullReadLineCount());
  EXPECT_TRUE(sim_.ReceivedLines().empty()) << "nobody asked for it";
}

TEST_F(EcuSimTest, SilenceStopsAnswersAndStreamUntilResumed) {
  EcuSimOptions options = Quick();
  options.streamLive = true;
  StartSim(options);
  port_->SendLine("K29 connect");
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");

  sim_.SetSilent(true);
  port_->ReadFor(100);  // what was on its way
  port_->SendLine("K29 ready");
  port_->SendLine("get data");
  EXPECT_EQ(port_->ReadFor(400), "");
  EXPECT_TRUE(sim_.WaitForLine("get data", 1000)) << "it still listens";

  sim_.SetSilent(false);
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "") << "the stream resumes";
  port_->SendLine("K29 stop");
  ASSERT_TRUE(WaitUntil([&] { return !sim_.Streaming() && sim_.OutputPending() == 0; }, 3000));
  port_->ReadFor(100);
  port_->SendLine("K29 ready");
  EXPECT_EQ(port_->ReadUntil("K29 on\r\n", 2000), "K29 on\r\n");
}

TEST_F(EcuSimTest, ADroppedLineLosesBothWaysWhileTheEcuRunsOn) {
  EcuSimOptions options = Quick();
  options.streamLive = true;
  StartSim(options);
  port_->SendLine("K29 connect");
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");

  // A line begun before the drop and ended after it reaches the ECU as neither line.
  port_->Write("K29 st");
  ASSERT_TRUE(WaitUntil([&] { return sim_.ReceivedBytes().ends_with("K29 st"); }, 1000));
  sim_.SetLineDown(true);
  EXPECT_TRUE(sim_.LineDown());
  port_->ReadFor(100);  // what was on the line before the drop
  port_->Write("op\n\r");
  port_->SendLine("K29 stop");
  port_->SendLine("K29 ready");
  sim_.SendLine("cadNever seen");
  EXPECT_EQ(port_->ReadFor(400), "") << "no stream, no answer, nothing sent";
  ASSERT_TRUE(WaitUntil([&] { return sim_.LostLines().size() == 3; }, 1000));
  sim_.SetLineDown(false);
  EXPECT_EQ(sim_.LostLines(), (std::vector<std::string>{"op", "K29 stop", "K29 ready"}));
  EXPECT_FALSE(Contains(sim_.ReceivedLines(), "K29 stop"));
  EXPECT_EQ(sim_.ReceivedLines(), std::vector<std::string>{"K29 connect"});
  EXPECT_TRUE(sim_.Streaming()) << "the stop never reached it";

  // Back: the stream comes through again, and the ECU hears and answers.
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");
  port_->SendLine("K29 ready");
  EXPECT_NE(port_->ReadUntil("K29 on\r\n", 2000).find("K29 on\r\n"), std::string::npos);
  EXPECT_TRUE(Contains(sim_.ReceivedLines(), "K29 ready"));
}

// --- The port's life ---------------------------------------------------------------------

TEST_F(EcuSimTest, KeepsWorkingWhenThePortIsClosedAndReopened) {
  EcuSimOptions options = Quick();
  options.streamLive = true;
  StartSim(options);
  port_->SendLine("K29 connect");
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");
  port_->Close();
  // Streaming on while nobody listens: nothing piles up.
  EXPECT_TRUE(WaitUntil([&] { return !sim_.SlaveOpen(); }, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sim_.OutputPending(), 0u);

  Port again(sim_.SlavePath());
  ASSERT_TRUE(again.IsOpen());
  again.SendLine("K29 stop");
  ASSERT_TRUE(WaitUntil([&] { return !sim_.Streaming() && sim_.OutputPending() == 0; }, 3000));
  again.ReadFor(100);
  again.SendLine("K29 ready");
  EXPECT_EQ(again.ReadUntil("K29 on\r\n", 2000), "K29 on\r\n");
}

TEST_F(EcuSimTest, NeverBlocksOnAReaderThatDoesNotRead) {
  EcuSimOptions options = Quick();
  options.streamLive = true;
  options.livePeriodMs = 1;
  StartSim(options);
  port_->SendLine("K29 connect");
  sim_.StartFullRead();
  sim_.StartFullRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The pty holds only so much; the rest waits, and no live backlog builds on top of it.
  EXPECT_LT(sim_.OutputPending(), 2 * 32000u);
  const auto t0 = Clock::now();
  sim_.Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
  EXPECT_FALSE(sim_.Running());
}

// --- Every live kind -----------------------------------------------------------------------

// The live kinds as the ECU defines them: tag, exact length (0: any), field widths.
struct KindShape {
  const char* tag;
  int length;
  std::vector<int> widths;  // empty: one number of any length
};
const std::vector<KindShape>& KindShapes() {
  static const std::vector<KindShape> shapes = {
      {"i01", 11, {4, 4}}, {"i02", 9, {3, 3}},   {"i03", 11, {4, 4}}, {"i04", 9, {3, 3}},
      {"i05", 11, {4, 4}}, {"i06", 11, {4, 4}},  {"i07", 9, {3, 3}},  {"i08", 11, {4, 4}},
      {"i09", 13, {5, 5}}, {"u01", 11, {4, 4}},  {"u02", 11, {4, 4}}, {"g01", 9, {3, 3}},
      {"g02", 9, {3, 3}},  {"g04", 9, {3, 3}},   {"g05", 11, {4, 4}}, {"g06", 9, {3, 3}},
      {"g07", 9, {3, 3}},  {"g08", 10, {3, 4}},  {"g09", 10, {3, 4}}, {"g10", 10, {3, 4}},
      {"g11", 10, {3, 4}}, {"g12", 10, {3, 4}},  {"b01", 9, {3, 3}},  {"b02", 11, {4, 4}},
      {"b04", 9, {3, 3}},  {"b05", 11, {4, 4}},  {"c20", 7, {2, 2}},  {"c21", 7, {2, 2}},
      {"c22", 9, {3, 3}},  {"c23", 7, {2, 2}},   {"c24", 7, {2, 2}},  {"c25", 9, {3, 3}},
      {"ad0", 11, {4, 4}}, {"ad1", 11, {4, 4}},  {"ad3", 11, {4, 4}}, {"ad4", 11, {4, 4}},
      {"ad6", 11, {4, 4}}, {"ad7", 11, {4, 4}},  {"e01", 13, {5, 5}}, {"e02", 11, {4, 4}},
      {"l01", 9, {3, 3}},  {"l02", 11, {4, 4}},  {"k01", 9, {3, 3}},  {"k02", 11, {4, 4}},
      {"p01", 9, {3, 3}},  {"r01", 12, {5, 4}},  {"r02", 11, {4, 4}}, {"a02", 9, {3, 3}},
      {"a03", 12, {4, 5}}, {"v01", 13, {5, 5}},  {"v02", 13, {5, 5}}, {"v03", 13, {5, 5}},
      {"f01", 11, {4, 4}}, {"f02", 11, {4, 4}},  {"f04", 11, {4, 4}}, {"rt0", 7, {2, 2}},
      {"rt1", 7, {2, 2}},  {"rt2", 7, {2, 2}},   {"f03", 11, {4, 4}}, {"f05", 11, {4, 4}},
      {"lf1", 13, {5, 5}}, {"zyd", 18, {3, 3, 3, 3, 3}},
      {"int", 0, {}},      {"mpf", 0, {}},       {"fue", 0, {}},      {"knc", 0, {}},
      {"ipw", 0, {}},      {"aux", 0, {3, 3}},   {"ser", 0, {}},
  };
  return shapes;
}

// The field values of a live line read back by the widths of its kind.
std::vector<int32_t> ReadLiveFields(const KindShape& shape, const std::string& line) {
  const std::string rest = line.substr(3);
  if (shape.widths.empty()) return {ReadNumber(rest)};
  std::vector<int32_t> fields;
  if (shape.widths.size() == 2) {
    // Field 1 the first w1 characters, field 2 the last w2.
    fields.push_back(ReadNumber(rest.substr(0, shape.widths[0])));
    fields.push_back(ReadNumber(rest.substr(rest.size() - std::min<size_t>(rest.size(), shape.widths[1]))));
    return fields;
  }
  size_t pos = 0;
  for (int w : shape.widths) {
    fields.push_back(ReadNumber(rest.substr(pos, w)));
    pos += w;
  }
  return fields;
}

const KindShape* FindKindShape(const std::string& tag) {
  for (const auto& k : KindShapes())
    if (tag == k.tag) return &k;
  return nullptr;
}

TEST(EcuSimLive, TheDefaultListIsEveryKindWithTheRpmLineFirst) {
  const auto kinds = DefaultLiveKinds();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "r01");
  EXPECT_EQ(kinds.size(), KindShapes().size());
  EXPECT_EQ(std::set<std::string>(kinds.begin(), kinds.end()).size(), kinds.size()) << "no repeats";
  for (const auto& k : KindShapes()) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), k.tag), kinds.end()) << k.tag;
    EXPECT_EQ(LiveLineLength(k.tag), k.widths.size() >= 2 && k.length ? k.length : 0) << k.tag;
  }
}

// Over two minutes of the model's run (warm-up included), every kind's line has its exact
// length, its fields read back as the values the model meant (nothing clipped to its width),
// and its values move.
TEST(EcuSimLive, EveryKindFitsItsFieldsAndMovesOverTheRun) {
  SimCalibration cal;
  LiveModel model;
  model.Start(0);
  std::map<std::string, std::set<std::string>> seen;
  for (int64_t ms = 0; ms <= 120000; ms += 250) {
    for (const auto& shape : KindShapes()) {
      const auto fields = model.Fields(shape.tag, ms, cal);
      const std::string line = FormatLiveLine(shape.tag, fields);
      ASSERT_EQ(line.rfind(shape.tag, 0), 0u) << line;
      if (shape.length > 0) {
        ASSERT_EQ(static_cast<int>(line.size()), shape.length) << line << " at " << ms;
      }
      auto expected = fields;
      expected.resize(std::max<size_t>(shape.widths.size(), 1), 0);
      ASSERT_EQ(ReadLiveFields(shape, line), expected) << line << " at " << ms;
      seen[shape.tag].insert(line);
    }
  }
  // The active map set is a constant; the clock lines follow the PC clock, not the model.
  const std::set<std::string> fixed = {"mpf", "rt0", "rt1", "rt2"};
  for (const auto& shape : KindShapes()) {
    if (fixed.count(shape.tag)) continue;
    EXPECT_GE(seen[shape.tag].size(), 2u) << shape.tag << " never changes";
  }
}

TEST(EcuSimLive, ValuesArePlausibleAlongTheRun) {
  SimCalibration cal;
  LiveModel model;
  model.Start(0);
  auto at = [&](const char* tag, int64_t ms) { return model.Fields(tag, ms, cal); };
  int32_t lastErrors[2] = {0, 0};
  int32_t lastKnocks = 0;
  int32_t maxRpm = 0;
  std::set<int32_t> gears;
  for (int64_t ms = 0; ms <= 120000; ms += 100) {
    const auto r01 = at("r01", ms);
    const auto r02 = at("r02", ms);
    EXPECT_GE(r01[0], 800) << ms;
    EXPECT_LE(r01[0], 6500) << ms;
    maxRpm = std::max(maxRpm, r01[0]);
    gears.insert(r02[1]);
    // Speed follows rpm and gear: 3000 rpm in third is 73.0 km/h.
    const int gear = r02[1];
    const int32_t speed = at("f01", ms)[1];
    if (gear >= 1 && gear <= 5) {
      EXPECT_NEAR(speed, std::lround(GearSpeed(r01[0], gear)), 1) << ms;
    } else {
      EXPECT_EQ(speed, 0) << ms;
    }
    for (const char* ad : {"ad0", "ad1", "ad3", "ad4", "ad6", "ad7"}) {
      for (int32_t mv : at(ad, ms)) {
        EXPECT_GE(mv, 0) << ad;
        EXPECT_LE(mv, 5000) << ad;
      }
    }
    // The battery of a running engine: 13.8 V. The gauges show mV x 3060 / 100000 in
    // tenths of a volt, cut toward zero; 138 tenths take 4510 mV (138.006) up to 4542 mV
    // (138.99), 4509 mV would read 137 and 4543 mV 139.
    const int32_t batteryMv = at("ad4", ms)[0];
    EXPECT_GE(batteryMv, 4510) << ms;
    EXPECT_LE(batteryMv, 4542) << ms;
    // Error counters and knocks only ever count up.
    const auto e01 = at("e01", ms);
    EXPECT_GE(e01[0], lastErrors[0]);
    EXPECT_GE(e01[1], lastErrors[1]);
    lastErrors[0] = e01[0];
    lastErrors[1] = e01[1];
    const int32_t knocks = at("k01", ms)[0];
    EXPECT_GE(knocks, lastKnocks);
    EXPECT_EQ(at("knc", ms)[0], knocks);
    lastKnocks = knocks;
    // The millisecond counter runs with the clock.
    const auto lf1 = at("lf1", ms);
    EXPECT_EQ(lf1[0] * 1000 + lf1[1], ms);
  }
  EXPECT_GT(maxRpm, 6000);
  EXPECT_EQ(gears, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_GT(lastErrors[0], 3);
  EXPECT_GT(lastKnocks, 0);
  EXPECT_EQ(GearSpeed(3000, 3) > 729.5 && GearSpeed(3000, 3) < 730.5, true);

  // "Reset Timer" restarts the counter.
  model.ResetTimer(50000);
  EXPECT_EQ(model.Fields("lf1", 51234, cal), (std::vector<int32_t>{1, 234}));
}

TEST(EcuSimLive, FuelAndDayDistanceRestartOnTheirResets) {
  SimCalibration cal;
  LiveModel model;
  model.Start(0);
  // Ten minutes in: 1800 hundredths of a km driven, five litres used from 45.
  EXPECT_EQ(model.Fields("f05", 600000, cal), (std::vector<int32_t>{0, 1800}));
  EXPECT_EQ(model.Fields("fue", 600000, cal), (std::vector<int32_t>{40}));
  EXPECT_EQ(model.Fields("f02", 600000, cal)[1], 40);
  model.ResetTrip(600000);
  EXPECT_EQ(model.Fields("f05", 610000, cal), (std::vector<int32_t>{0, 30}));
  EXPECT_EQ(model.Fields("fue", 610000, cal), (std::vector<int32_t>{40})) << "the tank is not touched";
  model.ResetFuel(610000);
  EXPECT_EQ(model.Fields("fue", 610000, cal), (std::vector<int32_t>{45}));
  EXPECT_EQ(model.Fields("f02", 610000, cal)[1], 45);
  EXPECT_EQ(model.Fields("f05", 620000, cal), (std::vector<int32_t>{0, 60})) << "nor the trip by the tank";
}

TEST(EcuSimLive, ClockLinesCarryTheDateAndTime) {
  SimCalibration cal;
  LiveModel model;
  model.Start(0);
  const std::time_t before = std::time(nullptr);
  const auto rt0 = model.Fields("rt0", 0, cal);
  const auto rt1 = model.Fields("rt1", 0, cal);
  const auto rt2 = model.Fields("rt2", 0, cal);
  const std::time_t after = std::time(nullptr);
  std::tm tm{};
  tm.tm_sec = rt0[0];
  tm.tm_min = rt0[1];
  tm.tm_hour = rt1[0];
  tm.tm_mday = rt1[1];
  tm.tm_mon = rt2[0] - 1;
  tm.tm_year = rt2[1] + 100;
  tm.tm_isdst = -1;
  const std::time_t sent = std::mktime(&tm);
  EXPECT_GE(sent, before - 1);
  EXPECT_LE(sent, after + 1);
  EXPECT_EQ(FormatLiveLine("rt2", rt2).size(), 7u);
}

TEST_F(EcuSimTest, StreamsEveryKindInTurnWithinItsShareOfTheLine) {
  EcuSimOptions options;
  options.paced = true;
  options.streamLive = true;
  StartSim(options);
  port_->SendLine("K29 connect");
  port_->SendLine("Reset Timer");
  port_->ReadFor(200);
  const auto t0 = Clock::now();
  const std::string bytes = port_->ReadFor(1500);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const auto lines = CompleteLines(bytes);
  ASSERT_FALSE(lines.empty());

  std::map<std::string, int> perKind;
  std::vector<int64_t> clock;
  for (const auto& line : lines) {
    const std::string tag = line.substr(0, 3);
    const KindShape* shape = FindKindShape(tag);
    if (!shape) continue;  // the first, cut line
    ++perKind[tag];
    if (shape->length > 0) {
      EXPECT_EQ(static_cast<int>(line.size()), shape->length) << line;
    }
    if (tag == "lf1") {
      const auto f = ReadLiveFields(*shape, line);
      clock.push_back(int64_t{f[0]} * 1000 + f[1]);
    }
  }
  for (const auto& shape : KindShapes()) EXPECT_GE(perKind[shape.tag], 1) << shape.tag;
  // Each kind in turn: no kind comes round much more often than another; the clock line
  // goes out in every period besides.
  int most = 0, least = 1 << 30;
  for (const auto& [tag, n] : perKind) {
    if (tag == "lf1") continue;
    most = std::max(most, n);
    least = std::min(least, n);
  }
  EXPECT_LE(most - least, 2);
  EXPECT_GT(perKind["lf1"], most);
  EXPECT_GE(perKind["lf1"], static_cast<int>(seconds * 1000 / options.livePeriodMs / 2));
  // Never more than about a third of the line (a loaded machine may send less).
  EXPECT_LT(static_cast<double>(bytes.size()), seconds * kLineBytesPerSecond / 3 * 1.25 + 200);
  // The millisecond counter started at "Reset Timer" and keeps running.
  ASSERT_GE(clock.size(), 2u);
  EXPECT_TRUE(std::is_sorted(clock.begin(), clock.end()));
  EXPECT_LT(clock.front(), 1500);
  EXPECT_GT(clock.back() - clock.front(), 500);
}

// --- Statistics ------------------------------------------------------------------------------

TEST(EcuSimStatistics, BandsFollowTheWindowsRanges) {
  struct Case {
    double value;
    int band;
  };
  const Case rpm[] = {{499, -1}, {500, 0}, {1000, 0}, {1001, 1}, {2000, 1}, {2001, 2},
                      {8000, 7}, {8001, 8}, {9000, 8}, {9500, 8}};
  for (const auto& c : rpm) EXPECT_EQ(SimStatistics::RpmBand(c.value), c.band) << c.value;
  const Case boost[] = {{24, -1}, {25, 0}, {50, 0}, {51, 1}, {75, 1}, {76, 2},
                        {225, 7}, {226, 8}, {250, 8}, {300, 8}};
  for (const auto& c : boost) EXPECT_EQ(SimStatistics::BoostBand(c.value), c.band) << c.value;
  // Speed in 0.1 km/h.
  const Case speed[] = {{0, 0}, {250, 0}, {260, 1}, {500, 1}, {510, 2}, {2000, 7},
                        {2010, 8}, {2500, 8}};
  for (const auto& c : speed) EXPECT_EQ(SimStatistics::SpeedBand(c.value), c.band) << c.value;
}

TEST(EcuSimStatistics, LinesCarryLowPartsMaximaAndHighParts) {
  SimStatistics s;
  s.Reset();
  s.rpmTicks = {12345, 0, 1, 99999, 100000, 0, 0, 0, 7};
  s.maxRpm = 6870;
  s.boostTicks = {463, 0, 0, 0, 0, 0, 0, 0, 0};
  s.maxBoostKpa = 235;
  s.speedTicks = {0, 0, 0, 0, 0, 0, 0, 0, 20000};
  s.maxSpeed = 2345;
  s.gearTicks = {1, 2, 3, 4, 50000, 0};
  const std::vector<std::string> expected = {
      "rr1" "02345" "00000" "00001" "09999" "00000" "00000" "00000" "00000" "00007" "06870",
      "rr2" "00001" "00000" "00000" "00009" "00010" "00000" "00000" "00000" "00000",
      "br1" "00463" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00235",
      "br2" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000",
      "kr1" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "02345",
      "kr2" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00000" "00002",
      "gr1" "00001" "00002" "00003" "00004" "00000" "00000",
      "gr2" "00000" "00000" "00000" "00000" "00005" "00000",
  };
  EXPECT_EQ(s.Lines(), expected);
  const size_t lengths[] = {53, 48, 53, 48, 53, 48, 33, 33};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i].size(), lengths[i]) << i;
}

TEST(EcuSimStatistics, TheRunCountsTicksAtTheOperatingPoint) {
  SimStatistics s;
  s.Reset();
  // The first five seconds of the run idle at about 880 rpm, out of gear.
  const double next = s.CountRun(0, 4.0);
  EXPECT_EQ(s.rpmTicks[0], 19);  // 4 s at 4.63 ticks a second: ticks at 0 .. 3.89 s
  EXPECT_NEAR(next, 19 / kStatisticTicksPerSecond, 1e-9);
  EXPECT_EQ(s.gearTicks, (std::array<int64_t, 6>{}));
  // A whole run: the pull reaches every gear up to four and above 6000 rpm.
  s.CountRun(next, 20.0);
  int64_t total = 0;
  for (int64_t t : s.rpmTicks) total += t;
  EXPECT_EQ(total, 93);  // ceil(20 * 4.63)
  for (int g = 0; g < 5; ++g) EXPECT_GT(s.gearTicks[g], 0) << g + 1;
  EXPECT_EQ(s.gearTicks[5], 0);
  EXPECT_GT(s.maxRpm, 6000);
  EXPECT_GT(s.maxBoostKpa, 200);
  EXPECT_GT(s.maxSpeed, 1500);
}

// Band seconds as the far side combines the two lines: (low + high x 10000) / 4.63.
std::vector<int64_t> BandSeconds(const std::string& line1, const std::string& line2, int bands) {
  std::vector<int64_t> seconds;
  for (int k = 0; k < bands; ++k) {
    const int64_t low = ReadNumber(line1.substr(3 + 5 * k, 5));
    const int64_t high = ReadNumber(line2.substr(3 + 5 * k, 5));
    seconds.push_back(std::llround(static_cast<double>(low + high * 10000) / 4.63));
  }
  return seconds;
}

TEST_F(EcuSimTest, AnswersSendStatisticAndResetStatistic) {
  StartSim();
  // The statistic window writes its requests without the run of CR bytes.
  port_->Write("Send Statistic\n\r");
  auto lines = ReadLines(8, 2000);
  ASSERT_EQ(lines.size(), 8u);
  const char* tags[] = {"rr1", "rr2", "br1", "br2", "kr1", "kr2", "gr1", "gr2"};
  const size_t lengths[] = {53, 48, 53, 48, 53, 48, 33, 33};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(lines[i].substr(0, 3), tags[i]);
    EXPECT_EQ(lines[i].size(), lengths[i]) << lines[i];
    EXPECT_TRUE(AllDigits(lines[i].substr(3))) << lines[i];
  }
  // A car with a few hundred hours: the first rpm band alone holds 1200000 ticks.
  const auto rpmSeconds = BandSeconds(lines[0], lines[1], 9);
  EXPECT_GE(rpmSeconds[0], 259179);
  EXPECT_LE(rpmSeconds[0], 259179 + 10);
  EXPECT_EQ(ReadNumber(lines[0].substr(3 + 45, 5)), 7450) << "maximum rpm";
  EXPECT_EQ(BandSeconds(lines[6], lines[7], 6)[4], 302376) << "fifth gear";

  port_->Write("Reset Statistic\n\r");
  ASSERT_TRUE(sim_.WaitForLine("Reset Statistic", 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  port_->Write("Send Statistic\n\r");
  lines = ReadLines(8, 2000);
  ASSERT_EQ(lines.size(), 8u);
  // Only the second since the reset, at idle: about 5 ticks in the lowest rpm band.
  int64_t rpmTicks = 0;
  for (int k = 0; k < 9; ++k) {
    rpmTicks += ReadNumber(lines[0].substr(3 + 5 * k, 5));
    EXPECT_EQ(ReadNumber(lines[1].substr(3 + 5 * k, 5)), 0);
  }
  EXPECT_GE(rpmTicks, 4);
  EXPECT_LE(rpmTicks, 12);
  EXPECT_LT(ReadNumber(lines[0].substr(3 + 45, 5)), 1000) << "the idle maximum";
  // What the next request would get has only grown since.
  const auto later = sim_.StatisticLines();
  EXPECT_GE(ReadNumber(later[0].substr(3, 5)), ReadNumber(lines[0].substr(3, 5)));
}

// --- Error list -------------------------------------------------------------------------------

// The program draws the column titles in a proportional font and the rows in a
// typewriter font; the pixel check is with the error list window. Here: the fields end
// after 3, 9, 14, 19, 28 and 37 characters, with a blank before each, also with the
// widest values the ECU stores.
TEST(EcuSimErrors, ErrorLinesLineUpUnderTheColumnHeader) {
  SimError e;
  e.code = 3;
  e.rpm = 6870;
  e.rpm132 = 6852;
  e.hour = 14;
  e.minute = 2;
  e.second = 41;
  e.day = 12;
  e.month = 3;
  e.year = 24;
  EXPECT_EQ(FormatErrorLine(2, e), "err  2     3 6870 6852 14:02:41 12.03.24");
  e.code = 8;
  e.rpm = 7500;
  e.rpm132 = 0;
  e.hour = 23;
  e.day = 31;
  e.month = 12;
  e.year = 99;
  const std::string shown = FormatErrorLine(99, e).substr(3);
  EXPECT_EQ(shown, " 99     8 7500    0 23:02:41 31.12.99");
  for (size_t end : {3u, 9u, 14u, 19u, 28u, 37u}) {
    EXPECT_NE(shown[end - 1], ' ') << end;
  }
  for (size_t blank : {0u, 3u, 9u, 14u, 19u, 28u}) {
    EXPECT_EQ(shown[blank], ' ') << blank;
  }
}

TEST_F(EcuSimTest, AnswersSendErrorAndClearError) {
  StartSim();
  port_->SendLine("K29 stop");
  port_->SendLine("send ERROR");
  auto lines = CompleteLines(port_->ReadFor(400));
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("err", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].size(), 40u) << lines[i];
    EXPECT_EQ(ReadNumber(lines[i].substr(3, 3)), static_cast<int32_t>(i + 1));
    const int32_t code = ReadNumber(lines[i].substr(6, 6));
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 8);
    // No status reply hides in it.
    for (const char* reply : {"K29", "send start", "send all"})
      EXPECT_EQ(lines[i].find(reply), std::string::npos);
  }
  EXPECT_EQ(lines, sim_.ErrorLines());

  port_->SendLine("clear ERROR");
  ASSERT_TRUE(sim_.WaitForLine("clear ERROR", 2000));
  EXPECT_EQ(sim_.ErrorCount(), 0u);
  port_->SendLine("send ERROR");
  EXPECT_EQ(port_->ReadFor(300), "");

  sim_.AddError(8, 2500, 2510);
  port_->SendLine("send ERROR");
  lines = CompleteLines(port_->ReadUntil("\r\n", 1000));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 22), "err  1     8 2500 2510");
}

// --- Power-meter mode -------------------------------------------------------------------------

// The help tells what the ECU sends between "PM on" and "PM off", and that every "PM on"
// starts the run again.
TEST(EcuSimPower, HelpNamesThePowerLinesAndTheirRestart) {
  const std::string help = UsageText("ecu-sim");
  EXPECT_EQ(help.rfind("usage: ecu-sim ", 0), 0u) << help;
  for (const char* words : {"Between \"PM on\" and \"PM off\"", "\"pm1\"", "\"pm2\"", "acceleration run",
                            "Every \"PM on\" starts the run again"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
}

// The fields of a power-mode line by their character positions (1-based, tag included).
std::vector<int32_t> PowerFields(const std::string& line, const std::vector<std::pair<int, int>>& spans) {
  std::vector<int32_t> fields;
  for (const auto& [from, to] : spans) fields.push_back(ReadNumber(line.substr(from - 1, to - from + 1)));
  return fields;
}
const std::vector<std::pair<int, int>> kPm1Spans = {{4, 8},   {9, 13},  {14, 18}, {19, 22}, {23, 26},
                                                    {27, 30}, {31, 34}, {35, 38}, {39, 43}, {44, 48}};
const std::vector<std::pair<int, int>> kPm2Spans = {{4, 8},   {9, 13},  {14, 18}, {19, 22},
                                                    {23, 26}, {27, 30}, {31, 34}, {35, 38},
                                                    {39, 43}, {44, 48}, {49, 52}};

TEST(EcuSimPower, LinesHaveTheirFixedWidths) {
  PowerSample p;
  p.seconds = 12;
  p.milliseconds = 345;
  p.rpm = 5500;
  p.speed = 1234;
  p.tpsPercent = 100;
  p.boostKpa = 210;
  p.gear = 2;
  p.afr = 125;
  p.airTemp = 254;
  p.itcTemp = 312;
  p.injTime = 1450;
  p.ignTime = 18;
  p.rpmErrors = 3;
  p.ignErrors = 1;
  p.exhaustTemp = 905;
  p.knockPeak = 420;
  p.boostPwm = 180;
  const std::string pm1 = FormatPowerLine1(p);
  const std::string pm2 = FormatPowerLine2(p);
  EXPECT_EQ(pm1, "pm1" "00012" "00345" "05500" "1234" "0100" "0210" "0002" "0125" "00254" "00312");
  EXPECT_EQ(pm2, "pm2" "00012" "00345" "05500" "1234" "1450" "0018" "0003" "0001" "00905" "00420" "0180");
  EXPECT_EQ(static_cast<int>(pm1.size()), kPowerLine1Length);
  EXPECT_EQ(static_cast<int>(pm2.size()), kPowerLine2Length);
  EXPECT_EQ(kPowerLine1Length, 48);
  EXPECT_EQ(kPowerLine2Length, 52);
  EXPECT_EQ(PowerFields(pm1, kPm1Spans),
            (std::vector<int32_t>{12, 345, 5500, 1234, 100, 210, 2, 125, 254, 312}));
  EXPECT_EQ(PowerFields(pm2, kPm2Spans),
            (std::vector<int32_t>{12, 345, 5500, 1234, 1450, 18, 3, 1, 905, 420, 180}));
}

// The built-in run as the lines carry it every 25 ms, judged as a car's run: standing, a
// launch, gears 1 to 4 in order with short shifts, each gear's speed what its ratio gives
// at the engine's rpm, nothing faster than the tyres' grip allows, past 200 km/h, and
// braked back to a standstill before it starts again.
TEST(EcuSimPower, TheRunStartsStandingAndPullsThroughTheGears) {
  std::vector<PowerSample> run;
  for (int k = 0; k * 25 < static_cast<int>(kPowerRunPeriodS * 1000); ++k) {
    const PowerSample p = PowerRunAt(k * 0.025, k * 25);
    const std::string pm1 = FormatPowerLine1(p);
    const std::string pm2 = FormatPowerLine2(p);
    ASSERT_EQ(pm1.size(), 48u) << k;
    ASSERT_EQ(pm2.size(), 52u) << k;
    ASSERT_TRUE(AllDigits(pm1.substr(3)) && AllDigits(pm2.substr(3))) << pm1 << " " << pm2;
    EXPECT_EQ(int64_t{p.seconds} * 1000 + p.milliseconds, k * 25);
    run.push_back(p);
  }
  ASSERT_EQ(run.size(), 1440u);

  // A second at idle, then the foot down: the engine on the launch limiter, still standing.
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run[k].speed, 0);
    EXPECT_EQ(run[k].gear, 0);
    EXPECT_EQ(run[k].tpsPercent, 0);
    EXPECT_EQ(run[k].rpm, 900);
  }
  for (int k = 41; k < 72; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run[k].speed, 0);
    EXPECT_EQ(run[k].tpsPercent, 100);
    EXPECT_GE(run[k].rpm, run[k - 1].rpm);
    EXPECT_LE(run[k].rpm, 3000);
  }
  EXPECT_GE(run[71].rpm, 2900);

  // The pull: from the first sample that moves to the throttle's closing at the top of fourth.
  std::size_t first = 0;
  while (first < run.size() && run[first].speed == 0) ++first;
  ASSERT_LT(first, run.size());
  EXPECT_NEAR(static_cast<double>(first), 73, 2) << "the clutch bites at 1.8 s";
  std::vector<int> gears;          // each gear once, 0 for a shift
  std::vector<int> shiftSamples;   // samples in each shift
  std::vector<int32_t> topRpm, topSpeed;
  std::size_t k = first;
  for (; k < run.size(); ++k) {
    const PowerSample& p = run[k];
    const PowerSample& before = run[k - 1];
    SCOPED_TRACE(k);
    if (p.gear == 0 && before.gear == 4) break;  // the top of fourth
    if (gears.empty() || gears.back() != p.gear) {
      if (p.gear == 0) {
        shiftSamples.push_back(0);
        topRpm.push_back(before.rpm);
        topSpeed.push_back(before.speed);
        // Full boost and a rich mixture at the top of the gear.
        EXPECT_GT(before.boostKpa, 200);
        EXPECT_LT(before.afr, 130);
      }
      gears.push_back(p.gear);
    }
    // Nothing faster than 1 g: 9.81 m/s^2 for 25 ms is 0.88 km/h.
    EXPECT_LE(p.speed - before.speed, 8);
    // A sample that begins a gear or a shift holds part of what came before.
    const bool settled = p.gear == before.gear;
    if (p.gear == 0) {
      ++shiftSamples.back();
      EXPECT_EQ(p.tpsPercent, 0);
      if (settled) {
        EXPECT_LE(p.speed, before.speed) << "rolling in the shift";
        EXPECT_GT(p.speed, before.speed - 3);
      }
      continue;
    }
    EXPECT_EQ(p.tpsPercent, 100);
    if (settled) {
      EXPECT_GT(p.speed, before.speed) << "every sample of a pull gains speed";
    }
    EXPECT_LE(p.rpm, 6600);
    // The gear's ratio: 3.5, 2.059, 1.4, 1.034 on a final drive of 3.375 and a tyre of
    // 1.915 m give 9.73, 16.54, 24.32 and 32.93 km/h per 1000 rpm; in first the slipping
    // clutch lets the engine turn faster until the car carries it (near 24 km/h).
    const double perThousand[] = {0, 9.727, 16.534, 24.317, 32.925};
    const double geared = p.rpm / 1000.0 * perThousand[p.gear] * 10;
    if (p.gear == 1 && p.speed < 250) {
      EXPECT_LE(p.speed, geared + 1);
    } else {
      EXPECT_NEAR(p.speed, geared, 1.5) << "gear " << p.gear << " at " << p.rpm;
    }
  }
  ASSERT_LT(k, run.size()) << "the run reaches the top of fourth";
  EXPECT_EQ(gears, (std::vector<int>{1, 0, 2, 0, 3, 0, 4}));
  // Each shift takes about 0.3 s.
  EXPECT_EQ(shiftSamples.size(), 3u);
  for (const int n : shiftSamples) EXPECT_NEAR(n, 12, 1);
  // Shifted at 6500 rpm: 63.2, 107.5 and 158.1 km/h in first, second and third.
  ASSERT_EQ(topRpm.size(), 3u);
  for (const int32_t rpm : topRpm) EXPECT_NEAR(rpm, 6500, 60);
  EXPECT_NEAR(topSpeed[0], 632, 6);
  EXPECT_NEAR(topSpeed[1], 1075, 6);
  EXPECT_NEAR(topSpeed[2], 1581, 6);
  // Fourth to 6500 rpm is 214.0 km/h.
  EXPECT_NEAR(run[k - 1].speed, 2140, 10);
  EXPECT_NEAR(run[k - 1].rpm, 6500, 60);

  // Braked back to a standstill, never harder than 1 g, with the throttle closed and the
  // boost gone within half a second; standing at idle at the end, as the run starts again.
  const std::size_t lifted = k;
  std::size_t stopped = k;
  for (; k < run.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run[k].tpsPercent, 0);
    EXPECT_EQ(run[k].gear, 0);
    EXPECT_LE(run[k].speed, run[k - 1].speed);
    EXPECT_GE(run[k].speed, run[k - 1].speed - 9);
    EXPECT_LE(run[k].boostKpa, run[k - 1].boostKpa);
    if (k >= lifted + 20) {
      EXPECT_LT(run[k].boostKpa, 100);
    }
    if (run[k].speed > 0) stopped = k;
  }
  EXPECT_LT(stopped, run.size() - 40) << "standing for the last second";
  EXPECT_EQ(run.back().rpm, 900);
  const PowerSample again = PowerRunAt(kPowerRunPeriodS + 0.5, 500);
  EXPECT_EQ(again.speed, 0);
  EXPECT_EQ(again.rpm, 900);
}

TEST_F(EcuSimTest, PowerModeLinesReplaceTheLiveStreamUntilPmOff) {
  EcuSimOptions options = Quick();
  options.streamLive = true;
  StartSim(options);
  port_->SendLine("K29 connect");
  EXPECT_NE(port_->ReadUntil("\r\n", 1000), "");

  port_->SendLine("PM on");
  port_->SendLine("Reset Timer");
  ASSERT_TRUE(sim_.WaitForLine("Reset Timer", 2000));
  EXPECT_TRUE(sim_.PowerMode());
  port_->ReadFor(100);  // live lines on their way
  const std::string bytes = port_->ReadFor(600);
  const auto lines = CompleteLines(bytes);
  ASSERT_GE(lines.size(), 20u);
  std::vector<int64_t> clock;
  size_t pm1 = 0, pm2 = 0;
  for (size_t i = 1; i < lines.size(); ++i) {  // the first may be cut
    const auto& line = lines[i];
    ASSERT_TRUE(line.rfind("pm1", 0) == 0 || line.rfind("pm2", 0) == 0) << "only power lines: " << line;
    const bool first = line[2] == '1';
    EXPECT_EQ(line.size(), first ? 48u : 52u) << line;
    EXPECT_TRUE(AllDigits(line.substr(3))) << line;
    const auto f = PowerFields(line, first ? kPm1Spans : kPm2Spans);
    clock.push_back(int64_t{f[0]} * 1000 + f[1]);
    if (first) {
      ++pm1;
      // The run starts again at "PM on": standing for its first 1.8 s, at idle or on the
      // launch limiter.
      EXPECT_EQ(f[3], 0) << "standing";
      EXPECT_EQ(f[6], 0) << "out of gear";
      EXPECT_GE(f[2], 900);
      EXPECT_LE(f[2], 3000);
    } else {
      ++pm2;
    }
  }
  EXPECT_NEAR(static_cast<double>(pm1), static_cast<double>(pm2), 1.0);
  EXPECT_TRUE(std::is_sorted(clock.begin(), clock.end()));
  EXPECT_LT(clock.front(), 1000) << "the clock restarted at Reset Timer";

  port_->SendLine("PM off");
  ASSERT_TRUE(WaitUntil([&] { return !sim_.PowerMode(); }, 2000));
  port_->ReadFor(100);
  const auto after = CompleteLines(port_->ReadFor(300));
  ASSERT_FALSE(after.empty());
  for (size_t i = 1; i < after.size(); ++i) {
    EXPECT_NE(after[i].rfind("pm", 0), 0u) << "the live stream is back: " << after[i];
    EXPECT_NE(FindKindShape(after[i].substr(0, 3)), nullptr) << after[i];
  }
}

TEST_F(EcuSimTest, PowerModeSendsEvenWithoutTheLiveStreamAndNotWhileSilent) {
  StartSim();  // no live stream
  port_->SendLine("PM on");
  EXPECT_NE(port_->ReadUntil("pm2", 1000).find("pm1"), std::string::npos);
  sim_.SetSilent(true);
  port_->ReadFor(100);
  EXPECT_EQ(port_->ReadFor(200), "");
  sim_.SetSilent(false);
  EXPECT_NE(port_->ReadUntil("pm2", 1000).find("pm2"), std::string::npos);
  EXPECT_GT(sim_.PowerLinesSent(), 2u);
  port_->SendLine("PM off");
  ASSERT_TRUE(WaitUntil([&] { return !sim_.PowerMode(); }, 2000));
  port_->ReadFor(100);
  EXPECT_EQ(port_->ReadFor(200), "");
}

// The ECU clock of each sample of a power stream, in the order they came: a "pm1" line and
// the "pm2" line of the same clock after it. Every line is whole and the two always pair up.
std::vector<int64_t> PowerSampleClocks(const std::vector<std::string>& lines) {
  std::vector<int64_t> clocks;
  std::optional<int64_t> first;
  for (const std::string& line : lines) {
    const bool isFirst = line.rfind("pm1", 0) == 0;
    EXPECT_TRUE(isFirst || line.rfind("pm2", 0) == 0) << line;
    EXPECT_EQ(line.size(), isFirst ? 48u : 52u) << line;
    const auto f = PowerFields(line, isFirst ? kPm1Spans : kPm2Spans);
    const int64_t clock = int64_t{f[0]} * 1000 + f[1];
    if (isFirst) {
      EXPECT_FALSE(first.has_value()) << "a pm1 without its pm2 before " << line;
      first = clock;
    } else {
      EXPECT_EQ(first, clock) << "a pm2 without its pm1: " << line;
      first.reset();
      clocks.push_back(clock);
    }
  }
  return clocks;
}

// The simulator itself is held up (a busy machine) in the middle of its power run, while the
// reader goes on reading. When it runs again it sends what fell due meanwhile, each sample
// with its own time, as fast as the line takes them: a stall of 0.3 s leaves no hole in the
// ECU clock's 25-ms steps. What waited longer than a second is given up: a stall of 1.5 s
// leaves one hole, shorter than the stall, and the samples after it step by 25 ms again. A
// "Reset Timer" that arrives during a stall restarts the clock where the ECU takes it: the
// samples that fell due before carry the clock of before, those after it count from 0.
TEST_F(EcuSimTest, AHeldUpSimulatorSendsTheSamplesItOwes) {
  struct Case {
    int stallMs;
    bool resetDuringStall;
    int64_t holeAtLeastMs, holeBelowMs;  // 0, 0: no hole
  };
  for (const Case& c : {Case{300, false, 0, 0}, Case{1500, false, 300, 1500}, Case{300, true, 0, 0}}) {
    SCOPED_TRACE(c.stallMs);
    EcuSimOptions options = Quick();
    options.paced = true;
    StartSim(options);
    port_->SendLine("PM on");
    port_->SendLine("Reset Timer");
    ASSERT_TRUE(sim_.WaitForLine("Reset Timer", 2000));
    port_->ReadFor(100);  // lines stamped before the reset
    std::string bytes = port_->ReadFor(300);
    std::thread stall([&] { sim_.Stall(c.stallMs); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (c.resetDuringStall) port_->SendLine("Reset Timer");
    bytes += port_->ReadFor(c.stallMs + 800);
    stall.join();
    // From the first whole line to the last line end.
    const size_t start = bytes.find("pm1");
    ASSERT_NE(start, std::string::npos);
    const std::vector<int64_t> clocks = PowerSampleClocks(CompleteLines(bytes.substr(start)));
    ASSERT_GE(clocks.size(), 20u);
    std::vector<int64_t> holes;
    size_t restarts = 0;
    for (size_t i = 1; i < clocks.size(); ++i) {
      const int64_t step = clocks[i] - clocks[i - 1];
      if (step < 0 && c.resetDuringStall) {
        ++restarts;
        EXPECT_LT(clocks[i], 25) << "the first sample after the reset";
      } else if (step != 25) {
        holes.push_back(step);
      }
    }
    EXPECT_EQ(restarts, c.resetDuringStall ? 1u : 0u);
    if (c.holeAtLeastMs == 0) {
      EXPECT_TRUE(holes.empty()) << "first hole " << holes.front() << " ms";
    } else {
      ASSERT_EQ(holes.size(), 1u);
      EXPECT_GE(holes[0], c.holeAtLeastMs);
      EXPECT_LT(holes[0], c.holeBelowMs);
      EXPECT_EQ(holes[0] % 25, 0) << "the run keeps its phase";
    }
    sim_.Stop();
  }
}

}  // namespace
}  // namespace ecusim

namespace ecusim {
namespace {

TEST(EcuSimLive, ResetErrorRestartsTheTwoErrorCountersAtZero) {
  SimCalibration cal;
  LiveModel model;
  model.Start(0);
  // 3 + the rpm errors at 37 s and 84 s; 1 + the ignition error at 61 s.
  EXPECT_EQ(model.Fields("e01", 90000, cal), (std::vector<int32_t>{5, 2}));
  model.ResetErrors(90000);
  EXPECT_EQ(model.Fields("e01", 90000, cal), (std::vector<int32_t>{0, 0}));
  // The next rpm error falls at 131 s, the next ignition error at 144 s.
  EXPECT_EQ(model.Fields("e01", 131500, cal), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(model.Fields("e01", 144500, cal), (std::vector<int32_t>{1, 1}));
}

}  // namespace
}  // namespace ecusim
