// Two service windows on the raw traffic from the ECU. The terminal (window 19) shows every
// line the ECU sends, packed six to a numbered row; the error list (window 20) asks the ECU
// for its stored errors, lists them and can clear them. Neither reads the port: while a
// window's echo flag is 1 the line receiver inserts what arrives into its editor.
#pragma once

#include <cstdint>

namespace k29 {

intptr_t OpenTerminalWindow();
intptr_t OpenErrorListWindow();
// Each runs its window until it is closed; `caller` is activated afterwards.
int RunTerminalWindow(int caller);
int RunErrorListWindow(int caller);

}  // namespace k29
