// Finding windows of other processes and reporting what they look like.
#include "tools/win32/helper.h"

namespace helper {

namespace {

std::wstring fromUtf8Hex(const std::wstring& digits) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    int size =
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                          size);
    return text;
}

bool isHandle(const std::wstring& selector, HWND* window) {
    std::wstring digits = selector;
    if (digits.rfind(L"hwnd:", 0) == 0) digits = digits.substr(5);
    if (digits.rfind(L"0x", 0) != 0) return false;
    *window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::stoull(digits, nullptr, 16)));
    return true;
}

std::wstring titleOf(const std::wstring& selector) {
    if (selector.rfind(L"hex:", 0) == 0) return fromUtf8Hex(selector.substr(4));
    return selector;
}

std::wstring textOf(HWND window) {
    // WM_GETTEXT crosses processes; GetWindowText would not ask a control.
    wchar_t text[1024] = {};
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// A combo box's list, "|" between the items.
std::wstring itemsOf(HWND combo) {
    DWORD_PTR count = 0;
    ::SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    std::wstring items;
    for (DWORD_PTR i = 0; i < count && i < 64; ++i) {
        wchar_t item[256] = {};
        ::SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item),
                              SMTO_ABORTIFHUNG, 2000, nullptr);
        items += (i == 0 ? L"" : L"|") + std::wstring(item);
    }
    DWORD_PTR selected = 0, dropped = 0;
    ::SendMessageTimeoutW(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
    ::SendMessageTimeoutW(combo, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &dropped);
    return L" selected " + std::to_wstring(static_cast<int>(selected)) + L" dropped " +
           std::to_wstring(dropped != 0 ? 1 : 0) + L" items " + items;
}

std::wstring rectText(const RECT& r) {
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom);
}

// Text lines carry control characters escaped, so each value stays on its line.
std::wstring escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\\')
            out += L"\\\\";
        else
            out += c;
    }
    return out;
}

HWND requireWindow(const Arguments& args) {
    if (args.empty()) {
        emit(L"missing window");
        return nullptr;
    }
    HWND window = findWindow(args[0]);
    if (window == nullptr) emit(L"none");
    return window;
}

}  // namespace

std::vector<HWND> findWindows(const std::wstring& selector) {
    HWND byHandle = nullptr;
    if (isHandle(selector, &byHandle))
        return ::IsWindow(byHandle) ? std::vector<HWND>{byHandle} : std::vector<HWND>{};
    struct Search {
        std::wstring title;
        std::vector<HWND> found;
    } search{titleOf(selector), {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t title[512] = {};
            ::GetWindowTextW(window, title, 512);
            if (s->title == title) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findWindow(const std::wstring& selector) {
    std::vector<HWND> found = findWindows(selector);
    return found.empty() ? nullptr : found.front();
}

int describeWindow(const Arguments& args) {
    std::vector<HWND> all = args.empty() ? std::vector<HWND>{} : findWindows(args[0]);
    HWND window = requireWindow(args);
    if (window == nullptr) return 1;
    RECT outer{}, client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    emit(L"handle " + hex(reinterpret_cast<ULONG_PTR>(window)));
    emit(L"count " + std::to_wstring(all.size()));
    std::wstring handles;
    for (HWND each : all) handles += L" " + hex(reinterpret_cast<ULONG_PTR>(each));
    emit(L"all" + handles);
    emit(L"process " + std::to_wstring(process));
    emit(L"title " + escaped(textOf(window)));
    emit(L"rect " + rectText(outer));
    emit(L"client " + rectText(client));
    POINT origin{};
    ::ClientToScreen(window, &origin);
    emit(L"client-origin " + std::to_wstring(origin.x) + L" " + std::to_wstring(origin.y));
    emit(L"style " + hex(static_cast<unsigned long long>(style)));
    emit(L"exstyle " + hex(static_cast<unsigned long long>(exStyle)));
    emit(L"visible " + std::to_wstring(::IsWindowVisible(window) ? 1 : 0));
    emit(L"unicode " + std::to_wstring(::IsWindowUnicode(window) ? 1 : 0));
    emit(L"foreground " + std::to_wstring(::GetForegroundWindow() == window ? 1 : 0));
    emit(L"screen " + std::to_wstring(::GetSystemMetrics(SM_CXSCREEN)) + L" " +
         std::to_wstring(::GetSystemMetrics(SM_CYSCREEN)));
    return 0;
}

int listChildren(const Arguments& args) {
    HWND window = requireWindow(args);
    if (window == nullptr) return 1;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM) -> BOOL {
            RECT r{};
            ::GetWindowRect(child, &r);
            emit(L"child " + hex(reinterpret_cast<ULONG_PTR>(child)) + L" parent " +
                 hex(reinterpret_cast<ULONG_PTR>(::GetParent(child))) + L" id " +
                 std::to_wstring(::GetDlgCtrlID(child)) + L" class " + classOf(child) +
                 L" visible " + std::to_wstring(::IsWindowVisible(child) ? 1 : 0) + L" unicode " +
                 std::to_wstring(::IsWindowUnicode(child) ? 1 : 0) + L" style " +
                 hex(static_cast<unsigned long long>(::GetWindowLongPtrW(child, GWL_STYLE))) +
                 L" rect " + rectText(r) +
                 (classOf(child) == L"ComboBox" ? itemsOf(child) : std::wstring()) + L" text " +
                 escaped(textOf(child)));
            return TRUE;
        },
        0);
    emit(L"end");
    return 0;
}

int waitForWindow(const Arguments& args, bool appear) {
    if (args.size() != 2) {
        emit(L"usage: wait|wait-gone WINDOW MILLISECONDS");
        return 2;
    }
    ULONGLONG deadline = ::GetTickCount64() + std::stoul(args[1]);
    for (;;) {
        HWND window = findWindow(args[0]);
        bool visible = window != nullptr && ::IsWindowVisible(window);
        if (appear && visible) {
            emit(L"found " + hex(reinterpret_cast<ULONG_PTR>(window)));
            return 0;
        }
        if (!appear && window == nullptr) {
            emit(L"gone");
            return 0;
        }
        if (::GetTickCount64() >= deadline) {
            emit(L"timeout");
            return 1;
        }
        ::Sleep(10);
    }
}

int reportFocus(const Arguments& args) {
    HWND window = requireWindow(args);
    if (window == nullptr) return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        return 1;
    }
    HWND focus = info.hwndFocus;
    emit(L"focus " + hex(reinterpret_cast<ULONG_PTR>(focus)) + L" id " +
         std::to_wstring(focus != nullptr ? ::GetDlgCtrlID(focus) : 0) + L" class " +
         (focus != nullptr ? classOf(focus) : std::wstring(L"-")));
    emit(L"active " + hex(reinterpret_cast<ULONG_PTR>(info.hwndActive)));
    // Whether the thread runs a menu or a move/size loop, and the menus it shows.
    emit(L"modes " + hex(info.flags) + L" menu-owner " +
         hex(reinterpret_cast<ULONG_PTR>(info.hwndMenuOwner)) + L" move-size " +
         hex(reinterpret_cast<ULONG_PTR>(info.hwndMoveSize)));
    for (HWND menu = nullptr; (menu = ::FindWindowExW(nullptr, menu, L"#32768", nullptr));) {
        RECT r{};
        if (!::IsWindowVisible(menu) || !::GetWindowRect(menu, &r)) continue;
        emit(L"menu " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
             std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom));
    }
    return 0;
}

}  // namespace helper
