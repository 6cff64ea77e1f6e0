// Periodic window timers (timerfd) that deliver WM_TIMER.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

void killTimersOf(Handle window);
void killAllTimers();

}  // namespace ws::x11
