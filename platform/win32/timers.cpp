// Window timers: one periodic waitable timer per (window, id), waited on by
// the message loop beside the queue. SetTimer's timers tick on the system
// clock and raise every interval under 10 ms to 10 ms, so 1 ms would click a
// hundred times a second at most; a high-resolution waitable timer ticks on
// time (Windows 10 1803 and later; before that, a normal one with the system
// clock at 1 ms for as long as a timer runs).
//
// The rules stay those of WM_TIMER. The timers reset themselves when waited
// on, so periods missed while a tick was waiting become one tick; the period
// counts from the SetTimer that started the timer, so the phase is kept; a
// tick goes out only when the queue is empty, and is held while a click this
// program injected on its own windows has not come back to it, so that the
// click's consequences (a button that kills the timer, one that posts its
// window's destruction) are in place before the next tick can click again.
//
// Modal loops (a menu, DefWindowProc's move/size loop, a message box) take
// and dispatch messages without coming back to our loop, so nothing there
// waits on the waitable timers. A native timer does reach them: it is armed
// whenever our loop hands a message or a tick to a procedure, within which
// such a loop can start, and killed when it comes back to our own loop. In
// those loops the ticks are as fine as the native timer's: 10 ms at best,
// and the system clock's tick (often 15.6 ms) on Windows.
#include <utility>
#include <vector>

#include "platform/win32/win32.h"

#include <mmsystem.h>

// Not in every SDK's headers; Windows before 10 1803 refuses the flag.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ws::win32 {
namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    HANDLE handle;
    bool coarse;       // a normal waitable timer, on a 1 ms system clock
    bool due = false;  // signalled, the signal already taken by a wait
};

// One slot of the wait goes to the message queue.
constexpr std::size_t kMaxTimers = MAXIMUM_WAIT_OBJECTS - 1;

std::vector<Timer>& timers() {
    static std::vector<Timer> all;
    return all;
}
std::size_t nextToCheck = 0;  // taking turns, so that a 1 ms timer starves no other
UINT_PTR modalPump = 0;       // the native timer's id while it is armed

HANDLE createTimer(bool* coarse) {
    HANDLE made = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           TIMER_ALL_ACCESS);
    *coarse = made == nullptr;
    if (made != nullptr) return made;
    made = ::CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (made != nullptr) ::timeBeginPeriod(1);
    return made;
}

void release(const Timer& timer) {
    ::CloseHandle(timer.handle);
    if (timer.coarse) ::timeEndPeriod(1);
}

bool arm(HANDLE timer, unsigned milliseconds) {
    // 0 would be a one-shot timer; the shortest period is one millisecond.
    const LONG period = milliseconds == 0 ? 1 : static_cast<LONG>(milliseconds);
    LARGE_INTEGER first;
    first.QuadPart = -10000LL * period;  // relative, in 100 ns units
    return ::SetWaitableTimer(timer, &first, period, nullptr, nullptr, FALSE) != FALSE;
}

Timer* findTimer(HWND window, UINT_PTR id) {
    for (Timer& t : timers())
        if (t.window == window && t.id == id) return &t;
    return nullptr;
}

// A window's timers die with it; windows destroyed behind our back (by the
// system, with a parent) are found here.
void releaseTimersOfDeadWindows() {
    auto& all = timers();
    for (auto it = all.begin(); it != all.end();) {
        if (::IsWindow(it->window)) {
            ++it;
            continue;
        }
        release(*it);
        it = all.erase(it);
    }
}

// Takes the timer's signal if it has one; a tick is owed then.
bool takeDue(Timer& t) {
    if (!t.due && ::WaitForSingleObject(t.handle, 0) != WAIT_OBJECT_0) return false;
    t.due = false;
    return true;
}

// The handler may start and kill timers: nothing of the timer is used after.
void sendTick(HWND window, UINT_PTR id) {
    if (!::IsWindow(window)) {
        releaseTimersOfDeadWindows();
        return;
    }
    armModalTicks();  // the handler may open a message box
    ::SendMessageW(window, WM_TIMER, id, 0);
}

