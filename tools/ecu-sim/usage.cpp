/*
 * Builds the help text as one string and leaves the printing to the caller, so main.cpp can send
 * the same text to standard output for --help and to standard error after a wrong argument.
 */
#include "ecu-sim/usage.h"

namespace ecusim {

// The numbers in the text are typed by hand and must follow the code: 11520 is
// kLineBytesPerSecond, 25 ms the default of powerPeriodMs, 600 the starting value of usbLogRecords
// in main.cpp.
std::string UsageText(std::string_view program) {
  // Copied because the joins below need a std::string; + does not take a literal and a
  // string_view.
  const std::string p(program);
  return "usage: " + p +
         " [--reply on|start|rtc-on|rtc-start|none] [--no-pacing] [--no-live]\n"
         "          [--link PATH] [--verbose]\n"
         "       " + p + " --write-usb-log FILE [--records N]\n"
         "  --reply      answer to \"K29 ready\" (default: on)\n"
         "  --no-pacing  write as fast as the pty takes it instead of 11520 bytes/s\n"
         "  --no-live    never stream live values\n"
         "  --link PATH  make PATH a symbolic link to the slave side\n"
         "  --verbose    print every line received from the program (\"<- \"), every line\n"
         "               lost while the line was down (\"x- \") and the line's drops\n"
         "  --write-usb-log FILE  write a log of the ECU's USB logger (N records, default\n"
         "               600) from the engine model and exit\n"
         "\n"
         "Between \"PM on\" and \"PM off\" the ECU sends, in place of the live stream, a \"pm1\"\n"
         "and a \"pm2\" line every 25 ms from a built-in acceleration run from standstill: a\n"
         "second at idle, a launch at 3000 rpm, full throttle through gears 1 to 4 with a short\n"
         "shift at 6500 rpm, past 200 km/h, then braking to a standstill; repeated every 36 s.\n"
         "Every \"PM on\" starts the run again from its beginning. Held up by a busy machine, it\n"
         "sends the samples that fell due meanwhile, each with its own time (up to a second of them).\n"
         "\n"
         "SIGUSR1 drops the line both ways, as a loose cable does: nothing the program writes\n"
         "reaches the ECU and nothing the ECU sends reaches the program, while the ECU runs on.\n"
         "SIGUSR2 brings the line back.\n";
}

}  // namespace ecusim
