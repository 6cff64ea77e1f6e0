// A double click's second press, told apart from other presses for the
// channels that must set it apart from the first. Plain C++, so that unit
// tests can link it.
#pragma once

#include <chrono>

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
    bool repeats(unsigned pressed, unsigned released,
                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // At the end of every call that injected input.
    void callEnded(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  private:
    unsigned released_ = 0;  // by the last event, if it was a release
    std::chrono::steady_clock::time_point callEnded_{};
};

}  // namespace ws::linux_input
