// The window icon, a 32 x 32 PNG built into the program; empty when the
// build had none.
#pragma once

#include "platform/platform.h"

rt::Bytes clickerWindowIconPng();
