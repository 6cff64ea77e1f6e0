#include "app/clicker.h"
#include "platform/platform.h"

std::int32_t programEntry() {
    rt::initRuntime();
    rt::loadStartWindow(kMainWindow);
    rt::runMessageLoop();
    return 0;
}

void onExitClicked() {
    rt::destroyUnit(kMainWindow);
}
