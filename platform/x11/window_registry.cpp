#include "platform/x11/window_registry.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/common/window_procs.h"
#include "platform/x11/default_procedure.h"

namespace ws::x11 {
namespace {

struct Registry {
    Handle next = kFirstHandle;
    std::map<Handle, WindowEntry> windows;
    std::unordered_map<const QWidget*, Handle> byWidget;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void collect(Handle window, std::vector<Handle>& out) {
    WindowEntry* entry = findWindow(window);
    if (entry == nullptr) return;
    out.push_back(window);
    for (Handle child : entry->children) collect(child, out);
}

}  // namespace

Handle registerWindow(QWidget* widget, WindowKind kind, Handle parent) {
    Registry& r = registry();
    Handle handle = r.next++;
    WindowEntry& entry = r.windows[handle];
    entry.handle = handle;
    entry.parent = parent;
    entry.kind = kind;
    entry.widget = widget;
    entry.key = widget;
    r.byWidget[widget] = handle;
    if (WindowEntry* parentEntry = findWindow(parent)) parentEntry->children.push_back(handle);
    procs::attach(handle, defaultWindowProc);
    return handle;
}

WindowEntry* findWindow(Handle window) {
    auto it = registry().windows.find(window);
    return it == registry().windows.end() ? nullptr : &it->second;
}

QWidget* widgetOf(Handle window) {
    WindowEntry* entry = findWindow(window);
    return entry == nullptr ? nullptr : entry->widget.data();
}

Handle handleOf(const QWidget* widget) {
    auto it = registry().byWidget.find(widget);
    return it == registry().byWidget.end() ? 0 : it->second;
}

Handle owningHandleOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (Handle handle = handleOf(widget)) return handle;
    }
    return 0;
}

std::vector<Handle> windowAndDescendants(Handle window) {
    std::vector<Handle> out;
    collect(window, out);
    return out;
}

void forgetWindow(Handle window) {
    Registry& r = registry();
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return;
    if (WindowEntry* parentEntry = findWindow(it->second.parent)) {
        auto& siblings = parentEntry->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    r.byWidget.erase(it->second.key);
    procs::detach(window);
    r.windows.erase(it);
}

std::vector<Handle> allWindows() {
    std::vector<Handle> out;
    for (const auto& [handle, entry] : registry().windows) out.push_back(handle);
    return out;
}

}  // namespace ws::x11
