// The simulated ECU, driven through its pty the way the program drives a COM port.
#include "ecu-sim/ecu_sim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ecu-sim/ecu_calibration.h"
#include "ecu-sim/ecu_lines.h"
#include "ecu-sim/ecu_live.h"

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
  EXPECT_EQ(sim_.Cell("ivc", 0), 0);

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
  EXPECT_GE(seconds, lineTime * 0.9);
  EXPECT_LE(seconds, lineTime * 2.0 + 1.0);
}

TEST_F(EcuSimTest, UnpacedFullReadIsMuchFaster) {
  StartSim();
  const auto t0 = Clock::now();
  const std::string bytes = FullRead();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_NE(bytes.find("send all\r\n"), std::string::npos);
  EXPECT_LT(seconds, static_cast<double>(bytes.size()) / kLineBytesPerSecond / 2);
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

}  // namespace
}  // namespace ecusim
