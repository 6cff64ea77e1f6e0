// wl-click-target: a native Wayland window (xdg-shell) that logs every button
// and key event it receives, one line each, flushed at once, so that a test
// can follow what reached a window that is not an X window:
//   mapped native 0 0 <width> <height>          (once its first frame is shown)
//   enter <x> <y> | motion <x> <y> | leave      (the pointer, surface pixels)
//   press <button> <x> <y> <ms> <event ms>      (button 1 left, 2 middle, 3 right)
//   release <button> <x> <y> <ms> <event ms>
//   key-press <linux key code> 0 <ms>
//   focus-in | focus-out                        (the keyboard)
// Times are CLOCK_MONOTONIC milliseconds when the event was read, comparable
// with other processes' on the machine; a button's event ms is the time the
// compositor gave it. The compositor places the window;
// the test asks it where.
// Usage: wl-click-target [--title TEXT] [--app-id ID] [--out FILE]
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kDefaultWidth = 400, kDefaultHeight = 300;
constexpr std::uint32_t kColour = 0xFF3050A0;  // ARGB

volatile std::sig_atomic_t stopRequested = 0;

void onTerminate(int) {
    stopRequested = 1;
}

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct Target {
    std::FILE* log = stdout;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    std::set<wl_buffer*> buffers;  // not yet released by the compositor
    int width = kDefaultWidth, height = kDefaultHeight;
    int pendingWidth = 0, pendingHeight = 0;
    bool mapped = false;
    bool closed = false;
    double x = 0, y = 0;

    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void Target::line(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fflush(log);
}

// One plain buffer of the current size.
wl_buffer* makeBuffer(Target* target) {
    const int stride = target->width * 4;
    const int size = stride * target->height;
    const int fd = memfd_create("wl-click-target", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels =
        mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* words = static_cast<std::uint32_t*>(pixels);
    for (int i = 0; i < target->width * target->height; ++i) words[i] = kColour;
    munmap(pixels, static_cast<std::size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(target->shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, target->width, target->height, stride,
                                                  WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void onBufferRelease(void* data, wl_buffer* buffer) {
    static_cast<Target*>(data)->buffers.erase(buffer);
    wl_buffer_destroy(buffer);
}
const wl_buffer_listener bufferListener = {onBufferRelease};

void draw(Target* target) {
    wl_buffer* buffer = makeBuffer(target);
    if (buffer == nullptr) return;
    wl_buffer_add_listener(buffer, &bufferListener, target);
    target->buffers.insert(buffer);
    wl_surface_attach(target->surface, buffer, 0, 0);
    wl_surface_damage(target->surface, 0, 0, target->width, target->height);
    wl_surface_commit(target->surface);
}

// --- shell --------------------------------------------------------------------
void onPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener shellListener = {onPing};

void onSurfaceConfigure(void* data, xdg_surface* shellSurface, std::uint32_t serial) {
    auto* target = static_cast<Target*>(data);
    xdg_surface_ack_configure(shellSurface, serial);
    if (target->pendingWidth > 0 && target->pendingHeight > 0) {
        target->width = target->pendingWidth;
        target->height = target->pendingHeight;
    }
    draw(target);
    if (!target->mapped) {
        target->mapped = true;
        target->line("mapped native 0 0 %d %d", target->width, target->height);
    }
}
const xdg_surface_listener surfaceListener = {onSurfaceConfigure};

void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
    auto* target = static_cast<Target*>(data);
    target->pendingWidth = width;
    target->pendingHeight = height;
}

void onToplevelClose(void* data, xdg_toplevel*) {
    auto* target = static_cast<Target*>(data);
    target->line("close-request");
    target->closed = true;
}

void onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener toplevelListener = {onToplevelConfigure, onToplevelClose,
                                                onToplevelBounds, onToplevelCapabilities};

// --- pointer --------------------------------------------------------------------
void onPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x,
                    wl_fixed_t y) {
    auto* target = static_cast<Target*>(data);
    target->x = wl_fixed_to_double(x);
    target->y = wl_fixed_to_double(y);
    target->line("enter %d %d", static_cast<int>(target->x), static_cast<int>(target->y));
}

void onPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<Target*>(data)->line("leave");
}

void onPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* target = static_cast<Target*>(data);
    target->x = wl_fixed_to_double(x);
    target->y = wl_fixed_to_double(y);
    target->line("motion %d %d", static_cast<int>(target->x), static_cast<int>(target->y));
}

void onPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t time,
                     std::uint32_t button, std::uint32_t state) {
    auto* target = static_cast<Target*>(data);
    const int number = button == BTN_LEFT     ? 1
                       : button == BTN_MIDDLE ? 2
                       : button == BTN_RIGHT  ? 3
                                              : 0;
    target->line("%s %d %d %d %lld %u",
                 state == WL_POINTER_BUTTON_STATE_PRESSED ? "press" : "release", number,
                 static_cast<int>(target->x), static_cast<int>(target->y), nowMs(), time);
}

void onPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void onPointerFrame(void*, wl_pointer*) {}
void onPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void onPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void onPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// Filled by name: the seat is bound at version 5, so the events that later
// versions added (axis_value120, axis_relative_direction, ...) never come,
// and their members, which differ between wayland releases, stay null.
wl_pointer_listener makePointerListener() {
    wl_pointer_listener listener{};
    listener.enter = onPointerEnter;
    listener.leave = onPointerLeave;
    listener.motion = onPointerMotion;
    listener.button = onPointerButton;
    listener.axis = onPointerAxis;
    listener.frame = onPointerFrame;
    listener.axis_source = onPointerAxisSource;
    listener.axis_stop = onPointerAxisStop;
    listener.axis_discrete = onPointerAxisDiscrete;
    return listener;
}
const wl_pointer_listener pointerListener = makePointerListener();

// --- keyboard -------------------------------------------------------------------
void onKeymap(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) {
    close(fd);
}

void onKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    static_cast<Target*>(data)->line("focus-in");
}

void onKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<Target*>(data)->line("focus-out");
}

void onKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        static_cast<Target*>(data)->line("key-press %u 0 %lld", key, nowMs());
}

void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener keyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave,
                                               onKey,    onModifiers,     onRepeatInfo};

void onCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* target = static_cast<Target*>(data);
    // The seat's last pointer device gone (the program that made a virtual
    // pointer has ended): the next device comes with a pointer of its own.
    if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && target->pointer != nullptr) {
        wl_pointer_release(target->pointer);
        target->pointer = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && target->pointer == nullptr) {
        target->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(target->pointer, &pointerListener, target);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && target->keyboard == nullptr) {
        target->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(target->keyboard, &keyboardListener, target);
    }
}

void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {onCapabilities, onSeatName};

// --- globals ----------------------------------------------------------------------
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* target = static_cast<Target*>(data);
    auto bind = [&](const wl_interface* wanted, std::uint32_t most) {
        return wl_registry_bind(registry, name, wanted, version < most ? version : most);
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        target->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        target->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        target->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(target->shell, &shellListener, target);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && target->seat == nullptr) {
        // Version 5: pointer frames, which the listener above answers.
        target->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(target->seat, &seatListener, target);
    }
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

}  // namespace

int main(int argc, char** argv) {
    std::string title = "wl-click-target", appId = "wl-click-target";
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == "--app-id" && i + 1 < argc) {
            appId = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: wl-click-target [--title TEXT] [--app-id ID] [--out FILE]\n");
            return 2;
        }
    }
    Target target;
    if (out != nullptr && (target.log = std::fopen(out, "w")) == nullptr) {
        std::perror(out);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wl-click-target: no Wayland display\n");
        return 2;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &target);
    wl_display_roundtrip(display);
    if (target.compositor == nullptr || target.shm == nullptr || target.shell == nullptr) {
        std::fprintf(stderr, "wl-click-target: the compositor lacks wl_shm or xdg_wm_base\n");
        return 2;
    }
    target.surface = wl_compositor_create_surface(target.compositor);
    target.shellSurface = xdg_wm_base_get_xdg_surface(target.shell, target.surface);
    xdg_surface_add_listener(target.shellSurface, &surfaceListener, &target);
    target.toplevel = xdg_surface_get_toplevel(target.shellSurface);
    xdg_toplevel_add_listener(target.toplevel, &toplevelListener, &target);
    xdg_toplevel_set_title(target.toplevel, title.c_str());
    xdg_toplevel_set_app_id(target.toplevel, appId.c_str());
    wl_surface_commit(target.surface);

    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A signal wakes poll() with EINTR; the flag then ends the loop.
    while (!stopRequested && !target.closed) {
        if (wl_display_flush(display) < 0 && errno != EAGAIN) break;
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&readable, 1, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && wl_display_dispatch(display) < 0) break;
    }
    // Everything let go, so that a leak check of the tool sees none.
    for (wl_buffer* buffer : target.buffers) wl_buffer_destroy(buffer);
    if (target.pointer != nullptr) wl_pointer_destroy(target.pointer);
    if (target.keyboard != nullptr) wl_keyboard_destroy(target.keyboard);
    if (target.seat != nullptr) wl_seat_destroy(target.seat);
    xdg_toplevel_destroy(target.toplevel);
    xdg_surface_destroy(target.shellSurface);
    wl_surface_destroy(target.surface);
    xdg_wm_base_destroy(target.shell);
    wl_shm_destroy(target.shm);
    wl_compositor_destroy(target.compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
