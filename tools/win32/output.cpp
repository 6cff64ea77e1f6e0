// Standard output in UTF-8, whatever the ANSI code page is.
#include <cstdio>

#include "tools/win32/helper.h"

namespace helper {

void emit(const std::wstring& line) {
    std::wstring withEnd = line + L"\n";
    int size = ::WideCharToMultiByte(CP_UTF8, 0, withEnd.c_str(), static_cast<int>(withEnd.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, withEnd.c_str(), static_cast<int>(withEnd.size()),
                          bytes.data(), size, nullptr, nullptr);
    // Written unbuffered, so a test polling the file sees the line at once.
    // Not flushed to disk: under Wine that makes the server wait for the disk
    // on every line, and every program waits with it, the one under test too.
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
}

std::wstring hex(unsigned long long value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%llX", value);
    return text;
}

}  // namespace helper
