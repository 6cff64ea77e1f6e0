// The window classes of the program: the main window's, whose procedure is
// the default one, and the two classes of controls that we paint ourselves.
#include "packaging/resource_ids.h"
#include "platform/win32/win32.h"

namespace ws::win32 {

const wchar_t kMainClass[] = L"BrivoltClickerWindow";
const wchar_t kLabelClass[] = L"BrivoltClickerLabel";
const wchar_t kGroupBoxClass[] = L"BrivoltClickerGroupBox";

namespace {

HICON loadIcon(HINSTANCE instance, int size) {
    // Absent from programs built without the resources (test programs).
    return static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(CLICKER_ICON), IMAGE_ICON, size, size, 0));
}

bool registerClass(const wchar_t* name, WNDPROC proc, int extraBytes, HICON icon, HICON small) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.cbWndExtra = extraBytes;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hIcon = icon;
    c.hIconSm = small;
    c.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = name;
    return ::RegisterClassExW(&c) != 0;
}

}  // namespace

HICON programIcon(bool small) {
    static HICON big = loadIcon(::GetModuleHandleW(nullptr), 32);
    static HICON little = loadIcon(::GetModuleHandleW(nullptr), ::GetSystemMetrics(SM_CXSMICON));
    return small ? little : big;
}

bool registerClasses() {
    static bool registered = false;
    if (registered) return true;
    registered =
        registerClass(kMainClass, ::DefWindowProcW, 0, programIcon(false), programIcon(true)) &&
        registerClass(kLabelClass, drawnControlProc, sizeof(Look*), nullptr, nullptr) &&
        registerClass(kGroupBoxClass, drawnControlProc, sizeof(Look*), nullptr, nullptr);
    return registered;
}

Look* lookOf(HWND window) {
    wchar_t name[64];
    if (::GetClassNameW(window, name, 64) == 0) return nullptr;
    if (::lstrcmpW(name, kLabelClass) != 0 && ::lstrcmpW(name, kGroupBoxClass) != 0) return nullptr;
    return reinterpret_cast<Look*>(::GetWindowLongPtrW(window, 0));
}

}  // namespace ws::win32
