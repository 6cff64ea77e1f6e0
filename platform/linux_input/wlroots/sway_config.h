// Which keys a sway configuration binds, for refusing a hotkey the user has
// given to something else.
#pragma once

#include <string_view>

namespace ws::linux_input {

// True when the configuration's default mode binds the combination, written
// as sway writes it ("Shift+F7": modifiers, then the key name). Variables set
// with `set` are expanded; modes, bars and other blocks are not the default
// mode; included files are not read.
bool swayConfigBinds(std::string_view config, std::string_view combination);

}  // namespace ws::linux_input
