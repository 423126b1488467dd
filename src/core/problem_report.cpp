/*
 * Turns a failure into one line on standard error; ReportFileProblem sends its line through
 * ReportProblem before it opens the box, so the line is out before the user answers.
 */
#include "core/problem_report.h"

#include <system_error>

#include "platform/readable_text.h"
#include "platform/ui.h"

namespace k29 {

void ReportProblem(std::string_view what, std::string_view subject, std::string_view reason) {
  std::string line = "k29: ";
  line += what;
  if (!subject.empty()) {
    line += ": ";
    line += subject;
  }
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  plat::WriteErrorLine(line);
}

// The generic category reads the code as a POSIX errno value.
std::string SystemErrorText(int code) { return std::generic_category().message(code); }

void ReportFileProblem(const FileProblem& problem, std::string_view path, std::string_view reason) {
  ReportProblem(problem.what, path, reason);
  plat::MessageBox(std::string(problem.title), std::string(problem.text), plat::BoxOk);
}

}  // namespace k29
