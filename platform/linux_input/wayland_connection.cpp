// Events of the connection are read from Qt's event loop; the providers only
// send requests, so the events are the compositor's answers and errors.
#include <poll.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux_input/wayland_connection.h"

#include <wayland-client.h>

namespace ws::linux_input {
namespace {

// Long enough for a busy compositor, short enough that a hung one does not
// freeze the window: what is left waits in the buffer for the next flush.
constexpr int kFlushWaitMs = 200;

struct Global {
    std::uint32_t name;
    std::string interface;
    std::uint32_t version;
};

std::vector<Global> globals;
wl_registry* registry = nullptr;

void onGlobal(void*, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    globals.push_back({name, interface, version});
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t name) {
    std::erase_if(globals, [name](const Global& global) { return global.name == name; });
}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

wl_display* connect() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    wl_display* display = wl_display_connect(name);
    if (display == nullptr) return nullptr;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    auto* notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [display, notifier] {
        // A compositor that hung up leaves the providers sending into nothing.
        if (wl_display_dispatch(display) < 0) notifier->setEnabled(false);
    });
    return display;
}

}  // namespace

wl_display* waylandDisplay() {
    static wl_display* display = connect();
    return display;
}

void* bindWaylandGlobal(const wl_interface* interface, std::uint32_t version) {
    if (waylandDisplay() == nullptr) return nullptr;
    for (const Global& global : globals) {
        if (global.interface == interface->name) {
            return wl_registry_bind(registry, global.name, interface,
                                    std::min(version, global.version));
        }
    }
    return nullptr;
}

void flushWayland() {
    if (wl_display* display = waylandDisplay()) wl_display_flush(display);
}

bool flushWaylandWaiting() {
    static bool lost = false;
    wl_display* display = waylandDisplay();
    if (display == nullptr || lost) return false;
    while (wl_display_flush(display) < 0) {
        pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
        if (errno != EAGAIN || poll(&writable, 1, kFlushWaitMs) <= 0) {
            lost = errno != EAGAIN && errno != EINTR;
            return !lost;
        }
    }
    return true;
}

}  // namespace ws::linux_input
