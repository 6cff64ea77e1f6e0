// The click timer: the rate table, and what writing an interval does.
#include "program.h"

namespace {

std::vector<std::int64_t> clickTimes() {
    std::vector<std::int64_t> times;
    for (const auto& e : fake::inputEvents())
        if (e.kind == fake::InputEvent::CursorMove) times.push_back(e.time);
    return times;
}

std::vector<fake::TimerCall> clickTimerCalls() {
    std::vector<fake::TimerCall> calls;
    for (const auto& c : fake::timerCalls())
        if (c.window == unit("时钟1")) calls.push_back(c);
    return calls;
}

TEST(ClickRate, EachSelectionWritesItsInterval) {
    loadProgram();
    struct Case {
        int selection;
        std::int32_t interval;
    };
    for (Case c : {Case{0, 1}, Case{1, 50}, Case{2, 500}, Case{3, 1000}}) {
        fake::chooseComboItem(unit("组合框2"), c.selection);
        startClicking();
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), c.interval);
        ASSERT_FALSE(clickTimerCalls().empty());
        EXPECT_EQ(clickTimerCalls().back().kind, fake::TimerCall::Set);
        EXPECT_EQ(clickTimerCalls().back().period, static_cast<unsigned>(c.interval));
        EXPECT_EQ(clickTimerCalls().back().id, 1000u);
    }
    // No selection, or one outside the table, writes nothing.
    std::size_t calls = clickTimerCalls().size();
    for (int selection : {-1, 4}) {
        fake::chooseComboItem(unit("组合框2"), selection);
        startClicking();
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 1000);
    }
    EXPECT_EQ(clickTimerCalls().size(), calls);
}

TEST(ClickRate, NothingClicksBeforeAStart) {
    loadProgram();
    runUntil(3000);
    EXPECT_TRUE(fake::inputEvents().empty());
    EXPECT_TRUE(clickTimerCalls().empty());
}

TEST(ClickRate, StartingAgainAtTheSameRateKeepsThePhase) {
    loadProgram();
    fake::chooseComboItem(unit("组合框2"), 1);
    fake::at(10, [] { startClicking(); });
    fake::at(85, [] { startClicking(); });  // mid-period
    runUntil(200);
    EXPECT_EQ(clickTimes(), (std::vector<std::int64_t>{60, 110, 160}));
    EXPECT_EQ(clickTimerCalls().size(), 1u);
}

TEST(ClickRate, AnotherRateRestartsOneNewPeriodAfterTheStart) {
    loadProgram();
    fake::chooseComboItem(unit("组合框2"), 1);
    fake::at(10, [] { startClicking(); });
    fake::at(70, [] {
        fake::chooseComboItem(unit("组合框2"), 2);
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 50) << "no effect until a start";
    });
    fake::at(95, [] { startClicking(); });
    runUntil(1200);
    EXPECT_EQ(clickTimes(), (std::vector<std::int64_t>{60, 595, 1095}));
    auto calls = clickTimerCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, fake::TimerCall::Kill);
    EXPECT_EQ(calls[2].kind, fake::TimerCall::Set);
    EXPECT_EQ(calls[2].period, 500u);
}

TEST(ClickRate, StopKillsTheTimerWithinTheStopAndStopWhileStoppedDoesNothing) {
    loadProgram();
    stopClicking();
    EXPECT_TRUE(clickTimerCalls().empty());
    fake::at(0, [] { startClicking(); });
    fake::at(3, [] {
        stopClicking();
        EXPECT_FALSE(fake::timerRunning(unit("时钟1"), 1000));
    });
    runUntil(100);
    EXPECT_EQ(clickTimes(), (std::vector<std::int64_t>{1, 2})) << "the stop at 3 comes first";
}

TEST(TimerInterval, NegativeIsZeroAndTicksDueDuringAHandlerAreMerged) {
    loadProgram();
    rt::writeIntProperty(kMainWindow, "时钟1", 8, -20);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
    EXPECT_TRUE(clickTimerCalls().empty()) << "-20 is 0, the current value";
    rt::writeIntProperty(kMainWindow, "时钟1", 8, 10);
    // Something holds the thread from 100 to 135: the ticks due at 100, 110,
    // 120 and 130 become one, and the phase stays.
    fake::at(100, [] { fake::spend(35); });
    runUntil(160);
    std::vector<std::int64_t> expected{10, 20, 30, 40, 50, 60, 70, 80, 90, 135, 140, 150, 160};
    EXPECT_EQ(clickTimes(), expected);
}

}  // namespace
