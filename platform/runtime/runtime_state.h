// The form runtime's own state, shared by its files: the definitions read at
// start, the live windows with their units, and the run's flags.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/runtime/definition.h"

namespace rt {

struct Unit {
    const UnitDefinition* definition = nullptr;
    ws::Handle handle = 0;  // 0 once destroyed
    std::string caption;
    ws::Colour textColour = 0;
    int interval = 0;
    PlainHandler plainHandler = nullptr;        // event 0: click or period
    FeedbackHandler feedbackHandler = nullptr;  // event 0 of a label
};

struct Window {
    const WindowDefinition* definition = nullptr;
    ws::Handle handle = 0;
    std::vector<Unit> units;  // in the order of definition
    ws::Handle focusOnDeactivation = 0;
    bool alive = true;
};

struct Runtime {
    std::vector<WindowDefinition> definitions;
    bool initialised = false;
    std::vector<std::unique_ptr<Window>> windows;
    std::unordered_map<ws::Handle, ws::WindowProc> previousProcs;
    bool failed = false;  // a fatal error occurred: no handler runs any more
    bool ended = false;   // clean-up has begun: no handler runs any more
    std::uint32_t randomState = 1;
    int exitCode = 0;
};

Runtime& runtime();

// A private message: destroy the window it is posted to.
constexpr unsigned kDestroyRequest = ws::WM_USER + 0x7E01;

Window* findWindow(std::int32_t windowId);
Unit* findUnit(std::int32_t windowId, const char* name);
// The window, and the unit (null for the window itself), that own a handle.
Window* ownerOf(ws::Handle handle, Unit** unit);
bool anyWindowAlive();

bool handlersMayRun();
void raisePlain(PlainHandler handler);
void raiseClick(Unit& button);

// Writes a timer unit's interval with the timer rules.
void setTimerInterval(Unit& timer, std::int32_t interval);
void startTimer(Unit& timer);

bool keyFilter(ws::Handle window, unsigned virtualKey, unsigned modifiers);
std::vector<Unit*> focusOrder(Window& window);
void restoreFocus(Window& window);

// Clean-up after the message loop; returns the process exit code.
int endProgram();

}  // namespace rt
