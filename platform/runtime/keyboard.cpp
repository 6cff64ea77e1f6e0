// The main window's keyboard rules: Esc closes, Enter clicks a default-type
// button, Tab and Shift+Tab walk the focus order.
#include <algorithm>

#include "platform/runtime/runtime_state.h"

namespace rt {
namespace {

bool isDefaultButton(const Unit& u) {
    return u.handle != 0 && u.definition->kind == UnitKind::Button && u.definition->defaultButton;
}

void onEnter(Window& window, Unit* focused) {
    if (focused != nullptr && isDefaultButton(*focused)) {
        raiseClick(*focused);
        return;
    }
    for (Unit& u : window.units)
        if (isDefaultButton(u)) {
            raiseClick(u);
            return;
        }
}

void onTab(Window& window, Unit* focused, bool backward) {
    std::vector<Unit*> order = focusOrder(window);
    if (order.empty()) return;
    auto at = std::find(order.begin(), order.end(), focused);
    std::size_t next;
    if (at == order.end())
        next = backward ? order.size() - 1 : 0;
    else if (backward)
        next = (static_cast<std::size_t>(at - order.begin()) + order.size() - 1) % order.size();
    else
        next = (static_cast<std::size_t>(at - order.begin()) + 1) % order.size();
    ws::SetFocus(order[next]->handle);
}

}  // namespace

std::vector<Unit*> focusOrder(Window& window) {
    // Ascending tab-order value; equal values in the reverse order of definition.
    std::vector<Unit*> order;
    for (auto it = window.units.rbegin(); it != window.units.rend(); ++it)
        if (it->handle != 0 && it->definition->shown && it->definition->tabStop)
            order.push_back(&*it);
    std::stable_sort(order.begin(), order.end(), [](const Unit* a, const Unit* b) {
        return a->definition->tabOrder < b->definition->tabOrder;
    });
    return order;
}

void restoreFocus(Window& window) {
    Unit* saved = nullptr;
    if (ownerOf(window.focusOnDeactivation, &saved) == &window && saved != nullptr) {
        ws::SetFocus(saved->handle);
        return;
    }
    std::vector<Unit*> order = focusOrder(window);
    if (!order.empty()) ws::SetFocus(order.front()->handle);
}

bool keyFilter(ws::Handle h, unsigned virtualKey, unsigned modifiers) {
    Unit* focused = nullptr;
    Window* window = ownerOf(h, &focused);
    if (window == nullptr || !handlersMayRun()) return false;
    bool bare = (modifiers & (ws::MOD_ALT | ws::MOD_CONTROL | ws::MOD_SHIFT)) == 0;
    switch (virtualKey) {
        case ws::VK_ESCAPE:
            if (!bare) return false;
            ws::SendMessageA(window->handle, ws::WM_CLOSE, 0, 0);
            return true;
        case ws::VK_RETURN:
            if (!bare) return false;
            onEnter(*window, focused);
            return true;
        case ws::VK_TAB:
            // Tab with Ctrl or Alt does nothing here.
            if (bare || modifiers == ws::MOD_SHIFT) onTab(*window, focused, !bare);
            return true;
        default:
            return false;
    }
}

}  // namespace rt
