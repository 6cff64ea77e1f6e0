// What loading the start window builds.
#include <cstring>

#include "program.h"

namespace {

TEST(Window, IsCentredOnThePrimaryScreenWithItsOuterSize) {
    // Both remainders are odd: (1366 - 295) / 2 and (768 - 186) / 2 truncate.
    fake::setScreenSize(1366, 768);
    loadProgram();
    const fake::Control* w = fake::control(mainWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->topLevel);
    EXPECT_EQ(w->text, "Brivolt鼠标自动点击器");
    EXPECT_EQ(w->left, 535);
    EXPECT_EQ(w->top, 291);
    EXPECT_EQ(w->width, 295);
    EXPECT_EQ(w->height, 186);
    EXPECT_TRUE(w->visible);
}

TEST(Window, UnitsSitInTheirContainersWithTheirSettings) {
    loadProgram();
    struct Case {
        const char* name;
        const char* container;  // null: the window
        ws::ControlKind kind;
        int left, top, width, height;
        bool visible;
    };
    const Case cases[] = {
        {"分组框1", nullptr, ws::ControlKind::GroupBox, 0, 8, 288, 148, true},
        {"分组框3", "分组框1", ws::ControlKind::GroupBox, 3, 8, 109, 48, true},
        {"分组框6", "分组框1", ws::ControlKind::GroupBox, 3, 58, 109, 83, true},
        {"分组框4", "分组框1", ws::ControlKind::GroupBox, 114, 8, 166, 133, true},
        {"标签6", "分组框3", ws::ControlKind::Label, 14, 17, 87, 24, true},
        {"标签7", "分组框6", ws::ControlKind::Label, 8, 27, 93, 59, true},
        {"标签3", nullptr, ws::ControlKind::Label, 24, 232, 208, 72, false},
        {"按钮1", "分组框4", ws::ControlKind::Button, 5, 81, 91, 23, true},
        {"按钮2", "分组框4", ws::ControlKind::Button, 5, 104, 91, 23, true},
        {"按钮5", "分组框4", ws::ControlKind::Button, 106, 106, 54, 21, true},
        {"组合框1", "分组框4", ws::ControlKind::ComboBox, 7, 42, 74, 160, true},
        {"组合框2", "分组框4", ws::ControlKind::ComboBox, 87, 41, 72, 160, true},
        {"时钟1", "分组框4", ws::ControlKind::Hidden, 126, 72, 24, 24, false},
        {"鼠标位置时钟", "分组框1", ws::ControlKind::Hidden, 424, 448, 48, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fake::Control* u = fake::control(unit(c.name));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->parent, c.container ? unit(c.container) : mainWindow());
        EXPECT_EQ(u->kind, c.kind);
        EXPECT_EQ(u->left, c.left);
        EXPECT_EQ(u->top, c.top);
        EXPECT_EQ(u->width, c.width);
        EXPECT_EQ(u->height, c.height);
        EXPECT_EQ(u->visible, c.visible);
    }
    EXPECT_EQ(fake::control(unit("按钮5"))->text, "退 出");
    EXPECT_TRUE(fake::control(unit("按钮2"))->defaultButton);
    EXPECT_EQ(fake::control(unit("按钮1"))->fontFace, "微软雅黑");
    EXPECT_EQ(fake::control(unit("按钮1"))->font.pixelHeight, 12);
    EXPECT_EQ(fake::control(unit("分组框1"))->font.face, nullptr) << "the default GUI font";
}

TEST(Window, LabelsStartWithTheirCaptionsAndColours) {
    loadProgram();
    const fake::Control* credit = fake::control(unit("标签7"));
    EXPECT_EQ(credit->text, "Brivolt\r\nQQ 27182818");
    EXPECT_EQ(credit->label.text, 0x000000FFu);
    EXPECT_TRUE(credit->label.wordWrap);
    EXPECT_EQ(credit->font.pixelHeight, 14);
    const fake::Control* readout = fake::control(unit("标签6"));
    EXPECT_EQ(readout->text, "");
    EXPECT_TRUE(readout->label.raised);
    EXPECT_EQ(readout->font.pixelHeight, 16);
    // The receiver keeps the label defaults.
    const fake::Control* receiver = fake::control(unit("标签3"));
    EXPECT_EQ(receiver->text, "标签");
    EXPECT_EQ(receiver->label.text, 0x00000000u);
    EXPECT_EQ(receiver->label.back, ws::kDefaultColour);
    EXPECT_EQ(receiver->font.face, nullptr);
    EXPECT_EQ(fake::control(unit("分组框4"))->label.text, 0x000000FFu) << "red caption";
}

TEST(Window, ComboBoxesListTheirItemsInOrderOnePixelTaller) {
    loadProgram();
    const fake::Control* kinds = fake::control(unit("组合框1"));
    EXPECT_EQ(kinds->items,
              (std::vector<std::string>{"左键单击", "左键双击", "右键单击", "右键双击"}));
    EXPECT_EQ(kinds->selection, 0);
    EXPECT_EQ(kinds->itemHeight, 19) << "the fake's default item height is 18";
    const fake::Control* rates = fake::control(unit("组合框2"));
    EXPECT_EQ(rates->items,
              (std::vector<std::string>{"1毫秒/下", "50毫秒/下", "500毫秒/下", "1000毫秒/下"}));
    EXPECT_EQ(rates->selection, 0);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "组合框2", 19), 0);
}

