// Every input of a fuzz target runs the program as a fresh process would,
// in the same process: the runtime, the services, the handlers and the fake
// window system go back to their state at process start before and after it.
#pragma once

#include "app/clicker.h"
#include "input/hotkey_service.h"
#include "platform/fake/fake.h"
#include "platform/runtime/runtime_state.h"

inline void freshProgram() {
    rt::runtime() = rt::Runtime{};
    resetHotkeyService();
    startHotkeyId = 0;
    stopHotkeyId = 0;
    fake::reset();
}
