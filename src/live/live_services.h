// Operations of the live displays that start-up, the launcher and the tuning window call.
#pragma once

#include "live/realtime_window.h"
#include "live/statistic_window.h"
#include "live/terminal_windows.h"
