// A drop-down list without edit field that answers the CB_ messages.
#pragma once

#include <QComboBox>

#include "platform/platform.h"

namespace ws::x11 {

class ItemHeightDelegate;

class ComboBox : public QComboBox {
  public:
    explicit ComboBox(QWidget* parent);

    // CB_GETCURSEL, CB_SETCURSEL, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT; 0 for the rest.
    LResult answer(unsigned message, WParam wParam, LParam lParam);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ItemHeightDelegate* delegate_;
};

}  // namespace ws::x11
