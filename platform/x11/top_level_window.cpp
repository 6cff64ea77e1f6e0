#include "platform/x11/top_level_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include "platform/common/window_procs.h"
#include "platform/x11/application.h"
#include "platform/x11/text.h"
#include "platform/x11/window_icon.h"
#include "platform/x11/window_manager.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {

TopLevelWindow::TopLevelWindow(const QString& title, const QRect& outer)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      outer_(outer) {
    setWindowTitle(title);
    QPalette background = palette();
    background.setColor(QPalette::Window, buttonFace());
    setPalette(background);
    setAutoFillBackground(true);
    setFont(defaultGuiFont());
    const rt::Bytes icon = clickerWindowIconPng();
    QPixmap pixmap;
    if (icon.size > 0 && pixmap.loadFromData(icon.data, static_cast<uint>(icon.size), "PNG")) {
        setWindowIcon(QIcon(pixmap));
    }
    // Until a window manager tells otherwise there is no frame.
    setFixedSize(outer.size());
    move(outer.topLeft());  // the frame's top-left corner
    winId();
}

void TopLevelWindow::fitToFrame(const QMargins& frame) {
    const QSize client(outer_.width() - frame.left() - frame.right(),
                       outer_.height() - frame.top() - frame.bottom());
    if (!client.isValid()) return;
    setFixedSize(client);
    // The client's own position: with the frame known, Qt asks for static gravity.
    setGeometry(QRect(outer_.topLeft() + QPoint(frame.left(), frame.top()), client));
}

void TopLevelWindow::prepareFirstShow() {
    if (shownBefore_) return;
    shownBefore_ = true;
    if (!windowManagerRunning()) return;
    requestFrameExtents(winId());
    if (auto frame = waitForFrameExtents(winId(), 500)) fitToFrame(*frame);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
    // The window goes only if its procedure decides so (DestroyWindow).
    event->ignore();
    const Handle self = handleOf(this);
    WindowEntry* entry = findWindow(self);
    if (entry != nullptr && !entry->destroying) procs::send(self, WM_CLOSE, 0, 0);
}

bool TopLevelWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const Handle self = handleOf(this);
        WindowEntry* entry = findWindow(self);
        if (entry != nullptr && !entry->destroying) {
            const WParam state = event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE;
            procs::send(self, WM_ACTIVATE, state, 0);
        }
    }
    return handled;
}

TopLevelWindow* topLevelWithNativeId(WId window) {
    for (Handle handle : allWindows()) {
        WindowEntry* entry = findWindow(handle);
        if (entry == nullptr || entry->kind != WindowKind::TopLevel || !entry->widget) continue;
        auto* topLevel = static_cast<TopLevelWindow*>(entry->widget.data());
        if (topLevel->internalWinId() == window) return topLevel;
    }
    return nullptr;
}

std::uint32_t mainWindowId() {
    // Handles grow with every window made: the smallest is the oldest.
    for (Handle handle : allWindows()) {
        WindowEntry* entry = findWindow(handle);
        if (entry == nullptr || entry->kind != WindowKind::TopLevel || !entry->widget ||
            entry->destroying)
            continue;
        return static_cast<std::uint32_t>(entry->widget->internalWinId());
    }
    return 0;
}

void onFrameExtentsChanged(WId window) {
    TopLevelWindow* topLevel = topLevelWithNativeId(window);
    if (topLevel == nullptr) return;
    if (auto frame = readFrameExtents(window)) topLevel->fitToFrame(*frame);
}

}  // namespace ws::x11

namespace ws {

Handle CreateTopLevelWindow(const TopLevelOptions& options) {
    if (!x11::applicationRunning()) return 0;
    if (options.width <= 0 || options.height <= 0) return 0;
    auto* window =
        new x11::TopLevelWindow(x11::fromGbk(options.title),
                                QRect(options.left, options.top, options.width, options.height));
    return x11::registerWindow(window, x11::WindowKind::TopLevel, 0);
}

}  // namespace ws
