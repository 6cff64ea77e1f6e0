#include "platform/fake/fake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "platform/common/window_procs.h"

namespace fake {
namespace {

struct Posted {
    bool quit;
    ws::Handle window;
    unsigned message;
    ws::WParam wParam;
    ws::LParam lParam;
};

struct Timer {
    std::int64_t start;
    unsigned period;
    std::int64_t due;
    std::uint64_t order;
};

struct Action {
    std::int64_t time;
    std::uint64_t order;
    std::function<void()> run;
};

struct Hotkey {
    ws::Handle window;
    int id;
    unsigned modifiers, virtualKey;
};

struct State {
    std::int64_t clock = 0;
    std::optional<std::int64_t> end;
    std::vector<Action> script;
    std::uint64_t order = 0;

    bool display = true;
    int screenWidth = 1920, screenHeight = 1080;
    ws::Point cursor{0, 0};
    std::deque<ws::Point> readings;
    int readingCount = 0;
    std::set<std::pair<unsigned, unsigned>> heldElsewhere;
    bool refuseProcs = false;
    bool failAlloc = false;
    std::int64_t messageBoxPump = 0;

    std::map<ws::Handle, Control> controls;
    ws::Handle nextHandle = 0x100;
    ws::Handle focused = 0;
    ws::Handle active = 0;
    std::deque<Posted> queue;
    std::map<std::pair<ws::Handle, std::uintptr_t>, Timer> timers;
    std::vector<Hotkey> hotkeys;
    ws::KeyFilter keyFilter = nullptr;

