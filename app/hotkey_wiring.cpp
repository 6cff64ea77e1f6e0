#include "app/clicker.h"
#include "input/hotkey_service.h"
#include "platform/platform.h"

std::int32_t startHotkeyId = 0;
std::int32_t stopHotkeyId = 0;

namespace {
constexpr std::int32_t kNoModifier = 0;
constexpr std::int32_t kF7 = 0x76, kF8 = 0x77;
}  // namespace

// F7 and F8 by name, where a desktop binds keys to named actions.
const rt::HotkeyCommandTable& programHotkeyCommands() {
    static const rt::HotkeyCommand commands[] = {
        {"start", "开始点击", kNoModifier, kF7},
        {"stop", "停止点击", kNoModifier, kF8},
    };
    static const rt::HotkeyCommandTable table{commands, sizeof commands / sizeof commands[0]};
    return table;
}

void registerStartStopHotkeys() {
    startHotkeyId = registerHotkey(rt::getWindowHandle(kMainWindow),
                                   rt::getWindowHandle(kMainWindow, "标签3"), kNoModifier, kF7);
    stopHotkeyId = registerHotkey(rt::getWindowHandle(kMainWindow),
                                  rt::getWindowHandle(kMainWindow, "标签3"), kNoModifier, kF8);
}

void onHotkeyFeedback(std::int32_t first, std::int32_t /*second*/) {
    if (first == startHotkeyId) startClicking();
    if (first == stopHotkeyId) stopClicking();
}
