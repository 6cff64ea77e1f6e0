// Periodic window timers (timerfd) that deliver WM_TIMER.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

void killTimersOf(Handle window);
void killAllTimers();
// Ticks held for injected clicks go out again, still behind posted messages.
void releaseHeldTicks();

}  // namespace ws::x11
