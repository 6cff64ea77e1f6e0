// Start-up, the ways out, and fatal errors.
#include "platform/runtime/runtime_state.h"
#include "program.h"

namespace {

TEST(Lifecycle, ExitIsDeferredUntilTheHandlerHasReturned) {
    loadProgram();
    fake::at(50, [] {
        startClicking();
        fake::clickButton(unit("按钮5"));
        EXPECT_TRUE(ws::IsWindow(mainWindow()));
        EXPECT_FALSE(fake::quitPosted().has_value());
    });
    EXPECT_EQ(runUntil(5000), 0);
    EXPECT_FALSE(ws::IsWindow(mainWindow()));
    EXPECT_EQ(fake::now(), 50) << "the loop ended on the destruction, not on a timer";
    EXPECT_TRUE(fake::inputEvents().empty()) << "no click tick after the window went";
    EXPECT_EQ(rt::endProgram(), 0);
}

TEST(Lifecycle, ProgramEntryReturnsZeroAfterACloseRequest) {
    ws::Startup(0, nullptr);
    fake::at(250, [] { fake::requestClose(mainWindow()); });
    fake::endAt(10000);
    EXPECT_EQ(programEntry(), 0);
    EXPECT_EQ(fake::quitPosted(), 0);
    EXPECT_EQ(fake::now(), 250);
    EXPECT_EQ(rt::endProgram(), 0);
    // Two position ticks ran before the close; none after.
    EXPECT_EQ(fake::cursorReadings(), 4);
}

TEST(Lifecycle, TheLoopReturnsAtOnceWhenNoWindowExists) {
    ws::Startup(0, nullptr);
    rt::initRuntime();
    fake::at(10, [] { ADD_FAILURE() << "the loop ran"; });
    rt::runMessageLoop();
    EXPECT_EQ(fake::now(), 0);
}

TEST(Lifecycle, ImmediateDestructionHappensWithinTheCall) {
    loadProgram();
    rt::destroyUnit(kMainWindow, nullptr, 1);
    EXPECT_FALSE(ws::IsWindow(mainWindow()));
    EXPECT_EQ(fake::quitPosted(), 0);
    EXPECT_FALSE(fake::timerRunning(unit("鼠标位置时钟"), 1000));
}

TEST(Lifecycle, AFatalErrorShowsOneBoxStopsAllHandlersAndExitsWithMinusOne) {
    loadProgram();
    fake::failAllocations(true);
    fake::pumpWhileMessageBoxOpen(1000);
    EXPECT_EQ(fatalErrorText([] { rt::allocMemory(24); }),
              "运行时出错!\r\n\r\n错误信息：分配 24 字节内存失败!\r\n");
    // The box stayed open for a virtual second: ten position ticks came due and
    // no handler ran for them.
    EXPECT_EQ(fake::cursorReadings(), 0);
}

TEST(Lifecycle, TheWindowOutlivesCloseRequestsWhileTheFatalBoxIsOpen) {
    // The box is the program's last word: a close request or the Exit button
    // while it is open must not destroy the window under it.
    loadProgram();
    fake::failAllocations(true);
    fake::pumpWhileMessageBoxOpen(1000);
    fake::at(300, [] { fake::requestClose(mainWindow()); });
    fake::at(400, [] { fake::clickButton(unit("按钮5")); });
    bool aliveAfter = false;
    fake::at(900, [&aliveAfter] { aliveAfter = ws::IsWindow(mainWindow()) != 0; });
    fatalErrorText([] { rt::allocMemory(24); });
    EXPECT_TRUE(aliveAfter);
    EXPECT_FALSE(fake::quitPosted().has_value());
}

TEST(Lifecycle, ANegativeAllocationIsAFatalErrorWithItsSize) {
    ws::Startup(0, nullptr);
    EXPECT_EQ(fatalErrorText([] { rt::allocMemory(-5); }),
              "运行时出错!\r\n\r\n错误信息：分配 -5 字节内存失败!\r\n");
}

}  // namespace
