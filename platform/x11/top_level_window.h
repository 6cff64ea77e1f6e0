// The program's top-level window: fixed outer size with the frame counted,
// close requests and activation changes turned into window messages.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace ws::x11 {

class TopLevelWindow : public QWidget {
  public:
    TopLevelWindow(const QString& title, const QRect& outer);

    // Sizes the client area so that client plus frame is the outer size.
    void fitToFrame(const QMargins& frame);
    // Before the first show, under a window manager: learn the frame first,
    // so that the window is mapped at its final size.
    void prepareFirstShow();
    // After each show, which rewrites the size hints from Qt's logical size.
    void holdNativeClient();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRect outer_;
    // Set when Qt's logical geometry cannot give the client rectangle exactly.
    std::optional<QRect> nativeClient_;
    bool shownBefore_ = false;
};

TopLevelWindow* topLevelWithNativeId(WId window);
// The X window of the first top-level window still open (the program's
// main window, which is made first), 0 when there is none.
std::uint32_t mainWindowId();

}  // namespace ws::x11
