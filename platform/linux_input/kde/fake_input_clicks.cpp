// Clicks through KWin's fake input protocol (org_kde_kwin_fake_input, as
// described by fake-input.xml of plasma-wayland-protocols). KWin offers it
// only to a program whose installed desktop entry lists it in
// X-KDE-Wayland-Interfaces. The buttons go where the pointer is, over native
// Wayland windows and X windows alike.
#include <QGuiApplication>
#include <QScreen>

#include "platform/linux_input/providers.h"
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
        org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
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
                org_kde_kwin_fake_input_pointer_motion(fakeInput_,
                                                       wl_fixed_from_int(static_cast<int>(dx)),
                                                       wl_fixed_from_int(static_cast<int>(dy)));
            }
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) button(BTN_LEFT, kPressed);
        if (flags & MOUSEEVENTF_LEFTUP) button(BTN_LEFT, kReleased);
        if (flags & MOUSEEVENTF_RIGHTDOWN) button(BTN_RIGHT, kPressed);
        if (flags & MOUSEEVENTF_RIGHTUP) button(BTN_RIGHT, kReleased);
        flushWayland();
    }

  private:
    void button(std::uint32_t code, std::uint32_t state) {
        org_kde_kwin_fake_input_button(fakeInput_, code, state);
    }

    org_kde_kwin_fake_input* fakeInput_;
    CursorReading* cursor_;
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
