// The window definition: what a window and its units are, read from the
// text built into the program (see app/main_window.def for the format).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace rt {

enum class UnitKind { Window, GroupBox, Label, Button, ComboBox, Timer };

struct UnitDefinition {
    std::string name;
    UnitKind kind = UnitKind::Label;
    std::string container;  // empty: the window itself
    int left = 0, top = 0, width = 0, height = 0;
    bool shown = true;
    bool tabStop = false;
    int tabOrder = 0;
    std::optional<std::string> caption;
    int fontPixels = 0;  // 0: the default GUI font
    std::string fontFace;
    ws::Colour textColour = 0x00000000;
    ws::Colour backColour = ws::kDefaultColour;
    bool wordWrap = false;
    bool raised = false;
    bool defaultButton = false;
    std::vector<std::string> items;
    int selection = -1;
    int interval = 0;
    std::map<int, std::string> events;  // event index -> handler name
};

struct WindowDefinition {
    std::int32_t id = 0;
    std::string title;
    int left = 0, top = 0, width = 0, height = 0;
    ws::Colour backColour = ws::kDefaultColour;
    std::map<int, std::string> events;
    std::vector<UnitDefinition> units;  // in the order of definition
};

// Nullopt when the text is not a well-formed definition: unknown keywords,
// bad numbers, NUL bytes, duplicate or missing units, containers that are no
// group box.
std::optional<std::vector<WindowDefinition>> parseDefinitions(Bytes text);

}  // namespace rt
