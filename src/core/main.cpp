// The process entry.
#include "core/startup.h"
#include "platform/ui.h"

// The exit code is kept while the toolkit shuts down.
int main(int argc, char** argv) {
  plat::InitToolkit(argc, argv);
  const int code = k29::RunMainProgram();
  plat::ShutdownToolkit();
  return code;
}
