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
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
    ::FlushFileBuffers(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::wstring hex(unsigned long long value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%llX", value);
    return text;
}

}  // namespace helper
