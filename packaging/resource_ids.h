// Resource identifiers shared by the program's .rc and its window system.
#pragma once

#define CLICKER_ICON 1
