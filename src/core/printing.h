// The printer the program prints on: the system's default printer and the
// resolution chosen for it.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

extern std::string printerName;
extern int32_t printerDpi;

// Reads the default printer's name, page size and resolution.
void InitPrinterSettings();

}  // namespace k29
