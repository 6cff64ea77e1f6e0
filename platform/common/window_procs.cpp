#include "platform/common/window_procs.h"

#include <unordered_map>

namespace ws::procs {
namespace {

std::unordered_map<Handle, WindowProc>& table() {
    static std::unordered_map<Handle, WindowProc> procs;
    return procs;
}

}  // namespace

void attach(Handle window, WindowProc proc) {
    table()[window] = proc;
}

void detach(Handle window) {
    table().erase(window);
}

bool attached(Handle window) {
    return table().count(window) != 0;
}

WindowLong setWindowLong(Handle window, int index, WindowLong value) {
    auto it = table().find(window);
    if (index != GWL_WNDPROC || it == table().end() || value == 0) return 0;
    WindowLong previous = reinterpret_cast<WindowLong>(it->second);
    it->second = reinterpret_cast<WindowProc>(value);
    return previous;
}

WindowLong getWindowLong(Handle window, int index) {
    auto it = table().find(window);
    if (index != GWL_WNDPROC || it == table().end()) return 0;
    return reinterpret_cast<WindowLong>(it->second);
}

LResult send(Handle window, unsigned message, WParam wParam, LParam lParam) {
    auto it = table().find(window);
    if (it == table().end()) return 0;
    // Copy first: the procedure may replace itself or destroy the window.
    WindowProc proc = it->second;
    return proc(window, message, wParam, lParam);
}

}  // namespace ws::procs
