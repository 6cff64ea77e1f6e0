// A window that logs every mouse button message it gets, with the message's
// time and screen position. It never takes the activation, so the keys the
// tests type still reach the program under test; "activatable" makes it an
// ordinary window that another program can lose the activation to.
#include <windowsx.h>

#include "tools/win32/helper.h"

namespace helper {

const wchar_t* buttonMessageName(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
            return L"WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return L"WM_LBUTTONUP";
        case WM_LBUTTONDBLCLK:
            return L"WM_LBUTTONDBLCLK";
        case WM_RBUTTONDOWN:
            return L"WM_RBUTTONDOWN";
        case WM_RBUTTONUP:
            return L"WM_RBUTTONUP";
        case WM_RBUTTONDBLCLK:
            return L"WM_RBUTTONDBLCLK";
        case WM_MBUTTONDOWN:
            return L"WM_MBUTTONDOWN";
        case WM_MBUTTONUP:
            return L"WM_MBUTTONUP";
        case WM_MBUTTONDBLCLK:
            return L"WM_MBUTTONDBLCLK";
        default:
            return nullptr;
    }
}

namespace {

const wchar_t kTargetTitle[] = L"clicker click target";

bool activatable = false;

LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const wchar_t* name = buttonMessageName(message)) {
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(window, &at);
        emit(std::wstring(name) + L" " + std::to_wstring(::GetMessageTime()) + L" " +
             std::to_wstring(at.x) + L" " + std::to_wstring(at.y));
        return 0;
    }
    switch (message) {
        case WM_MOUSEACTIVATE:
            return activatable ? MA_ACTIVATE : MA_NOACTIVATE;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int runClickTarget(const Arguments& rect) {
    if (rect.size() != 4 && !(rect.size() == 5 && rect[4] == L"activatable")) {
        emit(L"usage: target LEFT TOP WIDTH HEIGHT [activatable]");
        return 2;
    }
    activatable = rect.size() == 5;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = targetProc;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    c.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    c.lpszClassName = L"ClickerClickTarget";
    ::RegisterClassExW(&c);
    HWND window = ::CreateWindowExW(
        activatable ? 0 : (WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW), c.lpszClassName,
        kTargetTitle, WS_POPUP | WS_BORDER, std::stoi(rect[0]), std::stoi(rect[1]),
        std::stoi(rect[2]), std::stoi(rect[3]), nullptr, nullptr, c.hInstance, nullptr);
    if (window == nullptr) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        return 1;
    }
    ::ShowWindow(window, activatable ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    ::UpdateWindow(window);
    emit(L"ready " + hex(reinterpret_cast<ULONG_PTR>(window)) + L" double-click-time " +
         std::to_wstring(::GetDoubleClickTime()));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    emit(L"closed");
    return 0;
}

}  // namespace helper