    std::vector<InputEvent> input;
    std::vector<TimerCall> timerLog;
    std::vector<HotkeyCall> hotkeyLog;
    std::vector<MessageBoxCall> boxes;
    int erasing = 0;
    std::map<ws::Handle, int> invalidated;
    std::optional<int> quit;
    std::vector<std::size_t> allocations;
};

State& s() {
    static State state;
    return state;
}

bool alive(ws::Handle h) {
    auto it = s().controls.find(h);
    return it != s().controls.end() && it->second.alive;
}

Control* live(ws::Handle h) {
    return alive(h) ? &s().controls[h] : nullptr;
}

ws::LResult defaultProc(ws::Handle h, unsigned message, ws::WParam wParam, ws::LParam lParam) {
    Control* c = live(h);
    if (c == nullptr) return 0;
    if (message == ws::WM_CLOSE) {
        ws::DestroyWindow(h);
        return 0;
    }
    if (c->kind != ws::ControlKind::ComboBox || c->topLevel) return 0;
    switch (message) {
        case ws::CB_GETCURSEL:
            return c->selection;
        case ws::CB_SETCURSEL: {
            int item = static_cast<int>(wParam);
            c->selection = item >= 0 && item < static_cast<int>(c->items.size()) ? item : -1;
            return c->selection;
        }
        case ws::CB_GETITEMHEIGHT:
            return c->itemHeight;
        case ws::CB_SETITEMHEIGHT:
            if (wParam == 0) c->itemHeight = static_cast<int>(lParam);
            return 0;
        default:
            return 0;
    }
}

ws::Handle newWindow(Control c) {
    ws::Handle h = s().nextHandle++;
    s().controls[h] = std::move(c);
    ws::procs::attach(h, &defaultProc);
    return h;
}

void descendants(ws::Handle h, std::vector<ws::Handle>& out) {
    out.push_back(h);
    for (auto& [child, c] : s().controls)
        if (c.alive && c.parent == h && !c.topLevel) descendants(child, out);
}

void dispatch(const Posted& p) {
    if (alive(p.window)) ws::procs::send(p.window, p.message, p.wParam, p.lParam);
}

// The due timer that comes first, if any is due by `limit`.
std::optional<std::pair<ws::Handle, std::uintptr_t>> dueTimer(std::int64_t limit) {
    std::optional<std::pair<ws::Handle, std::uintptr_t>> best;
    const Timer* bestTimer = nullptr;
    for (auto& [key, t] : s().timers) {
        if (t.due > limit) continue;
        if (!bestTimer || t.due < bestTimer->due ||
            (t.due == bestTimer->due && t.order < bestTimer->order)) {
            best = key;
            bestTimer = &t;
        }
    }
    return best;
}

enum class Step { Continue, Quit, Idle };

// Takes one posted message, scripted action or timer tick due by `limit`.
Step step(std::int64_t limit, int* quitCode) {
    State& st = s();
    if (!st.queue.empty()) {
        Posted p = st.queue.front();
        st.queue.pop_front();
        if (p.quit) {
            *quitCode = static_cast<int>(p.wParam);
            return Step::Quit;
        }
        dispatch(p);
        return Step::Continue;
    }
    auto next =
        std::min_element(st.script.begin(), st.script.end(), [](const Action& a, const Action& b) {
            return a.time != b.time ? a.time < b.time : a.order < b.order;
        });
    std::int64_t actionTime = next != st.script.end() ? next->time : INT64_MAX;
    std::int64_t timerTime = INT64_MAX;
    for (auto& [key, t] : st.timers) timerTime = std::min(timerTime, t.due);
    std::int64_t when = std::min(actionTime, timerTime);
    if (when > limit) return Step::Idle;
    st.clock = std::max(st.clock, when);
    if (actionTime <= timerTime) {
        auto run = std::move(next->run);
        st.script.erase(next);
        run();
        return Step::Continue;
    }
    auto key = dueTimer(st.clock);
    Timer& t = st.timers[*key];
    // One tick however many periods have passed; the phase stays.
    std::int64_t periods = (st.clock - t.start) / t.period + 1;
    t.due = t.start + periods * t.period;
    ws::procs::send(key->first, ws::WM_TIMER, key->second, 0);
    return Step::Continue;
}

// Runs the loop until `limit`; the quit code if WM_QUIT was taken.
std::optional<int> pump(std::int64_t limit) {
    int code = 0;
    for (;;) {
        Step r = step(limit, &code);
        if (r == Step::Quit) return code;
        if (r == Step::Idle) break;
    }
    s().clock = std::max(s().clock, limit);
    return std::nullopt;
}

// Without an end set, a test loop stops after a virtual minute.
constexpr std::int64_t kDefaultEnd = 60000;

}  // namespace

void reset() {
    for (const auto& [handle, control] : s().controls) ws::procs::detach(handle);
    s() = State{};
}

std::int64_t now() {
    return s().clock;
}
void at(std::int64_t time, std::function<void()> action) {
    s().script.push_back({time, s().order++, std::move(action)});
}
void endAt(std::int64_t time) {
    s().end = time;
}
void spend(std::int64_t milliseconds) {
    s().clock += milliseconds;
}

void setDisplayAvailable(bool available) {
    s().display = available;
}
void setScreenSize(int width, int height) {
    s().screenWidth = width;
    s().screenHeight = height;
}
void setCursor(int x, int y) {
    s().cursor = {x, y};
}
void queueCursorReadings(std::vector<ws::Point> readings) {
    s().readings.insert(s().readings.end(), readings.begin(), readings.end());
}
int cursorReadings() {
    return s().readingCount;
}
void holdHotkeyElsewhere(unsigned modifiers, unsigned virtualKey) {
    s().heldElsewhere.insert({modifiers, virtualKey});
}
void refuseProcedureReplacement(bool refuse) {
    s().refuseProcs = refuse;
}
void failAllocations(bool fail) {
    s().failAlloc = fail;
}
void pumpWhileMessageBoxOpen(std::int64_t milliseconds) {
    s().messageBoxPump = milliseconds;
}

void clickButton(ws::Handle button) {
    Control* c = live(button);
    if (c == nullptr || c->kind != ws::ControlKind::Button) return;
    ws::WParam wParam =
        (static_cast<ws::WParam>(ws::BN_CLICKED) << 16) | (static_cast<ws::WParam>(c->id) & 0xFFFF);
    ws::SendMessageA(c->parent, ws::WM_COMMAND, wParam, button);
}

void chooseComboItem(ws::Handle combo, int item) {
    if (Control* c = live(combo)) c->selection = item;
}

void pressKey(unsigned virtualKey, unsigned modifiers) {
    ws::Handle target = s().focused != 0 ? s().focused : s().active;
    if (!alive(target)) return;
    if (s().keyFilter != nullptr && s().keyFilter(target, virtualKey, modifiers)) return;
    // What the controls themselves do with a key: Space clicks a button.
    if (virtualKey == ws::VK_SPACE && modifiers == 0) clickButton(target);
}

void pressHotkey(unsigned virtualKey, unsigned modifiers) {
    for (const Hotkey& k : s().hotkeys)
        if (k.virtualKey == virtualKey && k.modifiers == modifiers && alive(k.window)) {
            ws::LParam lParam = static_cast<ws::LParam>((virtualKey << 16) | modifiers);
            ws::PostMessageA(k.window, ws::WM_HOTKEY, static_cast<ws::WParam>(k.id), lParam);
            return;
        }
}

void requestClose(ws::Handle window) {
    ws::SendMessageA(window, ws::WM_CLOSE, 0, 0);
}

void deactivate() {
    ws::Handle was = s().active;
    s().active = 0;
    ws::SendMessageA(was, ws::WM_ACTIVATE, ws::WA_INACTIVE, 0);
    s().focused = 0;
}

void activate() {
    for (auto& [h, c] : s().controls)
        if (c.alive && c.topLevel && c.visible) {
            s().active = h;
            ws::SendMessageA(h, ws::WM_ACTIVATE, ws::WA_ACTIVE, 0);
            return;
        }
}

const std::vector<InputEvent>& inputEvents() {
    return s().input;
}
const std::vector<TimerCall>& timerCalls() {
    return s().timerLog;
}
const std::vector<HotkeyCall>& hotkeyCalls() {
    return s().hotkeyLog;
}
const std::vector<MessageBoxCall>& messageBoxes() {
    return s().boxes;
}
int invalidationsWithErase() {
    return s().erasing;
}
int invalidations(ws::Handle window) {
    return s().invalidated[window];
}
std::optional<int> quitPosted() {
    return s().quit;
}
const std::vector<std::size_t>& allocations() {
    return s().allocations;
}
const Control* control(ws::Handle window) {
    auto it = s().controls.find(window);
    return it == s().controls.end() ? nullptr : &it->second;
}
ws::Handle focus() {
    return s().focused;
}
bool timerRunning(ws::Handle window, std::uintptr_t id) {
    return s().timers.count({window, id}) != 0;
}

}  // namespace fake

