// A push button that reports clicks to its parent as WM_COMMAND/BN_CLICKED.
#pragma once

#include <QPushButton>

namespace ws::x11 {

class PushButton : public QPushButton {
  public:
    PushButton(QWidget* parent, int controlId, const QString& caption, bool defaultButton);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int controlId_;
};

}  // namespace ws::x11
