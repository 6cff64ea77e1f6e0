#include "platform/x11/label_widget.h"

#include <QPainter>

#include "platform/x11/text.h"

namespace ws::x11 {

LabelWidget::LabelWidget(QWidget* parent, const QString& caption, const LabelStyle& style)
    : QWidget(parent), caption_(caption), style_(style) {
    // Everything is painted here; nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LabelWidget::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void LabelWidget::setStyle(const LabelStyle& style) {
    style_ = style;
    update();
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(style_.back));
    painter.setFont(font());
    const int flags = style_.wordWrap ? Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap
                                      : Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (style_.raised) {
        painter.setPen(Qt::white);
        painter.drawText(rect().translated(1, 1), flags, caption_);
    }
    painter.setPen(toQColor(style_.text));
    painter.drawText(rect(), flags, caption_);
}

}  // namespace ws::x11
