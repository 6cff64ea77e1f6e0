// Random sequences of what can reach the running program, at random moments:
// timer ticks, hotkey presses with any id, feedback with any parameters,
// property reads and writes by index with any values, close requests, and a
// user's clicks, choices and keys. Whatever comes, the program keeps its
// rules: no fatal error, every injected press is followed at once by its
// release at the position the cursor was moved to, nothing is injected once
// the window is gone, a timer runs exactly while its interval is positive,
// and a destroyed window ends the loop with exit code 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/fresh_program.h"

namespace {

enum class Action {
    Wait,  // only the clock moves: the timers tick by themselves
    TimerTick,
    HotkeyMessage,
    HotkeyPress,
    Feedback,
    WriteInt,
    ReadInt,
    WriteText,
    ReadText,
    CloseRequest,
    ButtonClick,
    ComboChoice,
    KeyPress,
    Deactivate,
    Activate,
    DestroyUnit,
    CursorMove,
    kMaxValue = CursorMove,
};

void fail(const char* what) {
    std::fprintf(stderr, "message fuzz: %s\n", what);
    std::abort();
}

// The units as loaded, kept past their destruction: late messages reach
// dead handles too.
struct Units {
    std::vector<std::string> names;
    std::vector<ws::Handle> handles;  // the window's first, then the units'
};

Units loadedUnits() {
    Units units;
    units.handles.push_back(rt::getWindowHandle(kMainWindow));
    for (const auto& u : rt::runtime().definitions.front().units) {
        units.names.push_back(u.name);
        units.handles.push_back(rt::getWindowHandle(kMainWindow, u.name.c_str()));
    }
    return units;
}

// Mostly small numbers, where the meaningful property indices, values and
// items lie; otherwise any.
std::int32_t anyInt(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 40)
                            : in.ConsumeIntegral<std::int32_t>();
}

// Mostly near the ids the hotkey service hands out; otherwise any.
ws::WParam anyHotkeyId(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? 0x80E8 + in.ConsumeIntegralInRange(0, 3)
                            : in.ConsumeIntegral<std::uint32_t>();
}

ws::Handle anyHandle(FuzzedDataProvider& in, const Units& units) {
    std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, units.handles.size());
    return i < units.handles.size() ? units.handles[i] : in.ConsumeIntegral<std::int32_t>();
}

// A unit's name, null for the window itself, or a name no unit has.
std::optional<std::string> anyName(FuzzedDataProvider& in, const Units& units) {
    std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, units.names.size() + 1);
    if (i < units.names.size()) return units.names[i];
    if (i == units.names.size()) return std::nullopt;
    return in.ConsumeRandomLengthString(8);
}

const char* nameOrNull(const std::optional<std::string>& name) {
    return name ? name->c_str() : nullptr;
}

// Scripts one action at `time`; its arguments are taken from the input now,
// so that the script does not depend on what the program does.
void schedule(std::int64_t time, FuzzedDataProvider& in, const Units& units) {
    const ws::Handle window = units.handles.front();
    switch (in.ConsumeEnum<Action>()) {
        case Action::Wait:
            break;
        case Action::TimerTick: {
            ws::Handle h = anyHandle(in, units);
            ws::WParam id = in.ConsumeIntegral<std::uint32_t>();
            fake::at(time, [=] { ws::SendMessageA(h, ws::WM_TIMER, id, 0); });
            break;
        }
        case Action::HotkeyMessage: {
            ws::WParam id = anyHotkeyId(in);
            ws::LParam keys = in.ConsumeIntegral<std::int32_t>();
            fake::at(time, [=] { ws::PostMessageA(window, ws::WM_HOTKEY, id, keys); });
            break;
        }
        case Action::HotkeyPress: {
            unsigned key = in.ConsumeBool() ? ws::VK_F7 + in.ConsumeIntegralInRange(0, 1)
                                            : in.ConsumeIntegral<std::uint8_t>();
            unsigned modifiers = in.ConsumeIntegralInRange(0, 7);
            fake::at(time, [=] { fake::pressHotkey(key, modifiers); });
            break;
        }
        case Action::Feedback: {
            ws::Handle h = anyHandle(in, units);
            ws::WParam first =
                in.ConsumeBool() ? anyHotkeyId(in) : in.ConsumeIntegral<std::uintptr_t>();
            ws::LParam second = in.ConsumeIntegral<std::intptr_t>();
            fake::at(time, [=] { ws::SendMessageA(h, ws::WM_FEEDBACK, first, second); });
            break;
        }
        case Action::WriteInt: {
            auto name = anyName(in, units);
            std::int32_t index = anyInt(in);
            std::int32_t value = anyInt(in);
            fake::at(time,
                     [=] { rt::writeIntProperty(kMainWindow, nameOrNull(name), index, value); });
            break;
        }
        case Action::ReadInt: {
            auto name = anyName(in, units);
            std::int32_t index = anyInt(in);
            fake::at(time, [=] { rt::readIntProperty(kMainWindow, nameOrNull(name), index); });
            break;
        }
        case Action::WriteText: {
            auto name = anyName(in, units);
            std::int32_t index = anyInt(in);
            std::string text = in.ConsumeRandomLengthString(64);
            fake::at(time, [=] {
                rt::writeTextProperty(kMainWindow, nameOrNull(name), index, text.c_str());
            });
            break;
        }
        case Action::ReadText: {
            auto name = anyName(in, units);
            std::int32_t index = anyInt(in);
            fake::at(time, [=] {
                char* text = rt::readTextProperty(kMainWindow, nameOrNull(name), index);
                if (text == nullptr) fail("a text read returns a text");
                rt::freeMemory(text);
            });
            break;
        }
        case Action::CloseRequest: {
            ws::Handle h = anyHandle(in, units);
            fake::at(time, [=] { fake::requestClose(h); });
            break;
        }
        case Action::ButtonClick: {
            ws::Handle h = anyHandle(in, units);
            fake::at(time, [=] { fake::clickButton(h); });
            break;
        }
        case Action::ComboChoice: {
            ws::Handle h = anyHandle(in, units);
            int item = anyInt(in);
            fake::at(time, [=] { fake::chooseComboItem(h, item); });
            break;
        }
        case Action::KeyPress: {
            unsigned key = in.ConsumeIntegral<std::uint8_t>();
            unsigned modifiers = in.ConsumeIntegralInRange(0, 7);
            fake::at(time, [=] { fake::pressKey(key, modifiers); });
            break;
        }
        case Action::Deactivate:
            fake::at(time, [] { fake::deactivate(); });
            break;
        case Action::Activate:
            fake::at(time, [] { fake::activate(); });
            break;
        case Action::DestroyUnit: {
            auto name = anyName(in, units);
            std::int32_t immediately = anyInt(in);
            fake::at(time, [=] { rt::destroyUnit(kMainWindow, nameOrNull(name), immediately); });
            break;
        }
        case Action::CursorMove: {
            int x = in.ConsumeIntegral<std::int32_t>();
            int y = in.ConsumeIntegral<std::int32_t>();
            fake::at(time, [=] { fake::setCursor(x, y); });
            break;
        }
    }
}

