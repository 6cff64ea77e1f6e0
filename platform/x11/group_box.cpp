#include "platform/x11/group_box.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/x11/text.h"

namespace ws::x11 {

GroupBox::GroupBox(QWidget* parent, const QString& caption, Colour captionColour, Colour back)
    : QWidget(parent), caption_(caption), captionColour_(captionColour), back_(back) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GroupBox::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor back = toQColor(back_);
    painter.fillRect(rect(), back);

    const QFontMetrics metrics(font());
    // The frame runs through the middle of the caption's line.
    const int frameTop = metrics.height() / 2;
    const QRect frame(0, frameTop, width() - 2, height() - frameTop - 2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(Qt::white);
    painter.drawRect(frame.translated(1, 1));

    if (caption_.isEmpty()) return;
    const int captionLeft = 8;
    const QRect captionRect(captionLeft, 0, metrics.horizontalAdvance(caption_), metrics.height());
    painter.fillRect(captionRect.adjusted(-2, 0, 2, 0), back);
    painter.setFont(font());
    painter.setPen(toQColor(captionColour_));
    painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

}  // namespace ws::x11
