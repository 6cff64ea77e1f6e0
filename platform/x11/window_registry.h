// The windows of the program: handles, the widget behind each, and the
// parent/child tree that DestroyWindow walks.
//
// Handles are our own counters, not X window ids: most controls are
// alien (non-native) Qt widgets without an X window of their own. They
// start at kFirstHandle and are never reused within a run, so a stale
// handle stays invalid.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/platform.h"

namespace ws::x11 {

enum class WindowKind { TopLevel, GroupBox, Label, Button, ComboBox, Hidden };

constexpr Handle kFirstHandle = 0x10001;

struct WindowEntry {
    Handle handle = 0;
    Handle parent = 0;
    WindowKind kind = WindowKind::Hidden;
    QPointer<QWidget> widget;
    const QWidget* key = nullptr;  // the widget's address, valid as a key after deletion
    std::vector<Handle> children;  // in creation order
    bool destroying = false;
};

// Gives the widget a handle and the default window procedure.
Handle registerWindow(QWidget* widget, WindowKind kind, Handle parent);
WindowEntry* findWindow(Handle window);
QWidget* widgetOf(Handle window);
// The handle of the widget itself, 0 when it has none.
Handle handleOf(const QWidget* widget);
// The handle of the widget or of its nearest ancestor that has one.
Handle owningHandleOf(const QWidget* widget);
// The window, then its descendants, depth first.
std::vector<Handle> windowAndDescendants(Handle window);
// Removes the window from the tree and its procedure from the table.
void forgetWindow(Handle window);
std::vector<Handle> allWindows();

}  // namespace ws::x11
