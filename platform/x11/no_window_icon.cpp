#include "platform/x11/window_icon.h"

rt::Bytes clickerWindowIconPng() {
    return {nullptr, 0};
}
