// The resources of the process that owns a window: its GDI and USER object
// counts (GetGuiResources) and its private bytes (GetProcessMemoryInfo).
#include "tools/win32/helper.h"

// After windows.h, which it needs.
#include <psapi.h>

namespace helper {

int reportResources(const Arguments& args) {
    if (args.size() != 1) return 2;
    HWND window = findWindow(args[0]);
    DWORD pid = 0;
    if (window == nullptr || ::GetWindowThreadProcessId(window, &pid) == 0) {
        emit(L"no window");
        return 1;
    }
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
        emit(L"no process " + std::to_wstring(::GetLastError()));
        return 1;
    }
    // 0 with an error code set is a failure; Wine may answer 0 without one.
    ::SetLastError(0);
    const DWORD gdi = ::GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD gdiError = ::GetLastError();
    ::SetLastError(0);
    const DWORD user = ::GetGuiResources(process, GR_USEROBJECTS);
    const DWORD userError = ::GetLastError();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    const BOOL haveMemory = ::GetProcessMemoryInfo(
        process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    ::CloseHandle(process);
    emit(L"pid " + std::to_wstring(pid));
    emit(L"gdi " + std::to_wstring(gdi) + L" error " + std::to_wstring(gdiError));
    emit(L"user " + std::to_wstring(user) + L" error " + std::to_wstring(userError));
    if (haveMemory) {
        emit(L"private " + std::to_wstring(memory.PrivateUsage));
        emit(L"working-set " + std::to_wstring(memory.WorkingSetSize));
    } else {
        emit(L"memory unknown " + std::to_wstring(::GetLastError()));
    }
    return 0;
}

}  // namespace helper