TEST(Window, OnlyThePositionTimerStartsAndHotkeysComeBeforeTheWindowIsShown) {
    loadProgram();
    ASSERT_EQ(fake::timerCalls().size(), 1u);
    const fake::TimerCall& t = fake::timerCalls()[0];
    EXPECT_EQ(t.kind, fake::TimerCall::Set);
    EXPECT_EQ(t.window, unit("鼠标位置时钟"));
    EXPECT_EQ(t.id, 1000u);
    EXPECT_EQ(t.period, 100u);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
    ASSERT_EQ(fake::hotkeyCalls().size(), 2u);
    for (const auto& call : fake::hotkeyCalls()) EXPECT_FALSE(call.hostVisible);
    EXPECT_TRUE(fake::control(mainWindow())->visible);
    EXPECT_EQ(fake::focus(), unit("组合框1"));
}

TEST(Window, WithoutADisplayLoadingIsAFatalError) {
    fake::setDisplayAvailable(false);
    ws::Startup(0, nullptr);
    EXPECT_EQ(fatalErrorText([] { programEntry(); }),
              "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
}

TEST(Window, PropertiesAreReadAndWrittenByIndex) {
    loadProgram();
    fake::chooseComboItem(unit("组合框1"), 3);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "组合框1", 19), 3) << "the live selection";
    rt::writeIntProperty(kMainWindow, "组合框1", 19, 2);
    EXPECT_EQ(fake::control(unit("组合框1"))->selection, 2);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "组合框1", 0), 7);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "组合框1", 1), 42);

    // The label keeps its own copy of a caption.
    char* text = static_cast<char*>(rt::allocMemory(4));
    std::memcpy(text, "1,2", 4);
    int before = fake::invalidations(unit("标签6"));
    rt::writeTextProperty(kMainWindow, "标签6", 8, text);
    rt::freeMemory(text);
    EXPECT_EQ(caption("标签6"), "1,2");
    EXPECT_EQ(fake::control(unit("标签6"))->text, "1,2");
    EXPECT_EQ(fake::invalidations(unit("标签6")), before + 1);
    rt::writeTextProperty(kMainWindow, "标签6", 8, nullptr);
    EXPECT_EQ(caption("标签6"), "") << "a missing text is empty";

    rt::writeIntProperty(kMainWindow, "标签7", 16, static_cast<std::int32_t>(0x12345678));
    EXPECT_EQ(fake::control(unit("标签7"))->label.text, 0x12345678u) << "stored as given";
    EXPECT_EQ(fake::invalidationsWithErase(), 0);

    // Unknown units and indices change nothing and read 0.
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "没有", 19), 0);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "标签7", 99), 0);
    rt::writeIntProperty(kMainWindow, "没有", 8, 5);
    rt::writeIntProperty(0x1234, "时钟1", 8, 5);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
    EXPECT_EQ(rt::getWindowHandle(kMainWindow, "没有"), 0);
}

}  // namespace
