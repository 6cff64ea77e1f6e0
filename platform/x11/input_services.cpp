// The choice of input providers for the session, and the pointer calls that
// go to them.
#include "platform/x11/input_services.h"

namespace ws::x11 {
namespace {

InputServices chosen;

}  // namespace

void chooseInputServices() {
    chosen.hotkeys = xKeyGrabs();
    chosen.clicks = xtestInjection();
    chosen.cursor = xQueryPointerReading();
}

const InputServices& inputServices() {
    return chosen;
}

bool injectedClicksPending() {
    return chosen.clicks != nullptr && chosen.clicks->pending();
}

}  // namespace ws::x11

namespace ws {

int GetCursorPos(Point* point) {
    x11::CursorReading* cursor = x11::inputServices().cursor;
    if (cursor == nullptr || point == nullptr) return 0;
    return cursor->read(point) ? 1 : 0;
}

int SetCursorPos(int x, int y) {
    x11::ClickInjection* clicks = x11::inputServices().clicks;
    if (clicks == nullptr) return 0;
    clicks->moveTo(x, y);
    return 1;
}

void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned, std::uintptr_t) {
    if (x11::ClickInjection* clicks = x11::inputServices().clicks) clicks->inject(flags, dx, dy);
}

}  // namespace ws
