#include "platform/x11/top_level_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cmath>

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

namespace {

// Qt keeps a screen's top-left corner in device pixels and scales from
// there: place and size each scaled, to the nearest pixel, as Qt maps them.
QRect toDevice(const QRect& logical, QPoint origin, qreal scale) {
    const QPoint offset = logical.topLeft() - origin;
    return QRect(origin + QPoint(qRound(offset.x() * scale), qRound(offset.y() * scale)),
                 QSize(qRound(logical.width() * scale), qRound(logical.height() * scale)));
}

QPoint toLogical(QPoint device, QPoint origin, qreal scale) {
    const QPoint offset = device - origin;
    return origin + QPoint(qRound(offset.x() / scale), qRound(offset.y() / scale));
}

}  // namespace

void TopLevelWindow::fitToFrame(const QMargins& frame) {
    // The definition's outer rectangle scales as a whole, as Windows scales
    // a window that knows no DPI; the frame is the window manager's, already
    // in device pixels, and the client area gets what is left.
    const qreal scale = devicePixelRatioF();
    const QPoint origin = screen() != nullptr ? screen()->geometry().topLeft() : QPoint();
    const QRect client = toDevice(outer_, origin, scale).marginsRemoved(frame);
    if (!client.isValid()) return;
    // Rounded up, so that what Qt paints covers the whole client area.
    const QSize size(static_cast<int>(std::ceil(client.width() / scale - 1e-9)),
                     static_cast<int>(std::ceil(client.height() / scale - 1e-9)));
    setFixedSize(size);
    // The client's own position: with the frame known, Qt asks for static gravity.
    setGeometry(QRect(toLogical(client.topLeft(), origin, scale), size));
    // Scaled, Qt's size hints hold the window to whole logical pixels (an
    // odd frame at 2 leaves an odd client height; at 1.5 most sizes fall
    // between two logical ones): the X window gets its exact rectangle.
    nativeClient_.reset();
    if (scale != 1.0) nativeClient_ = client;
    if (isVisible()) holdNativeClient();
}

void TopLevelWindow::holdNativeClient() {
    if (nativeClient_) holdNativeGeometry(winId(), *nativeClient_);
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
