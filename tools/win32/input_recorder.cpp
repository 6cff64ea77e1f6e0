// A recorder of every mouse button event on the desktop, whichever window it
// goes to: a low-level mouse hook sees the events as they enter the input
// stream, so a test can count the clicks a program made on its own window.
#include "tools/win32/helper.h"

namespace helper {

namespace {

LRESULT CALLBACK onMouseEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        if (const wchar_t* name = buttonMessageName(static_cast<UINT>(wParam))) {
            const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
            emit(std::wstring(name) + L" " + std::to_wstring(event->time) + L" " +
                 std::to_wstring(event->pt.x) + L" " + std::to_wstring(event->pt.y));
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK recorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Runs until its hidden window is closed.
int runInputRecorder(const Arguments&) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = recorderProc;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.lpszClassName = L"ClickerInputRecorder";
    ::RegisterClassExW(&c);
    HWND window = ::CreateWindowExW(0, c.lpszClassName, L"clicker input recorder", WS_POPUP, 0, 0,
                                    1, 1, nullptr, nullptr, c.hInstance, nullptr);
    HHOOK hook = ::SetWindowsHookExW(WH_MOUSE_LL, onMouseEvent, c.hInstance, 0);
    if (window == nullptr || hook == nullptr) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        return 1;
    }
    emit(L"ready " + hex(reinterpret_cast<ULONG_PTR>(window)));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    ::UnhookWindowsHookEx(hook);
    emit(L"closed");
    return 0;
}

}  // namespace helper
