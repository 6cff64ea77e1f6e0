// The program's hotkey commands as the application names them, with their
// labels in UTF-8 for the desktop services.
#include <QStringDecoder>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux_input/hotkey_commands.h"
#include "platform/platform.h"

namespace ws::linux_input {
namespace {

struct Command {
    HotkeyCommand command;
    std::string label;
};

const std::vector<Command>& commands() {
    static std::vector<Command> all;
    if (all.empty()) {
        const rt::HotkeyCommandTable& table = programHotkeyCommands();
        all.resize(table.count);
        QStringDecoder fromProgram("GBK");
        for (std::size_t i = 0; i < table.count; ++i) {
            const rt::HotkeyCommand& entry = table.entries[i];
            all[i].label = QString(fromProgram(entry.label)).toStdString();
            all[i].command = {entry.name, all[i].label.c_str(),
                              static_cast<unsigned>(entry.modifiers),
                              static_cast<unsigned>(entry.virtualKey)};
        }
    }
    return all;
}

}  // namespace

const HotkeyCommand* hotkeyCommandOf(unsigned modifiers, unsigned virtualKey) {
    for (const Command& entry : commands()) {
        if (entry.command.modifiers == modifiers && entry.command.virtualKey == virtualKey)
            return &entry.command;
    }
    return nullptr;
}

const HotkeyCommand* hotkeyCommandNamed(const char* name) {
    for (const Command& entry : commands()) {
        if (std::strcmp(entry.command.name, name) == 0) return &entry.command;
    }
    return nullptr;
}

}  // namespace ws::linux_input
