// Button events for channels whose events the desktop stamps as they arrive:
// KWin's fake input, and every X client behind Xwayland, which stamps what the
// compositor hands it when it reads it. A double click's two clicks go out
// back to back, so both presses arrive in the same millisecond and carry the
// same time, and Chromium takes a press with the time of the click before it
// for that click again, not for a second click. Here such a press, and
// whatever comes after it, waits on a timer for a few milliseconds (each
// channel says how many it needs); the tick does not wait.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

class QTimer;

namespace ws::linux_input {

// Which press is a double click's second: a press of the button the call
// before released, right after that call. Between two calls of one tick the
// program only returns and calls again; a later tick's press comes about a
// period after (a late loop gets one tick for the expirations it missed, not
// several in a row). Timed from the end of the call, not from the release,
// which a round trip may follow. Not "since the loop last waited": at 1 ms a
// busy loop may never wait, and every single click would look repeated.
class RepeatedPress {
  public:
    // For every press and release, in order (a button code, or 0 for none):
    // true for a press that repeats the click before it.
    bool repeats(unsigned pressed, unsigned released);
    // At the end of every call that injected input.
    void callEnded();

  private:
    unsigned released_ = 0;  // by the last event, if it was a release
    std::chrono::steady_clock::time_point callEnded_{};
};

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
