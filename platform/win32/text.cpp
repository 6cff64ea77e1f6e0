// Texts arrive as code page 936 bytes; the W functions take UTF-16.
#include "platform/win32/win32.h"

namespace ws::win32 {

namespace {
constexpr UINT kProgramCodePage = 936;
}

WideText widen(const char* text) {
    if (text == nullptr || *text == '\0') return WideText();
    int length = ::MultiByteToWideChar(kProgramCodePage, 0, text, -1, nullptr, 0);
    if (length <= 0) return WideText();
    WideText wide(static_cast<std::size_t>(length - 1));  // the count includes the NUL
    ::MultiByteToWideChar(kProgramCodePage, 0, text, -1, wide.data(), length);
    return wide;
}

COLORREF colourOf(Colour colour) {
    if (colour == kDefaultColour) return ::GetSysColor(COLOR_BTNFACE);
    return static_cast<COLORREF>(colour & 0x00FFFFFFu);
}

}  // namespace ws::win32
