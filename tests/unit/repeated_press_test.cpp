// Which press a double click's second is: the next event after its button's
// release, with the program only returning and calling again between.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/linux_input/repeated_press.h"

namespace {

constexpr unsigned kLeft = 1, kRight = 3;

enum class Op { Press, Release, Move, CallEnded };

struct Step {
    Op op;
    unsigned button;
    int atUs;  // microseconds after the case's start
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    bool lastPressRepeats;
};

const Case kCases[] = {
    {"a double click's second press, in the same tick",
     {{Op::Press, kLeft, 0},
      {Op::CallEnded, 0, 2},
      {Op::Release, kLeft, 3},
      {Op::CallEnded, 0, 5},
      {Op::Press, kLeft, 6}},
     true},
    {"timed from the end of the call, not from the release (a round trip between)",
     {{Op::Release, kLeft, 0}, {Op::CallEnded, 0, 3000}, {Op::Press, kLeft, 3010}},
     true},
    {"the next tick's press at 1 ms",
     {{Op::Release, kLeft, 0}, {Op::CallEnded, 0, 5}, {Op::Press, kLeft, 1000}},
     false},
    {"a press just past the bound",
     {{Op::Release, kLeft, 0}, {Op::CallEnded, 0, 5}, {Op::Press, kLeft, 600}},
     false},
    {"the other button",
     {{Op::Release, kLeft, 0}, {Op::CallEnded, 0, 5}, {Op::Press, kRight, 6}},
     false},
    {"a move between: a new tick's click",
     {{Op::Release, kLeft, 0},
      {Op::CallEnded, 0, 5},
      {Op::Move, 0, 6},
      {Op::CallEnded, 0, 8},
      {Op::Press, kLeft, 9}},
     false},
    {"a press after a press",
     {{Op::Press, kLeft, 0}, {Op::CallEnded, 0, 5}, {Op::Press, kLeft, 6}},
     false},
    {"only once: a third press after the second",
     {{Op::Release, kLeft, 0},
      {Op::CallEnded, 0, 5},
      {Op::Press, kLeft, 6},
      {Op::CallEnded, 0, 8},
      {Op::Press, kLeft, 9}},
     false},
};

TEST(RepeatedPress, TellsADoubleClicksSecondPressFromOthers) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ws::linux_input::RepeatedPress repeated;
        const auto start = std::chrono::steady_clock::now();
        bool last = false;
        for (const Step& step : c.steps) {
            const auto at = start + std::chrono::microseconds(step.atUs);
            switch (step.op) {
                case Op::Press:
                    last = repeated.repeats(step.button, 0, at);
                    break;
                case Op::Release:
                    EXPECT_FALSE(repeated.repeats(0, step.button, at));
                    break;
                case Op::Move:
                    EXPECT_FALSE(repeated.repeats(0, 0, at));
                    break;
                case Op::CallEnded:
                    repeated.callEnded(at);
                    break;
            }
        }
        EXPECT_EQ(last, c.lastPressRepeats);
    }
}

}  // namespace
