// The program's own connection to the session's Wayland compositor, for the
// input providers that speak a Wayland protocol. The window itself stays on
// X11 (Xwayland).
#pragma once

#include <cstdint>

struct wl_display;
struct wl_interface;

namespace ws::linux_input {

// Null outside a Wayland session or when the compositor cannot be reached.
wl_display* waylandDisplay();
// A proxy for the compositor's global of that interface, at the version asked
// for or the compositor's own when lower; null when it offers none.
void* bindWaylandGlobal(const wl_interface* interface, std::uint32_t version);
// Sends the requests made so far.
void flushWayland();
// The same, waiting a moment for room when the compositor is slow to read
// them (a thousand clicks a second can fill the buffer); false once the
// compositor is gone.
bool flushWaylandWaiting();

}  // namespace ws::linux_input
