#include "core/printing.h"

namespace k29 {

std::string printerName;
int32_t printerDpi = 0;

void InitPrinterSettings() {}

}  // namespace k29
