// The main window and its controls as native windows, all of them Unicode.
#include "platform/win32/win32.h"

namespace ws {

using win32::widen;

namespace {

HWND hwnd(Handle h) {
    return reinterpret_cast<HWND>(h);
}
Handle handle(HWND h) {
    return reinterpret_cast<Handle>(h);
}

struct Native {
    const wchar_t* className;
    DWORD style;
};

Native nativeFor(const ControlOptions& wanted) {
    DWORD tab = wanted.tabStop ? WS_TABSTOP : 0;
    switch (wanted.kind) {
        case ControlKind::GroupBox:
            return {win32::kGroupBoxClass, WS_CLIPCHILDREN};
        case ControlKind::Label:
            return {win32::kLabelClass, 0};
        case ControlKind::Button:
            return {L"BUTTON", tab | static_cast<DWORD>(wanted.defaultButton ? BS_DEFPUSHBUTTON
                                                                             : BS_PUSHBUTTON)};
        case ControlKind::ComboBox:
            return {L"COMBOBOX", tab | WS_VSCROLL | CBS_DROPDOWNLIST};
        case ControlKind::Hidden:
        default:
            return {L"STATIC", 0};
    }
}

}  // namespace

Handle CreateTopLevelWindow(const TopLevelOptions& wanted) {
    if (!win32::registerClasses()) return 0;
    // A fixed frame with a title bar and the window menu, whose only
    // title-bar button is the close box.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    HWND made = ::CreateWindowExW(0, win32::kMainClass, widen(wanted.title).c_str(), style,
                                  wanted.left, wanted.top, wanted.width, wanted.height, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (made == nullptr) return 0;
    ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(win32::fontFor(Font{})), FALSE);
    // Set on the window too, not only its class, so that others can ask for them.
    ::SendMessageW(made, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win32::programIcon(false)));
    ::SendMessageW(made, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(win32::programIcon(true)));
    return handle(made);
}

Handle CreateControl(const ControlOptions& wanted) {
    if (!win32::registerClasses()) return 0;
    Native native = nativeFor(wanted);
    HFONT font = win32::fontFor(wanted.font);
    win32::Look* look = nullptr;
    if (wanted.kind == ControlKind::Label || wanted.kind == ControlKind::GroupBox)
        look = new win32::Look{wanted.kind == ControlKind::Label ? win32::DrawnKind::Label
                                                                 : win32::DrawnKind::GroupBox,
                               wanted.label, font};
    HWND made = ::CreateWindowExW(0, native.className, widen(wanted.text).c_str(),
                                  WS_CHILD | WS_CLIPSIBLINGS | native.style, wanted.left,
                                  wanted.top, wanted.width, wanted.height, hwnd(wanted.parent),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(wanted.id)),
                                  ::GetModuleHandleW(nullptr), look);
    if (made == nullptr) {
        win32::disownLook(look);
        return 0;
    }
    ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return handle(made);
}

void AddComboItem(Handle combo, const char* text) {
    win32::WideText item = widen(text);
    ::SendMessageW(hwnd(combo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

bool DestroyWindow(Handle window) {
    bool destroyed = ::DestroyWindow(hwnd(window)) != FALSE;
    win32::timersAfterDestroy();  // the window's and its children's
    return destroyed;
}

bool IsWindow(Handle window) {
    return window != 0 && ::IsWindow(hwnd(window)) != FALSE;
}

bool ShowWindow(Handle window, int command) {
    return ::ShowWindow(hwnd(window), command) != FALSE;
}

Handle GetFocus() {
    return handle(::GetFocus());
}

void SetFocus(Handle window) {
    ::SetFocus(hwnd(window));
}

void GetScreenSize(int* width, int* height) {
    *width = ::GetSystemMetrics(SM_CXSCREEN);
    *height = ::GetSystemMetrics(SM_CYSCREEN);
}

bool SetWindowTextA(Handle window, const char* text) {
    return ::SetWindowTextW(hwnd(window), widen(text).c_str()) != FALSE;
}

bool InvalidateRect(Handle window, const void* rect, bool erase) {
    return ::InvalidateRect(hwnd(window), static_cast<const RECT*>(rect), erase ? TRUE : FALSE) !=
           FALSE;
}

void SetLabelStyle(Handle label, const LabelStyle& style) {
    win32::Look* look = win32::lookOf(hwnd(label));
    if (look == nullptr) return;
    look->style = style;
    ::InvalidateRect(hwnd(label), nullptr, FALSE);
}

}  // namespace ws
