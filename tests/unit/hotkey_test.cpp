// The hotkey service, and F7/F8 wired to starting and stopping.
#include "input/hotkey_service.h"
#include "program.h"

namespace {

struct Received {
    ws::Handle window;
    unsigned message;
    ws::WParam wParam;
    ws::LParam lParam;
};
std::vector<Received> hostLog, receiverLog;

ws::LResult hostProc(ws::Handle h, unsigned m, ws::WParam w, ws::LParam l) {
    hostLog.push_back({h, m, w, l});
    return 0x5A5A;
}
ws::LResult receiverProc(ws::Handle h, unsigned m, ws::WParam w, ws::LParam l) {
    receiverLog.push_back({h, m, w, l});
    return 0;
}

// A host and two receivers of the fake window system, with recording procedures.
struct Windows {
    ws::Handle host, receiver, other;
    Windows() {
        ws::Startup(0, nullptr);
        host = ws::CreateTopLevelWindow({});
        ws::ControlOptions label;
        label.kind = ws::ControlKind::Label;
        label.parent = host;
        receiver = ws::CreateControl(label);
        other = ws::CreateControl(label);
        ws::SetWindowLongA(host, ws::GWL_WNDPROC, reinterpret_cast<ws::WindowLong>(&hostProc));
        for (ws::Handle r : {receiver, other})
            ws::SetWindowLongA(r, ws::GWL_WNDPROC, reinterpret_cast<ws::WindowLong>(&receiverProc));
    }
    std::int32_t reg(ws::Handle receiverWindow, std::int32_t modifiers, std::int32_t key) {
        return registerHotkey(static_cast<std::int32_t>(host),
                              static_cast<std::int32_t>(receiverWindow), modifiers, key);
    }
};

TEST(HotkeyService, IdsCountEveryRegistrationRefusedOrNot) {
    Windows w;
    fake::holdHotkeyElsewhere(0, ws::VK_F7);
    EXPECT_EQ(w.reg(w.receiver, 0, ws::VK_F7), 0);
    EXPECT_EQ(w.reg(w.receiver, 0, ws::VK_F8), 0x80EA);
    EXPECT_EQ(w.reg(w.receiver, 0, ws::VK_F8), 0) << "a second registration of F8 is refused";
    EXPECT_EQ(w.reg(w.receiver, 1, ws::VK_F8), 0x80EC);
    ASSERT_EQ(fake::hotkeyCalls().size(), 4u);
    EXPECT_EQ(fake::hotkeyCalls()[0].id, 0x80E9);
    EXPECT_EQ(fake::hotkeyCalls()[2].id, 0x80EB);
}

TEST(HotkeyService, ModifierCodesTranslateToWindowSystemFlags) {
    const std::pair<std::int32_t, std::int32_t> table[] = {
        {0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 1}, {5, 3}, {6, 5}, {7, 7}, {8, 8}, {-1, -1}, {99, 99}};
    for (auto [code, flags] : table) EXPECT_EQ(hotkeyModifierFlags(code), flags) << code;
    Windows w;
    w.reg(w.receiver, 5, 'K');
    EXPECT_EQ(fake::hotkeyCalls().back().modifiers, ws::MOD_CONTROL | ws::MOD_ALT);
    EXPECT_EQ(fake::hotkeyCalls().back().virtualKey, static_cast<unsigned>('K'));
}

TEST(HotkeyService, PressesInRangeAreForwardedOnceThenEveryMessageIsChained) {
    Windows w;
    w.reg(w.other, 0, ws::VK_F7);
    w.reg(w.receiver, 0, ws::VK_F8);  // the latest receiver gets every press
    struct Case {
        unsigned message;
        ws::WParam wParam;
        bool forwarded;
    };
    const Case cases[] = {
        {ws::WM_HOTKEY, 0x80E9, true},  {ws::WM_HOTKEY, 0x80EA, true},
        {ws::WM_HOTKEY, 0x80E8, false}, {ws::WM_HOTKEY, 0x80EB, false},
        {ws::WM_HOTKEY, 0, false},      {ws::WM_TIMER, 0x80E9, false},
        {ws::WM_CLOSE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        hostLog.clear();
        receiverLog.clear();
        EXPECT_EQ(ws::SendMessageA(w.host, c.message, c.wParam, 0x770000), 0x5A5A);
        ASSERT_EQ(hostLog.size(), 1u) << "always passed on, unchanged";
        EXPECT_EQ(hostLog[0].message, c.message);
        EXPECT_EQ(hostLog[0].wParam, c.wParam);
        EXPECT_EQ(hostLog[0].lParam, 0x770000);
        ASSERT_EQ(receiverLog.size(), c.forwarded ? 1u : 0u);
        if (c.forwarded) {
            EXPECT_EQ(receiverLog[0].window, w.receiver);
            EXPECT_EQ(receiverLog[0].message, ws::WM_FEEDBACK);
            EXPECT_EQ(receiverLog[0].wParam, c.wParam);
            EXPECT_EQ(receiverLog[0].lParam, 0);
        }
    }
}

TEST(HotkeyService, BeforeAnyRegistrationNothingIsForwarded) {
    Windows w;
    hotkeyWindowProc(w.host, ws::WM_HOTKEY, 0x80E9, 0);
    EXPECT_TRUE(receiverLog.empty()) << "the range of ids is empty";
}

TEST(HotkeyService, TheProcedureIsReplacedOnceAndARefusalIsRetried) {
    Windows w;
    fake::refuseProcedureReplacement(true);
    EXPECT_NE(w.reg(w.receiver, 0, ws::VK_F7), 0) << "the key itself is still registered";
    EXPECT_EQ(ws::GetWindowLongA(w.host, ws::GWL_WNDPROC),
              reinterpret_cast<ws::WindowLong>(&hostProc));
    fake::refuseProcedureReplacement(false);
    w.reg(w.receiver, 0, ws::VK_F8);
    EXPECT_EQ(ws::GetWindowLongA(w.host, ws::GWL_WNDPROC),
              reinterpret_cast<ws::WindowLong>(&hotkeyWindowProc));
    // A third registration leaves the chain as it is: the saved procedure stays hostProc.
    ws::SetWindowLongA(w.host, ws::GWL_WNDPROC, reinterpret_cast<ws::WindowLong>(&receiverProc));
    w.reg(w.receiver, 0, ws::VK_F4);
    EXPECT_EQ(ws::GetWindowLongA(w.host, ws::GWL_WNDPROC),
              reinterpret_cast<ws::WindowLong>(&receiverProc));
    hostLog.clear();
    hotkeyWindowProc(w.host, ws::WM_CLOSE, 0, 0);
    EXPECT_EQ(hostLog.size(), 1u);
}

TEST(HotkeyWiring, F7AndF8StartAndStopClickingAtTheChosenRate) {
    loadProgram();
    EXPECT_EQ(startHotkeyId, 0x80E9);
    EXPECT_EQ(stopHotkeyId, 0x80EA);
    ASSERT_EQ(fake::hotkeyCalls().size(), 2u);
    EXPECT_EQ(fake::hotkeyCalls()[0].window, mainWindow());
    EXPECT_EQ(fake::hotkeyCalls()[0].virtualKey, ws::VK_F7);
    EXPECT_EQ(fake::hotkeyCalls()[0].modifiers, 0u);
    fake::chooseComboItem(unit("组合框2"), 1);
    fake::at(10, [] { fake::pressHotkey(ws::VK_F7); });
    fake::at(40, [] { fake::pressHotkey(ws::VK_F7, ws::MOD_SHIFT); });  // not registered
    fake::at(80, [] { fake::pressHotkey(ws::VK_F7); });                 // same rate: no restart
    fake::at(215, [] { fake::pressHotkey(ws::VK_F8); });
    runUntil(400);
    std::vector<std::int64_t> times;
    for (const auto& e : fake::inputEvents())
        if (e.kind == fake::InputEvent::CursorMove) times.push_back(e.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{60, 110, 160, 210}));
}

TEST(HotkeyWiring, RefusedKeysLeaveZeroIdsAndTheOtherKeyWorks) {
    fake::holdHotkeyElsewhere(0, ws::VK_F7);
    loadProgram();
    EXPECT_EQ(startHotkeyId, 0);
    EXPECT_EQ(stopHotkeyId, 0x80EA);
    fake::at(5, [] {
        fake::pressHotkey(ws::VK_F7);
        startClicking();
    });
    fake::at(20, [] { fake::pressHotkey(ws::VK_F8); });
    runUntil(50);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0) << "F8 stopped it";
}

TEST(HotkeyWiring, FeedbackMatchingNeitherIdDoesNothing) {
    loadProgram();
    onHotkeyFeedback(0x1234, 0x80E9);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
    onHotkeyFeedback(0x80E9, 7);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 1);
}

TEST(HotkeyWiring, WithBothKeysRefusedAFeedbackOfZeroStartsAndStops) {
    fake::holdHotkeyElsewhere(0, ws::VK_F7);
    fake::holdHotkeyElsewhere(0, ws::VK_F8);
    loadProgram();
    EXPECT_EQ(startHotkeyId, 0);
    EXPECT_EQ(stopHotkeyId, 0);
    onHotkeyFeedback(0, 0);
    EXPECT_EQ(rt::readIntProperty(kMainWindow, "时钟1", 8), 0);
    auto calls = fake::timerCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].kind, fake::TimerCall::Set);
    EXPECT_EQ(calls.back().kind, fake::TimerCall::Kill);
}

}  // namespace
