#include "app/clicker.h"
#include "platform/platform.h"

namespace {
enum : std::int32_t { kSelection = 19, kInterval = 8 };
}

void startClicking() {
    // Item i of the rate box is the i-th interval; the texts are not parsed.
    if (rt::readIntProperty(kMainWindow, "组合框2", kSelection) == 0)
        rt::writeIntProperty(kMainWindow, "时钟1", kInterval, 1);
    else if (rt::readIntProperty(kMainWindow, "组合框2", kSelection) == 1)
        rt::writeIntProperty(kMainWindow, "时钟1", kInterval, 50);
    else if (rt::readIntProperty(kMainWindow, "组合框2", kSelection) == 2)
        rt::writeIntProperty(kMainWindow, "时钟1", kInterval, 500);
    else if (rt::readIntProperty(kMainWindow, "组合框2", kSelection) == 3)
        rt::writeIntProperty(kMainWindow, "时钟1", kInterval, 1000);
}

void stopClicking() {
    rt::writeIntProperty(kMainWindow, "时钟1", kInterval, 0);
}
