#include <cstdarg>
#include <cstring>
#include <vector>

#include "app/clicker.h"
#include "platform/platform.h"

namespace {
enum : std::int32_t { kCaption = 8, kTextColour = 16 };
}

std::int32_t textLength(const char* text) {
    return text == nullptr ? 0 : static_cast<std::int32_t>(std::strlen(text));
}

char* joinTexts(std::int32_t count, ...) {
    std::vector<const char*> texts;
    std::vector<std::int32_t> lengths;
    std::int32_t total = 0;
    va_list args;
    va_start(args, count);
    for (std::int32_t i = 0; i < count; ++i) {
        texts.push_back(va_arg(args, const char*));
        lengths.push_back(textLength(texts.back()));
        total += lengths.back();
    }
    va_end(args);
    char* joined = static_cast<char*>(rt::allocMemory(total + 1));
    char* at = joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (lengths[i] > 0) std::memcpy(at, texts[i], static_cast<std::size_t>(lengths[i]));
        at += lengths[i];
    }
    *at = '\0';
    return joined;
}

void onPositionTick() {
    std::int32_t x = rt::getCursorX();
    char* t1 = rt::toText(x);
    std::int32_t y = rt::getCursorY();
    char* t2 = rt::toText(y);
    char* s = joinTexts(3, t1, ",", t2);
    rt::freeMemory(t1);
    rt::freeMemory(t2);
    rt::writeTextProperty(kMainWindow, "标签6", kCaption, s);
    rt::freeMemory(s);
    rt::writeIntProperty(kMainWindow, "标签7", kTextColour, rt::randomInt());
}
