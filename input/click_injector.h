// One mouse click of a chosen kind at a screen position: a cursor move, then
// the button events back to back, so that a double click counts as one.
#pragma once

#include <cstdint>

enum ClickKind : std::int32_t {
    LeftSingle = 0,
    LeftDouble = 1,
    RightSingle = 2,
    RightDouble = 3,
};

// Kinds outside 0..3 click like LeftSingle.
void simulateMouseClick(std::int32_t x, std::int32_t y, std::int32_t kind = LeftSingle);
