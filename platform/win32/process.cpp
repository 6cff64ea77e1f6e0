// The process: start and end, the heap, the fatal-error box and formatting.
#include "platform/win32/win32.h"

namespace ws {

// Windows always has a display; the classes are all this needs.
bool Startup(int, char**) {
    return win32::registerClasses();
}

void Shutdown() {
    win32::killAllTimers();
    win32::releaseFonts();
}

void ExitProcess(int code) {
    ::ExitProcess(static_cast<UINT>(code));
}

void* HeapAlloc(std::size_t size) {
    return ::HeapAlloc(::GetProcessHeap(), 0, size);
}

void HeapFree(void* block) {
    if (block != nullptr) ::HeapFree(::GetProcessHeap(), 0, block);
}

int MessageBoxA(Handle owner, const char* text, const char* caption, unsigned type) {
    return ::MessageBoxW(reinterpret_cast<HWND>(owner), win32::widen(text).c_str(),
                         win32::widen(caption).c_str(), type);
}

int wsprintfA(char* out, const char* format, std::int32_t value) {
    return ::wsprintfA(out, format, value);
}

}  // namespace ws
