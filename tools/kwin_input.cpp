// kwin-input: types keys and moves the pointer in a KWin Wayland session
// through KWin's fake input protocol (fake-input.xml of
// plasma-wayland-protocols), as a keyboard and a mouse would: the input goes
// to whatever has the focus or lies under the pointer, native Wayland windows
// included. KWin grants the protocol only to a program whose installed
// desktop entry lists org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces.
// Usage: kwin-input COMMAND...   with COMMAND one of
//   key NAME     press and release a key (F1 ... F12)
//   move X Y     move the pointer to X, Y
// Exit status: 0 sent, 1 the compositor offers no fake input, 2 usage or no
// Wayland display.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

int keyCodeOf(const std::string& name) {
    static const int functionKeys[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                       KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
    if (name.size() >= 2 && name[0] == 'F') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 12) return functionKeys[number - 1];
    }
    return -1;
}

int usage() {
    std::fprintf(stderr, "usage: kwin-input (key NAME | move X Y)...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin-input: no Wayland display\n");
        return 2;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fprintf(stderr, "kwin-input: the compositor offers no fake input to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "kwin-input", "test input");
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "key" && i + 1 < argc) {
            const int code = keyCodeOf(argv[++i]);
            if (code < 0) return usage();
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (command == "move" && i + 2 < argc) {
            const int x = std::atoi(argv[i + 1]), y = std::atoi(argv[i + 2]);
            i += 2;
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(x),
                                                            wl_fixed_from_int(y));
        } else {
            return usage();
        }
    }
    // The round trip makes sure the compositor has handled every request.
    return wl_display_roundtrip(display) < 0 ? 1 : 0;
}
