// One font object per face and height, shared by the controls that use it.
#include <map>
#include <utility>

#include "platform/win32/win32.h"

namespace ws::win32 {

namespace {
std::map<std::pair<WideText, int>, HFONT>& fonts() {
    static std::map<std::pair<WideText, int>, HFONT> made;
    return made;
}

HFONT defaultGuiFont() {
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}
}  // namespace

HFONT fontFor(const Font& font) {
    if (font.face == nullptr || font.pixelHeight <= 0) return defaultGuiFont();
    auto key = std::make_pair(widen(font.face), font.pixelHeight);
    auto found = fonts().find(key);
    if (found != fonts().end()) return found->second;
    // A negative height asks for the character height, internal leading excluded.
    HFONT made = ::CreateFontW(-font.pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, key.first.c_str());
    if (made == nullptr) return defaultGuiFont();
    fonts().emplace(std::move(key), made);
    return made;
}

void releaseFonts() {
    for (auto& [key, font] : fonts()) ::DeleteObject(font);
    fonts().clear();
}

}  // namespace ws::win32
