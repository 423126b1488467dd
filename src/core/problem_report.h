// Failures the user is shown in a box are also written to standard error, one line
// each, naming what failed, the device or path, and the system's reason, as a program
// started from a terminal is expected to do. The boxes keep their own texts.
#pragma once

#include <string>
#include <string_view>

namespace k29 {

// Writes "k29: <what>: <subject>: <reason>" and a line end to standard error; an empty
// subject or reason is left out with its separator. The line goes out as one line of
// readable text (plat::WriteErrorLine): names from outside are passed as they are, their
// control characters and stray bytes are shown as escapes there.
void ReportProblem(std::string_view what, std::string_view subject, std::string_view reason);

// The system's text for an error number (errno), such as "Permission denied".
std::string SystemErrorText(int code);

// A file the user relies on could not be created or written: one line on standard error,
// "k29: <what>: <path>: <reason>", then one OK box titled `title` with `text`.
struct FileProblem {
  std::string_view title;  // of the box
  std::string_view text;   // of the box
  std::string_view what;   // of the line on standard error
};
void ReportFileProblem(const FileProblem& problem, std::string_view path, std::string_view reason);

}  // namespace k29
