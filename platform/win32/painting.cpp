// Painting of labels and group boxes, which the system controls cannot do in
// the colours and effects the window definition asks for.
#include "platform/win32/win32.h"

namespace ws::win32 {

namespace {

WideText textOf(HWND window) {
    int length = ::GetWindowTextLengthW(window);
    WideText text(static_cast<std::size_t>(length > 0 ? length : 0));
    int copied = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1);
    text.truncate(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void fill(HDC dc, const RECT& area, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
}

// Background, then the caption without background, left-aligned; one line
// centred vertically, or broken at CR LF and the width from the top. The
// raised effect is a white copy one pixel right and down, drawn first.
void paintLabel(HDC dc, const RECT& area, const Look& look, const WideText& text) {
    fill(dc, area, colourOf(look.style.back));
    ::SetBkMode(dc, TRANSPARENT);
    UINT format = DT_LEFT | DT_NOPREFIX;
    format |= look.style.wordWrap ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    if (look.style.raised) {
        RECT shifted = area;
        ::OffsetRect(&shifted, 1, 1);
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    }
    RECT place = area;
    ::SetTextColor(dc, colourOf(look.style.text));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
}

// An etched frame whose top edge runs through the middle of the caption,
// and the caption in its own colour on the background colour.
void paintGroupBox(HDC dc, const RECT& area, const Look& look, const WideText& text) {
    COLORREF back = colourOf(look.style.back);
    fill(dc, area, back);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    RECT frame = area;
    frame.top += metrics.tmHeight / 2;
    ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (text.empty()) return;
    constexpr int kCaptionIndent = 8, kCaptionPadding = 2;
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT caption = {area.left + kCaptionIndent, area.top,
                    area.left + kCaptionIndent + extent.cx + 2 * kCaptionPadding,
                    area.top + metrics.tmHeight};
    fill(dc, caption, back);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colourOf(look.style.text));
    ::OffsetRect(&caption, kCaptionPadding, 0);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &caption,
                DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// Drawn off screen and copied at once: the readout label repaints ten
// times a second and would flicker otherwise.
void onPaint(HWND window, const Look& look) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT area;
    ::GetClientRect(window, &area);
    HDC buffer = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, area.right > 0 ? area.right : 1,
                                              area.bottom > 0 ? area.bottom : 1);
    HGDIOBJ oldBitmap = ::SelectObject(buffer, bitmap);
    HGDIOBJ oldFont = ::SelectObject(buffer, look.font);
    WideText text = textOf(window);
    if (look.kind == DrawnKind::Label)
        paintLabel(buffer, area, look, text);
    else
        paintGroupBox(buffer, area, look, text);
    ::BitBlt(dc, 0, 0, area.right, area.bottom, buffer, 0, 0, SRCCOPY);
    ::SelectObject(buffer, oldFont);
    ::SelectObject(buffer, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(buffer);
    ::EndPaint(window, &paint);
}

Look* adopted = nullptr;  // the look most recently taken by a new window

}  // namespace

void disownLook(Look* look) {
    if (look != nullptr && look != adopted) delete look;
}

LRESULT CALLBACK drawnControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Look* look = reinterpret_cast<Look*>(::GetWindowLongPtrW(window, 0));
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            adopted = static_cast<Look*>(create->lpCreateParams);
            ::SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(adopted));
            break;
        }
        case WM_NCDESTROY:
            if (look == adopted) adopted = nullptr;
            delete look;
            ::SetWindowLongPtrW(window, 0, 0);
            break;
        case WM_SETFONT:
            if (look != nullptr) look->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam) != 0) ::InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return look != nullptr ? reinterpret_cast<LRESULT>(look->font) : 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT:
            if (look == nullptr) break;
            onPaint(window, *look);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ws::win32
