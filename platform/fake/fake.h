// The window system for tests: a virtual clock, scripted cursor, keys and
// user actions, and a record of every injected event and registration.
//
// A test scripts what happens when (`at`), then runs the program or the
// message loop, which plays the script against the clock and returns once
// WM_QUIT is taken or the clock reaches `endAt`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// What RunMessageLoop returns when the clock reached endAt without WM_QUIT.
constexpr int kLoopEnded = 0x7E57;

struct ProcessExit {
    int code;
};

struct InputEvent {
    enum Kind { CursorMove, Button } kind;
    std::int64_t time;
    int x = 0, y = 0;    // CursorMove
    unsigned flags = 0;  // Button: mouse_event's arguments
    unsigned dx = 0, dy = 0, data = 0;
    std::uintptr_t extra = 0;
};

struct TimerCall {
    enum Kind { Set, Kill } kind;
    std::int64_t time;
    ws::Handle window;
    std::uintptr_t id;
    unsigned period;  // Set only
};

struct HotkeyCall {
    ws::Handle window;
    int id;
    unsigned modifiers, virtualKey;
    bool accepted;
    bool hostVisible;  // the host window was shown when it registered
};

struct MessageBoxCall {
    std::string text, caption;
    unsigned type;
};

struct Control {
    bool topLevel = false;
    ws::ControlKind kind = ws::ControlKind::Hidden;
    ws::Handle parent = 0;
    int id = 0;
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
    ws::Font font;
    std::string fontFace;
    ws::LabelStyle label;
    bool defaultButton = false, tabStop = false, visible = false, alive = true;
    std::vector<std::string> items;
    int selection = -1;
    int itemHeight = 18;
};

// Back to the state at process start: no windows, clock at 0, nothing
// scripted or recorded. For harnesses that run the program many times in one
// process; together with the runtime's and the services' own resets.
void reset();

// --- the clock and the script ------------------------------------------------
std::int64_t now();
void at(std::int64_t time, std::function<void()> action);
void endAt(std::int64_t time);
// A handler that takes time: the clock moves on while it runs.
void spend(std::int64_t milliseconds);

// --- the desktop -------------------------------------------------------------
void setDisplayAvailable(bool available);
void setScreenSize(int width, int height);
void setCursor(int x, int y);
// The next GetCursorPos calls return these, one each, before the real position.
void queueCursorReadings(std::vector<ws::Point> readings);
int cursorReadings();
// Another program holds this key combination.
void holdHotkeyElsewhere(unsigned modifiers, unsigned virtualKey);
void refuseProcedureReplacement(bool refuse);
void failAllocations(bool fail);
// While a message box is open, run the loop this long (to show what still runs).
void pumpWhileMessageBoxOpen(std::int64_t milliseconds);

// --- what a user does ----------------------------------------------------------
void clickButton(ws::Handle button);
void chooseComboItem(ws::Handle combo, int item);
void pressKey(unsigned virtualKey, unsigned modifiers = 0);
void pressHotkey(unsigned virtualKey, unsigned modifiers = 0);
void requestClose(ws::Handle window);
void deactivate();
void activate();

// --- what was done ---------------------------------------------------------------
const std::vector<InputEvent>& inputEvents();
const std::vector<TimerCall>& timerCalls();
const std::vector<HotkeyCall>& hotkeyCalls();
const std::vector<MessageBoxCall>& messageBoxes();
int invalidationsWithErase();
int invalidations(ws::Handle window);
std::optional<int> quitPosted();
// The size of every block taken from the heap, in order.
const std::vector<std::size_t>& allocations();
const Control* control(ws::Handle window);
ws::Handle focus();
bool timerRunning(ws::Handle window, std::uintptr_t id);

}  // namespace fake
