// Which combinations a sway configuration binds in its default mode.
#include <gtest/gtest.h>

#include "platform/linux_input/wlroots/sway_config.h"

namespace {

struct Case {
    const char* what;
    const char* config;
    const char* combination;
    bool bound;
};

const Case kCases[] = {
    {"plain binding", "bindsym F7 exec foo\n", "F7", true},
    {"other key", "bindsym F9 exec foo\n", "F7", false},
    {"key names ignore case", "bindsym f7 exec foo\n", "F7", true},
    {"modifiers must match", "bindsym Shift+F7 exec foo\n", "F7", false},
    {"modifier order and aliases", "bindsym Shift+Control+F7 exec foo\n", "Ctrl+Shift+F7", true},
    {"Alt is Mod1", "bindsym Alt+F7 exec foo\n", "Mod1+F7", true},
    {"flags before the key", "bindsym --release --locked F7 exec foo\n", "F7", true},
    {"variables", "set $mod Mod4\nset $key F7\nbindsym $key exec foo\nbindsym $mod+F8 nop\n", "F7",
     true},
    {"a variable that is a modifier", "set $mod Mod4\nbindsym $mod+F8 nop\n", "F8", false},
    {"comment", "# bindsym F7 exec foo\n", "F7", false},
    {"quoted command", "bindsym F7 \"exec foo\"\n", "F7", true},
    {"continued line", "bindsym \\\n  F7 exec foo\n", "F7", true},
    {"bindsym block", "bindsym {\n  F6 exec a\n  F7 exec b\n}\n", "F7", true},
    {"other mode", "mode \"resize\" {\n  bindsym F7 mode default\n}\n", "F7", false},
    {"after a mode block", "mode \"resize\" {\n  bindsym Left resize\n}\nbindsym F7 nop\n", "F7",
     true},
    {"bar block", "bar {\n  bindsym button4 nop\n  colors {\n  }\n}\nbindsym F8 nop\n", "F8", true},
    {"the word alone in a command", "bindsym F9 exec echo F7\n", "F7", false},
    {"empty configuration", "", "F7", false},
};

TEST(SwayConfig, BindingsOfTheDefaultMode) {
    for (const Case& c : kCases) {
        EXPECT_EQ(ws::linux_input::swayConfigBinds(c.config, c.combination), c.bound) << c.what;
    }
}

}  // namespace
