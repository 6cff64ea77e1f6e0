// wl-keys: types keys through a virtual keyboard of a wlroots compositor
// (zwp_virtual_keyboard_v1), as a person would on a real one: the compositor
// handles them like any keyboard's, its key bindings first, whatever window
// has the focus. Prints "<key> <ms>" for each key once the compositor has it,
// ms being CLOCK_MONOTONIC milliseconds of the press.
// With --stdin it stays, one keyboard for its whole run, and types the keys
// of each line it reads, answering "done" after each line: a new keyboard
// brings a keymap with it, which an X server on the compositor may still be
// loading when the first keys come.
// Usage: wl-keys [--delay MS] [--stdin] KEY...   (KEY: F7, shift+F7, Escape, Tab, Down, ...)
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// The usual US layout, from the system's XKB data, which the compositor reads.
constexpr char kKeymap[] =
    "xkb_keymap {\n"
    "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
    "  xkb_types { include \"complete\" };\n"
    "  xkb_compat { include \"complete\" };\n"
    "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
    "};\n";

// Modifier bits of that keymap: Shift, Control and Mod1 (Alt).
const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> kModifiers[] = {
    {"shift", {KEY_LEFTSHIFT, 1u << 0}},
    {"ctrl", {KEY_LEFTCTRL, 1u << 2}},
    {"alt", {KEY_LEFTALT, 1u << 3}},
};

const std::pair<const char*, std::uint32_t> kKeys[] = {
    {"Escape", KEY_ESC}, {"Tab", KEY_TAB},   {"Return", KEY_ENTER}, {"space", KEY_SPACE},
    {"Up", KEY_UP},      {"Down", KEY_DOWN}, {"Left", KEY_LEFT},    {"Right", KEY_RIGHT},
    {"F1", KEY_F1},      {"F2", KEY_F2},     {"F3", KEY_F3},        {"F4", KEY_F4},
    {"F5", KEY_F5},      {"F6", KEY_F6},     {"F7", KEY_F7},        {"F8", KEY_F8},
    {"F9", KEY_F9},      {"F10", KEY_F10},   {"F11", KEY_F11},      {"F12", KEY_F12},
    {"a", KEY_A},        {"b", KEY_B},       {"c", KEY_C},
};

std::uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

struct Key {
    std::string name;
    std::uint32_t code = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> modifiers;  // (key code, bit)
};

bool parseKey(const std::string& text, Key* key) {
    key->name = text;
    std::size_t start = 0;
    for (std::size_t plus; (plus = text.find('+', start)) != std::string::npos; start = plus + 1) {
        const std::string modifier = text.substr(start, plus - start);
        bool known = false;
        for (const auto& [name, codeAndBit] : kModifiers) {
            if (strcasecmp(name, modifier.c_str()) == 0) {
                key->modifiers.push_back(codeAndBit);
                known = true;
            }
        }
        if (!known) return false;
    }
    const std::string base = text.substr(start);
    for (const auto& [name, code] : kKeys) {
        if (base == name) key->code = code;
    }
    return key->code != 0;
}

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

bool sendKeymap(zwp_virtual_keyboard_v1* keyboard) {
    const std::size_t size = sizeof kKeymap;  // with its NUL, as the compositor expects
    const int fd = memfd_create("wl-keys-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, kKeymap, size) != static_cast<ssize_t>(size)) return false;
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    close(fd);
    return true;
}

void press(zwp_virtual_keyboard_v1* keyboard, std::uint32_t code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard, nowMs(), code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Presses and releases each key; false when the compositor has gone.
bool type(wl_display* display, zwp_virtual_keyboard_v1* keyboard, const std::vector<Key>& keys,
          int delayMs) {
    for (const Key& key : keys) {
        std::uint32_t modifiers = 0;
        for (const auto& [code, bit] : key.modifiers) {
            press(keyboard, code, true);
            modifiers |= bit;
        }
        if (modifiers != 0) zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers, 0, 0, 0);
        const std::uint32_t pressed = nowMs();
        press(keyboard, key.code, true);
        press(keyboard, key.code, false);
        for (const auto& [code, bit] : key.modifiers) press(keyboard, code, false);
        if (modifiers != 0) zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        // Handled once the compositor answers what came after it.
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "wl-keys: the compositor went away\n");
            return false;
        }
        std::printf("%s %u\n", key.name.c_str(), pressed);
        std::fflush(stdout);
        if (delayMs > 0) poll(nullptr, 0, delayMs);  // the gap between keys, as typed
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int delayMs = 30;
    bool fromStdin = false;
    std::vector<Key> keys;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        Key key;
        if (arg == "--delay" && i + 1 < argc) {
            delayMs = std::stoi(argv[++i]);
        } else if (arg == "--stdin") {
            fromStdin = true;
        } else if (parseKey(arg, &key)) {
            keys.push_back(key);
        } else {
            std::fprintf(stderr,
                         "wl-keys: unknown key %s\nusage: wl-keys [--delay MS] [--stdin] KEY...\n",
                         arg.c_str());
            return 2;
        }
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wl-keys: no Wayland display\n");
        return 2;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "wl-keys: the compositor offers no zwp_virtual_keyboard_manager_v1\n");
        return 2;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    if (!sendKeymap(keyboard) || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "wl-keys: the keymap was refused\n");
        return 1;
    }
    if (!type(display, keyboard, keys, delayMs)) return 1;
    if (fromStdin) {
        for (std::string line; std::getline(std::cin, line);) {
            std::istringstream words(line);
            std::vector<Key> lineKeys;
            for (std::string word; words >> word;) {
                Key key;
                if (!parseKey(word, &key)) {
                    std::fprintf(stderr, "wl-keys: unknown key %s\n", word.c_str());
                    return 2;
                }
                lineKeys.push_back(key);
            }
            if (!type(display, keyboard, lineKeys, delayMs)) return 1;
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    zwp_virtual_keyboard_manager_v1_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
