#include <cstring>

#include "platform/platform.h"
#include "platform/linux_input/hotkey_commands.h"

namespace ws::linux_input {
namespace {

const HotkeyCommand commands[] = {
    {"start", "开始点击", 0, VK_F7},
    {"stop", "停止点击", 0, VK_F8},
};

}  // namespace

const HotkeyCommand* hotkeyCommandOf(unsigned modifiers, unsigned virtualKey) {
    for (const HotkeyCommand& command : commands) {
        if (command.modifiers == modifiers && command.virtualKey == virtualKey) return &command;
    }
    return nullptr;
}

const HotkeyCommand* hotkeyCommandNamed(const char* name) {
    for (const HotkeyCommand& command : commands) {
        if (std::strcmp(command.name, name) == 0) return &command;
    }
    return nullptr;
}

}  // namespace ws::linux_input
