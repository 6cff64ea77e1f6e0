// The handlers that the window definition may bind, by name.
#include "app/clicker.h"
#include "platform/platform.h"

namespace {

const rt::HandlerEntry handlers[] = {
    {"registerStartStopHotkeys", &registerStartStopHotkeys, nullptr},
    {"onExitClicked", &onExitClicked, nullptr},
    {"startClicking", &startClicking, nullptr},
    {"stopClicking", &stopClicking, nullptr},
    {"onClickTick", &onClickTick, nullptr},
    {"onPositionTick", &onPositionTick, nullptr},
    {"onHotkeyFeedback", nullptr, &onHotkeyFeedback},
};

}  // namespace

const rt::HandlerTable& programHandlers() {
    static const rt::HandlerTable table{handlers, sizeof handlers / sizeof handlers[0]};
    return table;
}
