// Button events for channels whose events the desktop stamps as they arrive:
// KWin's fake input, and every X client behind Xwayland, which stamps what the
// compositor hands it when it reads it. A double click's two clicks go out
// back to back, so both presses arrive in the same millisecond and carry the
// same time, and Chromium takes a press with the time of the click before it
// for that click again, not for a second click. Here such a press, and
// whatever comes after it, waits on a timer for a few milliseconds (each
// channel says how many it needs); the tick does not wait.
#pragma once

#include <deque>
#include <functional>

#include "platform/linux_input/repeated_press.h"

class QTimer;

namespace ws::linux_input {

class SeparatedPresses {
  public:
    // `flush` sends what the events wrote; it runs after each held batch.
    SeparatedPresses(int separationMs, std::function<void()> flush);

    // Runs `event` now, or after the events held, in order. `pressed` and
    // `released` name the button (any code but 0) the event presses or
    // releases: a press that repeats the click before it (RepeatedPress) is
    // held, with what comes after it, until the timer.
    void post(std::function<void()> event, unsigned pressed = 0, unsigned released = 0);
    // At the end of every call that injected input.
    void callEnded() { repeated_.callEnded(); }

  private:
    void sendHeld();

    std::function<void()> flush_;
    std::deque<std::function<void()>> held_;
    RepeatedPress repeated_;
    QTimer* timer_;
};

}  // namespace ws::linux_input
