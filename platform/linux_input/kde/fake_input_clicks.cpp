// Clicks through KWin's fake input protocol (org_kde_kwin_fake_input, as
// described by fake-input.xml of plasma-wayland-protocols). KWin offers it
// only to a program whose installed desktop entry lists it in
// X-KDE-Wayland-Interfaces. The buttons go where the pointer is, over native
// Wayland windows and X windows alike.
#include <QGuiApplication>
#include <QScreen>

#include "platform/linux_input/providers.h"
#include "platform/linux_input/separated_presses.h"
#include "platform/linux_input/wayland_connection.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include "fake-input-client-protocol.h"

namespace ws::linux_input {
namespace {

constexpr std::uint32_t kReleased = 0, kPressed = 1;

class FakeInputInjection : public ClickInjection {
  public:
    FakeInputInjection(org_kde_kwin_fake_input* fakeInput, CursorReading* cursor)
        : fakeInput_(fakeInput), cursor_(cursor) {}

    // The reading the tick took is where the pointer is, unless something
    // else asks for another place: only then is the pointer moved.
    void moveTo(int x, int y) override {
        Point now{};
        if (cursor_ != nullptr && cursor_->read(&now) && now.x == x && now.y == y) {
            return;
        }
        // Absolute motion came with version 3; before it, the pointer stays.
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(fakeInput_)) <
            ORG_KDE_KWIN_FAKE_INPUT_POINTER_MOTION_ABSOLUTE_SINCE_VERSION) {
            return;
        }
        presses_.post([this, x, y] {
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, wl_fixed_from_int(x),
                                                            wl_fixed_from_int(y));
        });
        flushWayland();
    }

    void inject(unsigned flags, unsigned dx, unsigned dy) override {
        if (flags & MOUSEEVENTF_MOVE) {
            if (flags & MOUSEEVENTF_ABSOLUTE) {
                // Normalised 0..65535 over the whole desktop.
                const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
                moveTo(desktop.x() + static_cast<int>((dx & 0xFFFF) * desktop.width() / 65536),
                       desktop.y() + static_cast<int>((dy & 0xFFFF) * desktop.height() / 65536));
            } else {
                presses_.post([this, dx, dy] {
                    org_kde_kwin_fake_input_pointer_motion(fakeInput_,
                                                           wl_fixed_from_int(static_cast<int>(dx)),
                                                           wl_fixed_from_int(static_cast<int>(dy)));
                });
            }
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) button(BTN_LEFT, kPressed);
        if (flags & MOUSEEVENTF_LEFTUP) button(BTN_LEFT, kReleased);
        if (flags & MOUSEEVENTF_RIGHTDOWN) button(BTN_RIGHT, kPressed);
        if (flags & MOUSEEVENTF_RIGHTUP) button(BTN_RIGHT, kReleased);
        flushWayland();
        presses_.callEnded();
    }

  private:
    void button(std::uint32_t code, std::uint32_t state) {
        presses_.post(
            [this, code, state] { org_kde_kwin_fake_input_button(fakeInput_, code, state); },
            state == kPressed ? code : 0, state == kReleased ? code : 0);
    }

    org_kde_kwin_fake_input* fakeInput_;
    CursorReading* cursor_;
    // KWin stamps the events as it reads them, and so does the Xwayland
    // behind it. Chromium 156 as a native client of KWin 5.27 stamps them
    // itself and counted double clicks without holding; behind KWin's
    // Xwayland, a double click every 50 ms on a machine loaded twice past its
    // cores, the presses shared a time in every tick unheld, in 11 of 32
    // ticks held 2 ms, 5 of 32 held 3 ms, 3 of 48 held 4 ms, none of 80 held
    // 5 ms; at 1000 ms, 0 and 1 of 4 ticks were double clicks held 2 ms, 4 of
    // 4 held 5 ms.
    SeparatedPresses presses_{5, flushWayland};
};

}  // namespace

ClickInjection* kwinFakeInput(CursorReading* cursor) {
    static FakeInputInjection* injection = nullptr;
    if (injection == nullptr) {
        auto* fakeInput = static_cast<org_kde_kwin_fake_input*>(
            bindWaylandGlobal(&org_kde_kwin_fake_input_interface, 4));
        if (fakeInput == nullptr) return nullptr;
        org_kde_kwin_fake_input_authenticate(fakeInput, "Brivolt鼠标自动点击器",
                                             "clicks the mouse automatically where the pointer is");
        flushWayland();
        injection = new FakeInputInjection(fakeInput, cursor);
    }
    return injection;
}

}  // namespace ws::linux_input
