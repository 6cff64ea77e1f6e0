// Starting the clicker on the fake window system, and naming its units.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/clicker.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

inline ws::Handle unit(const char* name) {
    return rt::getWindowHandle(kMainWindow, name);
}
inline ws::Handle mainWindow() {
    return rt::getWindowHandle(kMainWindow);
}

// Loads the main window as the program does, without running the loop.
inline void loadProgram() {
    ws::Startup(0, nullptr);
    rt::initRuntime();
    rt::loadStartWindow(kMainWindow);
}

// Runs the message loop until `end` (virtual ms) or until the program quits;
// returns what the loop returned.
inline int runUntil(std::int64_t end) {
    fake::endAt(end);
    rt::runMessageLoop();
    return fake::quitPosted().value_or(fake::kLoopEnded);
}

inline std::string caption(const char* name) {
    char* text = rt::readTextProperty(kMainWindow, name, 8);
    std::string copy = text;
    rt::freeMemory(text);
    return copy;
}

// Runs `run`, which must end the process with a fatal error: exit code -1
// after exactly one stop box titled "错误". Returns the box's text.
template <class Run>
std::string fatalErrorText(Run run) {
    try {
        run();
        ADD_FAILURE() << "no fatal error";
    } catch (const fake::ProcessExit& exit) {
        EXPECT_EQ(exit.code, -1);
    }
    if (fake::messageBoxes().size() != 1) {
        ADD_FAILURE() << fake::messageBoxes().size() << " message boxes";
        return {};
    }
    EXPECT_EQ(fake::messageBoxes()[0].caption, "错误");
    EXPECT_EQ(fake::messageBoxes()[0].type, ws::MB_ICONSTOP | ws::MB_OK);
    return fake::messageBoxes()[0].text;
}

// Button events injected so far, as mouse_event flags.
inline std::vector<unsigned> buttonFlags() {
    std::vector<unsigned> flags;
    for (const auto& e : fake::inputEvents())
        if (e.kind == fake::InputEvent::Button) flags.push_back(e.flags);
    return flags;
}