// A message of any kind but a timer's waits in the queue. A modal loop takes
// WM_TIMER last, as ours takes its ticks, so this holds the ticks back only
// behind what the tick before them caused (a repaint, a click's input).
bool messagesWaiting() {
    return HIWORD(::GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) != 0;
}

// The native timer's tick in a loop not ours: one WM_TIMER for each due
// timer, in the order of the timers, every rule of our own loop kept.
void CALLBACK onModalPump(HWND, UINT, UINT_PTR, DWORD) {
    std::vector<std::pair<HWND, UINT_PTR>> round;
    for (const Timer& t : timers()) round.emplace_back(t.window, t.id);
    for (const auto& [window, id] : round) {
        if (injectedClicksPending() || messagesWaiting()) return;
        Timer* t = findTimer(window, id);
        if (t != nullptr && takeDue(*t)) sendTick(window, id);
    }
}

}  // namespace

void armModalTicks() {
    if (modalPump != 0 || timers().empty()) return;
    modalPump = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, onModalPump);
}

bool takeModalPump(const MSG& message) {
    if (modalPump == 0 || message.message != WM_TIMER || message.hwnd != nullptr ||
        message.wParam != modalPump)
        return false;
    ::KillTimer(nullptr, modalPump);
    modalPump = 0;
    return true;
}

bool deliverDueTick() {
    if (injectedClicksPending()) return false;
    auto& all = timers();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const std::size_t i = (nextToCheck + k) % all.size();
        Timer& t = all[i];
        if (!takeDue(t)) continue;
        nextToCheck = i + 1;
        sendTick(t.window, t.id);
        return true;
    }
    return false;
}

void waitForMessageOrTick() {
    HANDLE handles[kMaxTimers];
    DWORD count = 0;
    DWORD timeout = INFINITE;
    if (injectedClicksPending()) {
        // A signalled timer would end every wait at once: only the queue counts.
        timeout = releaseWaitLeft();
    } else {
        for (const Timer& t : timers()) handles[count++] = t.handle;
    }
    const DWORD woken =
        ::MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // The wait has taken that timer's signal: the tick is still owed.
    if (woken >= WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count)
        timers()[woken - WAIT_OBJECT_0].due = true;
}

void timersAfterDestroy() {
    releaseTimersOfDeadWindows();
}

void killAllTimers() {
    for (const Timer& t : timers()) release(t);
    timers().clear();
    if (modalPump != 0) ::KillTimer(nullptr, modalPump);
    modalPump = 0;
}

}  // namespace ws::win32

namespace ws {

std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, void* callback) {
    using namespace win32;
    // Timer procedures are not supported: ticks come as WM_TIMER only, to
    // windows of this thread.
    HWND w = reinterpret_cast<HWND>(window);
    if (callback != nullptr || ::GetWindowThreadProcessId(w, nullptr) != ::GetCurrentThreadId())
        return 0;
    if (Timer* existing = findTimer(w, id)) {
        // A new start, a new phase: no tick of the old one is owed any more.
        ::CancelWaitableTimer(existing->handle);
        ::WaitForSingleObject(existing->handle, 0);
        existing->due = false;
        if (!arm(existing->handle, milliseconds)) return 0;
        armModalTicks();
        return id;
    }
    if (timers().size() >= kMaxTimers) return 0;
    bool coarse = false;
    HANDLE made = createTimer(&coarse);
    if (made == nullptr) return 0;
    Timer timer{w, id, made, coarse};
    if (!arm(made, milliseconds)) {
        release(timer);
        return 0;
    }
    timers().push_back(timer);
    // Started from inside a modal loop (a hotkey while the menu is open), it
    // ticks there too.
    armModalTicks();
    return id;
}

bool KillTimer(Handle window, std::uintptr_t id) {
    using namespace win32;
    auto& all = timers();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->window != reinterpret_cast<HWND>(window) || it->id != id) continue;
        release(*it);
        all.erase(it);
        return true;
    }
    return false;
}

}  // namespace ws
