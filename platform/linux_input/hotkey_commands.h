// The program's hotkeys as named commands, as the application defines them,
// for desktops that give global keys to named actions and for the command
// line that stands in for keys where a desktop gives none.
#pragma once

namespace ws::linux_input {

struct HotkeyCommand {
    const char* name;   // on the command line: --start, --stop
    const char* label;  // shown in a desktop's shortcut settings (UTF-8)
    unsigned modifiers;
    unsigned virtualKey;
};

// Null when the key is none of the commands.
const HotkeyCommand* hotkeyCommandOf(unsigned modifiers, unsigned virtualKey);
const HotkeyCommand* hotkeyCommandNamed(const char* name);

}  // namespace ws::linux_input