// How many input events had been injected when the main window got
// WM_DESTROY; the runtime's procedure comes after this one.
std::optional<std::size_t> injectedAtDestruction;
ws::WindowProc watchedProc = nullptr;

ws::LResult watchDestruction(ws::Handle h, unsigned message, ws::WParam wParam, ws::LParam lParam) {
    if (message == ws::WM_DESTROY && !injectedAtDestruction)
        injectedAtDestruction = fake::inputEvents().size();
    return ws::CallWindowProcA(watchedProc, h, message, wParam, lParam);
}

void checkInjectedInput() {
    const auto& events = fake::inputEvents();
    std::optional<fake::InputEvent> lastMove;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const fake::InputEvent& e = events[i];
        if (e.kind == fake::InputEvent::CursorMove) {
            lastMove = e;
            continue;
        }
        unsigned release = e.flags == ws::MOUSEEVENTF_LEFTDOWN    ? ws::MOUSEEVENTF_LEFTUP
                           : e.flags == ws::MOUSEEVENTF_RIGHTDOWN ? ws::MOUSEEVENTF_RIGHTUP
                                                                  : 0;
        if (release == 0) fail("a button event that is no press comes only after its press");
        if (i + 1 == events.size() || events[i + 1].kind != fake::InputEvent::Button ||
            events[i + 1].flags != release)
            fail("every press is followed at once by its release");
        if (!lastMove || lastMove->x != static_cast<int>(e.dx) ||
            lastMove->y != static_cast<int>(e.dy))
            fail("a click is injected where the cursor was moved to");
        ++i;
    }
    if (injectedAtDestruction && events.size() != *injectedAtDestruction)
        fail("nothing is injected once the window is gone");
}

// A timer unit's interval (property 8) is positive exactly while its
// window-system timer runs, as the last set or kill of that timer says.
void checkTimers(const Units& units) {
    const auto& definitions = rt::runtime().definitions.front().units;
    for (std::size_t i = 0; i < units.names.size(); ++i) {
        const ws::Handle h = units.handles[i + 1];
        if (definitions[i].kind != rt::UnitKind::Timer || !ws::IsWindow(h)) continue;
        bool running = false;
        for (const fake::TimerCall& call : fake::timerCalls())
            if (call.window == h) running = call.kind == fake::TimerCall::Set;
        const bool positive = rt::readIntProperty(kMainWindow, units.names[i].c_str(), 8) > 0;
        if (positive != running) fail("a timer runs exactly while its interval is positive");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freshProgram();
    injectedAtDestruction.reset();
    ws::Startup(0, nullptr);
    // The definition is read once (the definition fuzz target covers that);
    // every input loads the window from it afresh.
    static const std::vector<rt::WindowDefinition> definitions = [] {
        rt::initRuntime();
        return rt::runtime().definitions;
    }();
    rt::runtime().definitions = definitions;
    rt::runtime().initialised = true;
    rt::loadStartWindow(kMainWindow);
    const Units units = loadedUnits();
    watchedProc = reinterpret_cast<ws::WindowProc>(
        ws::SetWindowLongA(units.handles.front(), ws::GWL_WNDPROC,
                           reinterpret_cast<ws::WindowLong>(&watchDestruction)));

    FuzzedDataProvider in(data, size);
    std::int64_t time = 0;
    while (in.remaining_bytes() > 0) {
        // Short steps keep an input quick at the 1 ms rate; Wait actions add up.
        time += in.ConsumeIntegralInRange(0, 63);
        schedule(time, in, units);
    }
    fake::endAt(time + 200);
    rt::runMessageLoop();
    checkTimers(units);
    const int exitCode = rt::endProgram();

    if (!fake::messageBoxes().empty()) fail("no fatal error");
    checkInjectedInput();
    const bool destroyed = !ws::IsWindow(units.handles.front());
    if (destroyed != fake::quitPosted().has_value()) fail("the loop ends when the window goes");
    if (destroyed && exitCode != 0) fail("a destroyed window ends the loop with exit code 0");
    freshProgram();
    return 0;
}
