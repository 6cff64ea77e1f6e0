// Close requests as a user makes them, and moving the activation.
#include "tools/win32/helper.h"

namespace helper {

int activate(const Arguments& args) {
    HWND window = args.empty() ? nullptr : findWindow(args[0]);
    if (window == nullptr) {
        emit(L"none");
        return 1;
    }
    bool done = ::SetForegroundWindow(window) != FALSE;
    emit(done ? L"activated" : L"refused");
    return done ? 0 : 1;
}

// The message a window manager's close request becomes; posted, so that the
// helper does not wait for the window to handle it.
int requestClose(const Arguments& args) {
    std::vector<HWND> windows = args.empty() ? std::vector<HWND>{} : findWindows(args[0]);
    for (HWND window : windows) ::PostMessageW(window, WM_CLOSE, 0, 0);
    emit(L"closed " + std::to_wstring(windows.size()));
    return windows.empty() ? 1 : 0;
}

// A real click on the title bar's close box, found by asking the window
// which part of its frame lies under each point of its caption.
int clickCloseBox(const Arguments& args) {
    HWND window = args.empty() ? nullptr : findWindow(args[0]);
    if (window == nullptr) {
        emit(L"none");
        return 1;
    }
    RECT outer{};
    ::GetWindowRect(window, &outer);
    for (int y = outer.top; y < outer.top + 40 && y < outer.bottom; ++y) {
        for (int x = outer.right - 1; x > outer.right - 60 && x > outer.left; --x) {
            DWORD_PTR hit = 0;
            ::SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000,
                                  &hit);
            if (hit != HTCLOSE) continue;
            // The middle of the box, not its edge.
            int x0 = x;
            while (x0 > outer.left) {
                ::SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x0 - 1, y),
                                      SMTO_ABORTIFHUNG, 2000, &hit);
                if (hit != HTCLOSE) break;
                --x0;
            }
            int cx = (x0 + x) / 2, cy = y + 4;
            ::SetCursorPos(cx, cy);
            INPUT clicks[2] = {};
            clicks[0].type = clicks[1].type = INPUT_MOUSE;
            clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
            ::SendInput(2, clicks, sizeof(INPUT));
            emit(L"clicked " + std::to_wstring(cx) + L" " + std::to_wstring(cy));
            return 0;
        }
    }
    emit(L"no close box");
    return 1;
}

}  // namespace helper
