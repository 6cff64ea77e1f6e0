// Unit properties by index, and what writing them does.
#include <cstring>

#include "platform/runtime/runtime_state.h"

namespace rt {
namespace {

// Indices 0 to 7 are common to every kind; from 8 on each kind has its own.
enum : std::int32_t { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kShown = 5, kDisabled = 6 };
enum : std::int32_t { kTimerInterval = 8 };
enum : std::int32_t { kLabelCaption = 8, kLabelTextColour = 16 };
enum : std::int32_t { kComboSelection = 19 };
constexpr std::uintptr_t kTimerId = 1000;

void repaint(const Unit& label) {
    ws::InvalidateRect(label.handle, nullptr, false);
}

void restyle(const Unit& label) {
    const UnitDefinition& d = *label.definition;
    ws::SetLabelStyle(label.handle, {label.textColour, d.backColour, d.wordWrap, d.raised});
}

char* copyText(const std::string& text) {
    char* block = static_cast<char*>(allocMemory(static_cast<std::int32_t>(text.size() + 1)));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

void startTimer(Unit& timer) {
    ws::SetTimer(timer.handle, kTimerId, timer.interval, nullptr);
}

void setTimerInterval(Unit& timer, std::int32_t interval) {
    if (interval < 0) interval = 0;
    if (interval == timer.interval) return;  // a running timer keeps its phase
    bool running = timer.interval > 0;
    timer.interval = interval;
    if (running) ws::KillTimer(timer.handle, kTimerId);
    if (interval > 0) startTimer(timer);
}

std::int32_t readIntProperty(std::int32_t windowId, const char* unitName, std::int32_t index) {
    Unit* unit = findUnit(windowId, unitName);
    if (unit == nullptr || unit->handle == 0) return 0;
    const UnitDefinition& d = *unit->definition;
    switch (index) {
        case kLeft:
            return d.left;
        case kTop:
            return d.top;
        case kWidth:
            return d.width;
        case kHeight:
            return d.height;
        case kShown:
            return d.shown ? 1 : 0;
        case kDisabled:
            return 0;
        default:
            break;
    }
    if (d.kind == UnitKind::ComboBox && index == kComboSelection)
        return static_cast<std::int32_t>(ws::SendMessageA(unit->handle, ws::CB_GETCURSEL, 0, 0));
    if (d.kind == UnitKind::Timer && index == kTimerInterval) return unit->interval;
    if (d.kind == UnitKind::Label && index == kLabelTextColour)
        return static_cast<std::int32_t>(unit->textColour);
    return 0;
}

void writeIntProperty(std::int32_t windowId, const char* unitName, std::int32_t index,
                      std::int32_t value) {
    Unit* unit = findUnit(windowId, unitName);
    if (unit == nullptr || unit->handle == 0) return;
    switch (unit->definition->kind) {
        case UnitKind::ComboBox:
            if (index == kComboSelection)
                ws::SendMessageA(unit->handle, ws::CB_SETCURSEL, static_cast<ws::WParam>(value), 0);
            break;
        case UnitKind::Timer:
            if (index == kTimerInterval) setTimerInterval(*unit, value);
            break;
        case UnitKind::Label:
            if (index == kLabelTextColour) {
                unit->textColour = static_cast<ws::Colour>(value);
                restyle(*unit);
                repaint(*unit);
            }
            break;
        default:
            break;
    }
}

char* readTextProperty(std::int32_t windowId, const char* unitName, std::int32_t index) {
    Unit* unit = findUnit(windowId, unitName);
    if (unit != nullptr && unit->handle != 0 && unit->definition->kind == UnitKind::Label &&
        index == kLabelCaption)
        return copyText(unit->caption);
    return copyText("");
}

void writeTextProperty(std::int32_t windowId, const char* unitName, std::int32_t index,
                       const char* text) {
    Unit* unit = findUnit(windowId, unitName);
    if (unit == nullptr || unit->handle == 0 || unit->definition->kind != UnitKind::Label ||
        index != kLabelCaption)
        return;
    // The label keeps its own copy: callers release their text right after.
    unit->caption = text != nullptr ? text : "";
    ws::SetWindowTextA(unit->handle, unit->caption.c_str());
    repaint(*unit);
}

}  // namespace rt