namespace ws {

using fake::s;

bool Startup(int, char**) {
    return s().display;
}
void Shutdown() {}
void ExitProcess(int code) {
    throw fake::ProcessExit{code};
}
void* HeapAlloc(std::size_t size) {
    if (s().failAlloc) return nullptr;
    s().allocations.push_back(size);
    return std::malloc(size ? size : 1);
}
void HeapFree(void* block) {
    std::free(block);
}

Handle CreateTopLevelWindow(const TopLevelOptions& options) {
    if (!s().display) return 0;
    fake::Control c;
    c.topLevel = true;
    c.text = options.title;
    c.left = options.left, c.top = options.top, c.width = options.width, c.height = options.height;
    return fake::newWindow(c);
}

Handle CreateControl(const ControlOptions& options) {
    if (!s().display || !fake::alive(options.parent)) return 0;
    fake::Control c;
    c.kind = options.kind;
    c.parent = options.parent;
    c.id = options.id;
    c.left = options.left, c.top = options.top, c.width = options.width, c.height = options.height;
    c.text = options.text ? options.text : "";
    c.font = options.font;
    c.fontFace = options.font.face ? options.font.face : "";
    c.label = options.label;
    c.defaultButton = options.defaultButton;
    c.tabStop = options.tabStop;
    return fake::newWindow(c);
}

void AddComboItem(Handle combo, const char* text) {
    if (fake::Control* c = fake::live(combo)) c->items.push_back(text ? text : "");
}

bool DestroyWindow(Handle window) {
    if (!fake::alive(window)) return false;
    std::vector<Handle> doomed;
    fake::descendants(window, doomed);
    for (Handle h : doomed) procs::send(h, WM_DESTROY, 0, 0);
    for (Handle h : doomed) {
        s().controls[h].alive = false;
        s().controls[h].visible = false;
        for (auto it = s().timers.begin(); it != s().timers.end();)
            it = it->first.first == h ? s().timers.erase(it) : std::next(it);
        std::erase_if(s().hotkeys, [h](const fake::Hotkey& k) { return k.window == h; });
        procs::detach(h);
        if (s().focused == h) s().focused = 0;
        if (s().active == h) s().active = 0;
    }
    return true;
}

bool IsWindow(Handle window) {
    return fake::alive(window);
}

bool ShowWindow(Handle window, int command) {
    fake::Control* c = fake::live(window);
    if (c == nullptr) return false;
    bool was = c->visible;
    c->visible = command != SW_HIDE;
    if (c->topLevel && command == SW_SHOWNORMAL && s().active != window) {
        s().active = window;
        SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    return was;
}

Handle GetFocus() {
    return s().focused;
}
void SetFocus(Handle window) {
    if (fake::alive(window)) s().focused = window;
}

void GetScreenSize(int* width, int* height) {
    *width = s().screenWidth;
    *height = s().screenHeight;
}

bool SetWindowTextA(Handle window, const char* text) {
    fake::Control* c = fake::live(window);
    if (c == nullptr) return false;
    c->text = text ? text : "";
    return true;
}

bool InvalidateRect(Handle window, const void*, bool erase) {
    if (!fake::alive(window)) return false;
    s().invalidated[window]++;
    if (erase) s().erasing++;
    return true;
}

void SetLabelStyle(Handle label, const LabelStyle& style) {
    if (fake::Control* c = fake::live(label)) c->label = style;
}

WindowLong SetWindowLongA(Handle window, int index, WindowLong value) {
    if (s().refuseProcs) return 0;
    return procs::setWindowLong(window, index, value);
}

WindowLong GetWindowLongA(Handle window, int index) {
    return procs::getWindowLong(window, index);
}

LResult CallWindowProcA(WindowProc proc, Handle window, unsigned message, WParam wParam,
                        LParam lParam) {
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

LResult SendMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return procs::send(window, message, wParam, lParam);
}

bool PostMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    if (!fake::alive(window)) return false;
    s().queue.push_back({false, window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    s().quit = exitCode;
    s().queue.push_back({true, 0, 0, static_cast<WParam>(exitCode), 0});
}

int RunMessageLoop(KeyFilter keyFilter) {
    s().keyFilter = keyFilter;
    std::optional<int> code = fake::pump(s().end.value_or(fake::kDefaultEnd));
    return code.value_or(fake::kLoopEnded);
}

uintptr_t SetTimer(Handle window, uintptr_t id, unsigned milliseconds, void*) {
    s().timerLog.push_back({fake::TimerCall::Set, s().clock, window, id, milliseconds});
    if (!fake::alive(window)) return 0;
    unsigned period = std::max(milliseconds, 1u);
    s().timers[{window, id}] = {s().clock, period, s().clock + period, s().order++};
    return id;
}

bool KillTimer(Handle window, uintptr_t id) {
    s().timerLog.push_back({fake::TimerCall::Kill, s().clock, window, id, 0});
    return s().timers.erase({window, id}) != 0;
}

int RegisterHotKey(Handle window, int id, unsigned modifiers, unsigned virtualKey) {
    bool taken = s().heldElsewhere.count({modifiers, virtualKey}) != 0;
    for (const fake::Hotkey& k : s().hotkeys)
        taken = taken || (k.modifiers == modifiers && k.virtualKey == virtualKey);
    bool accepted = !taken && fake::alive(window);
    bool hostVisible = fake::alive(window) && s().controls[window].visible;
    s().hotkeyLog.push_back({window, id, modifiers, virtualKey, accepted, hostVisible});
    if (accepted) s().hotkeys.push_back({window, id, modifiers, virtualKey});
    return accepted ? 1 : 0;
}

int GetCursorPos(Point* point) {
    s().readingCount++;
    if (!s().readings.empty()) {
        *point = s().readings.front();
        s().readings.pop_front();
    } else {
        *point = s().cursor;
    }
    return 1;
}

int SetCursorPos(int x, int y) {
    s().cursor = {x, y};
    fake::InputEvent e{fake::InputEvent::CursorMove, s().clock};
    e.x = x, e.y = y;
    s().input.push_back(e);
    return 1;
}

void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned data, uintptr_t extraInfo) {
    fake::InputEvent e{fake::InputEvent::Button, s().clock};
    e.flags = flags, e.dx = dx, e.dy = dy, e.data = data, e.extra = extraInfo;
    s().input.push_back(e);
}

int MessageBoxA(Handle, const char* text, const char* caption, unsigned type) {
    s().boxes.push_back({text ? text : "", caption ? caption : "", type});
    if (s().messageBoxPump > 0) {
        std::int64_t until = s().clock + s().messageBoxPump;
        s().messageBoxPump = 0;
        // A modal loop that takes WM_QUIT leaves it for the outer loop.
        if (std::optional<int> quit = fake::pump(until))
            s().queue.push_front({true, 0, 0, static_cast<WParam>(*quit), 0});
    }
    return 1;  // IDOK
}

int wsprintfA(char* out, const char* format, std::int32_t value) {
    return std::sprintf(out, format, value);
}

}  // namespace ws
