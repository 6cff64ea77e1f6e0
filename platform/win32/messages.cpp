// Window procedures, messages and the message loop. Procedures are replaced
// and called with the W functions so that every window stays Unicode.
#include "platform/win32/win32.h"

namespace ws {

namespace {
HWND hwnd(Handle h) {
    return reinterpret_cast<HWND>(h);
}

unsigned heldModifiers() {
    unsigned held = 0;
    if (::GetKeyState(VK_CONTROL) < 0) held |= MOD_CONTROL;
    if (::GetKeyState(VK_SHIFT) < 0) held |= MOD_SHIFT;
    if (::GetKeyState(VK_MENU) < 0) held |= MOD_ALT;
    return held;
}
// Alt+F4 closes the top-level window whichever control has the focus. Wine's
// combo box keeps the key to itself instead of passing it on as Windows does,
// so it is taken to the top-level window here, as its window menu's Close.
bool closeFromChild(const MSG& message) {
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (root == nullptr || root == message.hwnd || (message.lParam & (1 << 29)) == 0) return false;
    ::SendMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool isButtonRelease(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_NCLBUTTONUP ||
           message == WM_NCRBUTTONUP;
}

// Esc and Enter close an open drop-down list, the one keeping the item it had
// and the other taking the item under the list's cursor: they are the list's
// keys then, not the window's.
bool forOpenList(const MSG& message) {
    if (message.wParam != VK_ESCAPE && message.wParam != VK_RETURN) return false;
    wchar_t name[16];
    return ::GetClassNameW(message.hwnd, name, 16) > 0 && ::lstrcmpiW(name, L"ComboBox") == 0 &&
           ::SendMessageW(message.hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void onMessage(const MSG& message, KeyFilter keyFilter) {
    bool keyPress = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (keyPress && message.hwnd != nullptr && keyFilter != nullptr && !forOpenList(message) &&
        keyFilter(reinterpret_cast<Handle>(message.hwnd), static_cast<unsigned>(message.wParam),
                  heldModifiers()))
        return;
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && closeFromChild(message))
        return;
    win32::armModalTicks();  // the procedure may start a modal loop
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    // After the release's consequences: a button has sent its click by now.
    if (isButtonRelease(message.message)) win32::onButtonReleaseTaken();
}

// Modal loops take the releases of injected clicks themselves; they show each
// message they take to the message filters (menus, dialog and message boxes,
// the move/size loop), which our own loop never calls.
LRESULT CALLBACK onModalLoopMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && isButtonRelease(reinterpret_cast<const MSG*>(lParam)->message))
        win32::onButtonReleaseTaken();
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The index is GWLP_WNDPROC's value on 64-bit Windows; a WindowProc has the
// calling shape of a WNDPROC there, so procedures pass straight through.
WindowLong SetWindowLongA(Handle window, int index, WindowLong value) {
    return ::SetWindowLongPtrW(hwnd(window), index, value);
}

WindowLong GetWindowLongA(Handle window, int index) {
    return ::GetWindowLongPtrW(hwnd(window), index);
}

LResult CallWindowProcA(WindowProc proc, Handle window, unsigned message, WParam wParam,
                        LParam lParam) {
    // Through the integer that SetWindowLongA returned it as.
    auto native = reinterpret_cast<WNDPROC>(reinterpret_cast<LONG_PTR>(proc));
    return ::CallWindowProcW(native, hwnd(window), message, wParam, lParam);
}

LResult SendMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return ::SendMessageW(hwnd(window), message, wParam, lParam);
}

bool PostMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return ::PostMessageW(hwnd(window), message, wParam, lParam) != FALSE;
}

void PostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

int RunMessageLoop(KeyFilter keyFilter) {
    HHOOK filter =
        ::SetWindowsHookExW(WH_MSGFILTER, onModalLoopMessage, nullptr, ::GetCurrentThreadId());
    // Ticks only once the queue is empty, as WM_TIMER comes.
    MSG message;
    for (;;) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (filter != nullptr) ::UnhookWindowsHookEx(filter);
                return static_cast<int>(message.wParam);
            }
            // Back in our loop, which waits on the timers itself.
            if (win32::takeModalPump(message)) continue;
            onMessage(message, keyFilter);
        }
        if (!win32::deliverDueTick()) win32::waitForMessageOrTick();
    }
}

}  // namespace ws
