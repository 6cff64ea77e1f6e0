// The window manager's frame around a top-level window (_NET_FRAME_EXTENTS),
// so that the outer size can be made exact. Without a window manager there
// is no frame.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <optional>

namespace ws::x11 {

bool windowManagerRunning();
// Asks the window manager to publish the frame it will give the window,
// also before the window is mapped.
void requestFrameExtents(WId window);
std::optional<QMargins> readFrameExtents(WId window);
// Polls for the published frame until the deadline.
std::optional<QMargins> waitForFrameExtents(WId window, int milliseconds);
// Calls onFrameExtentsChanged whenever a window's frame is published anew.
void watchFrameExtents();
void onFrameExtentsChanged(WId window);
// Gives a top-level X window a client rectangle in device pixels (root
// coordinates) that Qt's logical geometry cannot express at a fractional or
// odd scale: its fixed-size hints and its geometry. Qt writes the hints
// anew when it shows the window, so this comes after.
void holdNativeGeometry(WId window, const QRect& device);

}  // namespace ws::x11
