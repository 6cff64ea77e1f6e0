// RegisterHotKey: one registration per (window, id) and per key in the
// process; the key itself is held by the session's hotkey provider, and its
// presses are posted as WM_HOTKEY to the host window.
#include <vector>

#include "platform/platform.h"
#include "platform/x11/hotkeys.h"
#include "platform/linux_input/input_services.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {
namespace {

struct Registration {
    Handle window;
    int id;
    unsigned modifiers;  // MOD_*
    unsigned virtualKey;
};

std::vector<Registration>& registrations() {
    static std::vector<Registration> all;
    return all;
}

void release(const Registration& registration) {
    if (linux_input::HotkeyGrabs* hotkeys = linux_input::inputServices().hotkeys)
        hotkeys->ungrab(registration.modifiers, registration.virtualKey);
}

}  // namespace

void onHotkeyPressed(unsigned modifiers, unsigned virtualKey) {
    for (const Registration& registration : registrations()) {
        if (registration.modifiers != modifiers || registration.virtualKey != virtualKey) continue;
        const LParam lParam =
            static_cast<LParam>((modifiers & 0xFFFF) | ((virtualKey & 0xFFFF) << 16));
        // Delivered from the loop, like the other posted messages.
        PostMessageA(registration.window, WM_HOTKEY, static_cast<WParam>(registration.id), lParam);
        return;
    }
}

void releaseHotkeysOf(Handle window) {
    auto& all = registrations();
    for (auto it = all.begin(); it != all.end();) {
        if (it->window == window) {
            release(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

void releaseAllHotkeys() {
    for (const Registration& registration : registrations()) release(registration);
    registrations().clear();
}

}  // namespace ws::x11

namespace ws {

int RegisterHotKey(Handle window, int id, unsigned modifiers, unsigned virtualKey) {
    using namespace x11;
    linux_input::HotkeyGrabs* hotkeys = linux_input::inputServices().hotkeys;
    WindowEntry* entry = findWindow(window);
    if (hotkeys == nullptr || entry == nullptr || entry->destroying) return 0;
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT;
    for (const Registration& registration : registrations()) {
        if ((registration.window == window && registration.id == id) ||
            (registration.modifiers == modifiers && registration.virtualKey == virtualKey)) {
            return 0;
        }
    }
    if (!hotkeys->grab(modifiers, virtualKey)) return 0;
    registrations().push_back({window, id, modifiers, virtualKey});
    return 1;
}

}  // namespace ws
