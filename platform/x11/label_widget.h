// A static text control that paints by the LabelStyle rules.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/platform.h"

namespace ws::x11 {

class LabelWidget : public QWidget {
  public:
    LabelWidget(QWidget* parent, const QString& caption, const LabelStyle& style);

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setStyle(const LabelStyle& style);
    const LabelStyle& style() const { return style_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
    LabelStyle style_;
};

}  // namespace ws::x11
