#include "app/clicker.h"
#include "input/click_injector.h"
#include "platform/platform.h"

namespace {
enum : std::int32_t { kSelection = 19 };
}

void onClickTick() {
    std::int32_t kind = rt::readIntProperty(kMainWindow, "组合框1", kSelection);
    if (kind < LeftSingle || kind > RightDouble) return;
    std::int32_t x = rt::getCursorX();
    std::int32_t y = rt::getCursorY();
    simulateMouseClick(x, y, kind);
}
