// Window lifetime, visibility, focus, captions and the procedure calls.
#include <QApplication>
#include <QPushButton>

#include "platform/common/window_procs.h"
#include "platform/platform.h"
#include "platform/x11/group_box.h"
#include "platform/x11/hotkeys.h"
#include "platform/x11/label_widget.h"
#include "platform/x11/text.h"
#include "platform/x11/timers.h"
#include "platform/x11/top_level_window.h"
#include "platform/x11/window_registry.h"

namespace ws {

bool DestroyWindow(Handle window) {
    using namespace x11;
    WindowEntry* entry = findWindow(window);
    if (entry == nullptr || entry->destroying) return false;
    QPointer<QWidget> widget = entry->widget;
    const std::vector<Handle> doomed = windowAndDescendants(window);
    for (Handle handle : doomed) findWindow(handle)->destroying = true;
    for (Handle handle : doomed) {
        if (findWindow(handle) != nullptr) procs::send(handle, WM_DESTROY, 0, 0);
    }
    for (Handle handle : doomed) {
        killTimersOf(handle);
        releaseHotkeysOf(handle);
    }
    // The last message of each window, children before their parent.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        procs::send(*it, WM_NCDESTROY, 0, 0);
        forgetWindow(*it);
    }
    if (widget) {
        // Often called from inside the widget's own event handling.
        widget->hide();
        widget->deleteLater();
    }
    return true;
}

bool IsWindow(Handle window) {
    return x11::findWindow(window) != nullptr;
}

bool ShowWindow(Handle window, int command) {
    using namespace x11;
    WindowEntry* entry = findWindow(window);
    if (entry == nullptr || !entry->widget) return false;
    QWidget* widget = entry->widget;
    const bool wasVisible = widget->isVisible();
    auto* topLevel =
        entry->kind == WindowKind::TopLevel ? static_cast<TopLevelWindow*>(widget) : nullptr;
    switch (command) {
        case SW_HIDE:
            widget->hide();
            break;
        case SW_SHOWNA:
            if (topLevel != nullptr) {
                topLevel->prepareFirstShow();
                topLevel->setAttribute(Qt::WA_ShowWithoutActivating, true);
            }
            widget->show();
            if (topLevel != nullptr) topLevel->holdNativeClient();
            break;
        default:  // SW_SHOWNORMAL and every other showing command
            if (topLevel != nullptr) {
                topLevel->prepareFirstShow();
                topLevel->setAttribute(Qt::WA_ShowWithoutActivating, false);
                topLevel->show();
                topLevel->holdNativeClient();
                topLevel->raise();
                // Also without a window manager the keyboard focus comes here.
                topLevel->activateWindow();
            } else {
                widget->show();
            }
            break;
    }
    return wasVisible;
}

Handle GetFocus() {
    return x11::owningHandleOf(QApplication::focusWidget());
}

void SetFocus(Handle window) {
    if (QWidget* widget = x11::widgetOf(window)) widget->setFocus(Qt::OtherFocusReason);
}

bool SetWindowTextA(Handle window, const char* text) {
    using namespace x11;
    WindowEntry* entry = findWindow(window);
    if (entry == nullptr || !entry->widget) return false;
    QWidget* widget = entry->widget;
    switch (entry->kind) {
        case WindowKind::TopLevel:
            widget->setWindowTitle(fromGbk(text));
            break;
        case WindowKind::Label:
            static_cast<LabelWidget*>(widget)->setCaption(fromGbkLines(text));
            break;
        case WindowKind::GroupBox:
            static_cast<GroupBox*>(widget)->setCaption(fromGbk(text));
            break;
        case WindowKind::Button:
            static_cast<QPushButton*>(widget)->setText(fromGbk(text));
            break;
        case WindowKind::ComboBox:
        case WindowKind::Hidden:
            widget->setWindowTitle(fromGbk(text));
            break;
    }
    return true;
}

bool InvalidateRect(Handle window, const void*, bool) {
    QWidget* widget = x11::widgetOf(window);
    if (widget == nullptr) return false;
    widget->update();
    return true;
}

void SetLabelStyle(Handle label, const LabelStyle& style) {
    if (auto* widget = dynamic_cast<x11::LabelWidget*>(x11::widgetOf(label))) {
        widget->setStyle(style);
    }
}

WindowLong SetWindowLongA(Handle window, int index, WindowLong value) {
    return procs::setWindowLong(window, index, value);
}

WindowLong GetWindowLongA(Handle window, int index) {
    return procs::getWindowLong(window, index);
}

LResult CallWindowProcA(WindowProc proc, Handle window, unsigned message, WParam wParam,
                        LParam lParam) {
    return proc == nullptr ? 0 : proc(window, message, wParam, lParam);
}

LResult SendMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return procs::send(window, message, wParam, lParam);
}

}  // namespace ws
