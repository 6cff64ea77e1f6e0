// Runtime commands: cursor position, texts, random numbers, memory, handles.
#include <cstring>
#include <string>

#include "platform/runtime/runtime_state.h"

namespace rt {

std::int32_t getCursorX() {
    ws::Point p{0, 0};
    ws::GetCursorPos(&p);
    return p.x;
}

std::int32_t getCursorY() {
    ws::Point p{0, 0};
    ws::GetCursorPos(&p);
    return p.y;
}

char* toText(std::int32_t value) {
    char digits[16];
    int length = ws::wsprintfA(digits, "%d", value);
    char* block = static_cast<char*>(allocMemory(length + 1));
    std::memcpy(block, digits, static_cast<std::size_t>(length) + 1);
    return block;
}

std::int32_t randomInt(std::optional<std::int32_t> lower, std::optional<std::int32_t> upper) {
    std::int32_t lo = lower.value_or(0);
    std::int32_t hi = upper.value_or(0x7FFFFFFF);
    if (lo < 0) lo = 0;
    if (hi < 0) hi = 0;
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return lo;
    std::uint32_t range = static_cast<std::uint32_t>(hi - lo);
    if (range > 0x7FFFFFFEu) range = 0x7FFFFFFEu;
    std::uint32_t& state = runtime().randomState;
    state = state * 214013u + 2531011u;
    std::uint32_t v = (state >> 16) & 0x7FFFu;
    return lo + static_cast<std::int32_t>(v % (range + 1));
}

void* allocMemory(std::int32_t size) {
    void* block = size >= 0 ? ws::HeapAlloc(static_cast<std::size_t>(size)) : nullptr;
    if (block == nullptr) {
        char digits[16];
        ws::wsprintfA(digits, "%d", size);
        fatalError((std::string("分配 ") + digits + " 字节内存失败!").c_str());
    }
    return block;
}

void freeMemory(void* block) {
    if (block != nullptr) ws::HeapFree(block);
}

std::int32_t getWindowHandle(std::int32_t windowId, const char* unit) {
    ws::Handle h = 0;
    if (unit == nullptr) {
        if (Window* w = findWindow(windowId)) h = w->handle;
    } else if (Unit* u = findUnit(windowId, unit)) {
        h = u->handle;
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace rt
