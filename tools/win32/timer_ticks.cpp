// The yardsticks of the Windows timer benchmark: how plain SetTimer ticks on
// this machine, and how a high-resolution waitable timer does in a program
// that does nothing else, as the times of their ticks.
#include "tools/win32/helper.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace helper {

namespace {

bool setTimerTicks(unsigned period, unsigned long count, std::vector<DWORD>* ticks) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr || ::SetTimer(window, 1, period, nullptr) == 0) return false;
    MSG message;
    while (ticks->size() < count && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            ticks->push_back(message.time);
        else
            ::DispatchMessageW(&message);
    }
    ::DestroyWindow(window);
    return true;
}

bool waitableTimerTicks(unsigned period, unsigned long count, std::vector<DWORD>* ticks) {
    HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
    LARGE_INTEGER first;
    first.QuadPart = -10000LL * period;
    if (timer == nullptr ||
        !::SetWaitableTimer(timer, &first, static_cast<LONG>(period), nullptr, nullptr, FALSE))
        return false;
    while (ticks->size() < count) {
        if (::MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0)
            ticks->push_back(::GetTickCount());
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    ::CloseHandle(timer);
    return true;
}

}  // namespace

int reportTimerTicks(const Arguments& args) {
    if (args.size() != 3 || (args[0] != L"settimer" && args[0] != L"waitable")) {
        emit(L"usage: timer-ticks settimer|waitable MILLISECONDS COUNT");
        return 2;
    }
    const unsigned period = static_cast<unsigned>(std::stoul(args[1]));
    const unsigned long count = std::stoul(args[2]);
    std::vector<DWORD> ticks;
    bool ran = args[0] == L"settimer" ? setTimerTicks(period, count, &ticks)
                                      : waitableTimerTicks(period, count, &ticks);
    if (!ran) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        return 1;
    }
    // Written at the end, so that writing costs the timer nothing.
    std::wstring lines;
    for (DWORD t : ticks) lines += L"tick " + std::to_wstring(t) + L"\n";
    lines.pop_back();
    emit(lines);
    return 0;
}

}  // namespace helper
