// A name from outside reaches standard error in a report line that a terminal shows as
// text: control characters and bytes that are not UTF-8 become escapes, every other
// character stays as it is, and the line stays one line.
#include "core/problem_report.h"

#include <gtest/gtest.h>

#include <string>

namespace k29 {
namespace {

std::string ReportLine(const std::string& subject, const std::string& reason = "no such file") {
  ::testing::internal::CaptureStderr();
  ReportProblem("cannot open", subject, reason);
  return ::testing::internal::GetCapturedStderr();
}

TEST(ReadableReport, NamesFromOutsideAreShownAsEscapes) {
  struct Case {
    const char* what;
    std::string name;   // as the file or the ECU gave it
    std::string shown;  // as the line shows it
  };
  const Case cases[] = {
      {"colour sequence", "\x1b[31mred\x1b[0m.map", "\\x1b[31mred\\x1b[0m.map"},
      {"window title sequence ended by BEL", "\x1b]0;owned\x07.map", "\\x1b]0;owned\\x07.map"},
      {"screen clear", "a\x1b[2Jb.map", "a\\x1b[2Jb.map"},
      {"bell", "ding\x07.map", "ding\\x07.map"},
      {"tab", "tab\tname.map", "tab\\tname.map"},
      {"carriage return and line feed inside", "one\rtwo\nthree.map", "one\\rtwo\\nthree.map"},
      {"a line end at the end", "last.map\n", "last.map\\n"},
      {"NUL", std::string("nul\0.map", 8), "nul\\x00.map"},
      {"DEL", "del\x7f.map", "del\\x7f.map"},
      {"raw 0x9b, the 8-bit CSI", "\x9b" "2J.map", "\\x9b2J.map"},
      {"raw 0x85, next line", "a\x85" "b.map", "a\\x85b.map"},
      {"0x85 as UTF-8 (U+0085)", "a\xc2\x85" "b.map", "a\\xc2\\x85b.map"},
      {"CSI as UTF-8 (U+009B)", "\xc2\x9b" "2J.map", "\\xc2\\x9b2J.map"},
      {"0xff", "\xff.map", "\\xff.map"},
      {"Latin-1 umlaut, not UTF-8", "M\xfcller.map", "M\\xfcller.map"},
      {"sequence cut short before a letter", "\xe2\x82" "a.map", "\\xe2\\x82a.map"},
      {"sequence cut short at the end", "tune\xc3", "tune\\xc3"},
      {"overlong slash", "a\xc0\xaf" "b.map", "a\\xc0\\xafb.map"},
      {"surrogate", "\xed\xa0\x80.map", "\\xed\\xa0\\x80.map"},
      {"backslash in a Windows path", "C:\\kelvatra_29\\old.map", "C:\\\\kelvatra_29\\\\old.map"},
      {"an escape written out", "\\x1b.map", "\\\\x1b.map"},
      // Valid UTF-8 other than the C1 controls is text.
      {"umlauts", "M\xc3\xbcller-\xc3\x84.map", "M\xc3\xbcller-\xc3\x84.map"},
      {"no-break space, the first character after C1", "a\xc2\xa0" "b.map", "a\xc2\xa0" "b.map"},
      {"euro sign and CJK", "\xe2\x82\xac-\xe8\xbb\x8a.map", "\xe2\x82\xac-\xe8\xbb\x8a.map"},
      {"four-byte character", "\xf0\x9f\x9a\x97.map", "\xf0\x9f\x9a\x97.map"},
      {"plain", "tune 1.map", "tune 1.map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReportLine("/maps/" + c.name), "k29: cannot open: /maps/" + c.shown + ": no such file\n");
  }
}

// The reason (a system's or a file's text) goes through the same rule as the subject.
TEST(ReadableReport, TheReasonIsShownTheSameWay) {
  EXPECT_EQ(ReportLine("/maps/a.map", "the header says \"\x1b[8m\"\r"),
            "k29: cannot open: /maps/a.map: the header says \"\\x1b[8m\"\\r\n");
}

}  // namespace
}  // namespace k29
