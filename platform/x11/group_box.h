// A captioned, etched frame that contains other controls; their positions
// count from its top-left corner.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/platform.h"

namespace ws::x11 {

class GroupBox : public QWidget {
  public:
    GroupBox(QWidget* parent, const QString& caption, Colour captionColour, Colour back);

    void setCaption(const QString& caption);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
    Colour captionColour_;
    Colour back_;
};

}  // namespace ws::x11
