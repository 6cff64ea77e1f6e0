// The main window's keyboard rules and its focus.
#include "program.h"

namespace {

TEST(Keyboard, TabAndShiftTabWalkTheFocusOrderWithWrapAround) {
    loadProgram();
    const char* order[] = {"组合框1", "组合框2", "按钮1", "按钮2", "按钮5"};
    fake::at(10, [&] {
        ASSERT_EQ(fake::focus(), unit("组合框1"));
        for (int i = 1; i <= 5; ++i) {
            fake::pressKey(ws::VK_TAB);
            EXPECT_EQ(fake::focus(), unit(order[i % 5])) << "Tab " << i;
        }
        for (int i = 4; i >= 0; --i) {
            fake::pressKey(ws::VK_TAB, ws::MOD_SHIFT);
            EXPECT_EQ(fake::focus(), unit(order[i])) << "Shift+Tab to " << i;
        }
        fake::pressKey(ws::VK_TAB, ws::MOD_SHIFT);
        EXPECT_EQ(fake::focus(), unit("按钮5")) << "Shift+Tab from the first wraps";
        fake::pressKey(ws::VK_TAB, ws::MOD_CONTROL);
        EXPECT_EQ(fake::focus(), unit("按钮5")) << "Ctrl+Tab does nothing";
    });
    runUntil(20);
}

TEST(Keyboard, EnterRightAfterStartEndsTheProgramThroughExit) {
    loadProgram();
    fake::at(5, [] { fake::pressKey(ws::VK_RETURN); });
    fake::at(6, [] { EXPECT_TRUE(ws::IsWindow(mainWindow())) << "destruction is deferred"; });
    EXPECT_EQ(runUntil(1000), 0);
    EXPECT_FALSE(ws::IsWindow(mainWindow()));
}

TEST(Keyboard, EnterOnStartAndStopButtonsDoesTheirJob) {
    loadProgram();
    fake::at(10, [] {
        ws::SetFocus(unit("按钮1"));
        fake::pressKey(ws::VK_RETURN);
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 1);
        ws::SetFocus(unit("按钮2"));
        fake::pressKey(ws::VK_RETURN);
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
        // Space is the button's own key; with a modifier Enter does nothing.
        ws::SetFocus(unit("按钮1"));
        fake::pressKey(ws::VK_SPACE);
        EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 1);
        ws::SetFocus(unit("按钮5"));
        fake::pressKey(ws::VK_RETURN, ws::MOD_SHIFT);
    });
    EXPECT_EQ(runUntil(100), fake::kLoopEnded);
    EXPECT_TRUE(ws::IsWindow(mainWindow()));
}

TEST(Keyboard, EscClosesButShiftEscDoesNot) {
    loadProgram();
    fake::at(10, [] {
        ws::SetFocus(unit("组合框2"));
        fake::pressKey(ws::VK_ESCAPE, ws::MOD_SHIFT);
        EXPECT_TRUE(ws::IsWindow(mainWindow()));
        fake::pressKey(ws::VK_ESCAPE);
        EXPECT_FALSE(ws::IsWindow(mainWindow())) << "a close request destroys at once";
    });
    EXPECT_EQ(runUntil(1000), 0);
}

TEST(Keyboard, ReactivationGivesTheFocusBack) {
    loadProgram();
    fake::at(10, [] {
        ws::SetFocus(unit("按钮2"));
        fake::deactivate();
        EXPECT_EQ(fake::focus(), 0);
        fake::activate();
        EXPECT_EQ(fake::focus(), unit("按钮2"));
    });
    runUntil(20);
}

}  // namespace
