// The window manager's frame around a top-level window (_NET_FRAME_EXTENTS),
// so that the outer size can be made exact. Without a window manager there
// is no frame.
#pragma once

#include <QMargins>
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

}  // namespace ws::x11
