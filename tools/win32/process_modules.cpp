// The modules the process that owns a window has loaded, by file name: the
// system loads the common controls only for a program whose manifest asks
// for their version 6.
#include "tools/win32/helper.h"

// After windows.h, which it needs.
#include <psapi.h>

namespace helper {

int listModules(const Arguments& args) {
    HWND window = args.size() == 1 ? findWindow(args[0]) : nullptr;
    DWORD pid = 0;
    if (window == nullptr || ::GetWindowThreadProcessId(window, &pid) == 0) {
        emit(L"no window");
        return 1;
    }
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    HMODULE modules[512];
    DWORD bytes = 0;
    if (process == nullptr || !::EnumProcessModules(process, modules, sizeof modules, &bytes)) {
        emit(L"failed " + std::to_wstring(::GetLastError()));
        if (process != nullptr) ::CloseHandle(process);
        return 1;
    }
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH] = {};
        if (::GetModuleBaseNameW(process, modules[i], name, MAX_PATH) > 0)
            emit(L"module " + std::wstring(name));
    }
    ::CloseHandle(process);
    return 0;
}

}  // namespace helper
