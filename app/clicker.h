// The clicker's handlers and routines, bound by name in app/main_window.def.
#pragma once

#include <cstdint>

// The main window's definition, and every property access's window.
constexpr std::int32_t kMainWindow = 0x52010001;

void onExitClicked();
void startClicking();
void stopClicking();
void onClickTick();
void onPositionTick();
void registerStartStopHotkeys();
void onHotkeyFeedback(std::int32_t first, std::int32_t second);

std::int32_t textLength(const char* text);
// A new text holding `count` texts one after another; missing texts count as
// empty. The caller releases it with rt::freeMemory.
char* joinTexts(std::int32_t count, ...);

// The hotkey ids kept by registerStartStopHotkeys; 0 when refused.
extern std::int32_t startHotkeyId;
extern std::int32_t stopHotkeyId;
