#include "platform/x11/combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyledItemDelegate>

namespace ws::x11 {

class ItemHeightDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int itemHeight = 0;  // 0: the font's line height

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(itemHeight > 0 ? itemHeight : option.fontMetrics.height());
        return hint;
    }
};

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent), delegate_(new ItemHeightDelegate(this)) {
    setEditable(false);
    setInsertPolicy(QComboBox::InsertAtBottom);
    setItemDelegate(delegate_);
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    // A drop-down list opens with F4 or Alt+Up/Down, not with Space.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ComboBox::paintEvent(QPaintEvent*) {
    // Drawn like a native drop-down list: a narrow arrow button, so that the
    // item texts of a 72-pixel box keep their last character.
    constexpr int kArrowWidth = 15;
    QPainter p(this);
    const QRect box = rect();
    p.fillRect(box, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(box.adjusted(0, 0, -1, -1));

    const QRect button(box.right() - kArrowWidth, box.top() + 1, kArrowWidth, box.height() - 2);
    p.fillRect(button, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(button.topLeft(), button.bottomLeft());
    const QPoint centre = button.center() + QPoint(1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ButtonText));
    p.drawPolygon(
        QPolygon({centre + QPoint(-3, -2), centre + QPoint(4, -2), centre + QPoint(0, 2)}));

    const QRect field(box.left() + 2, box.top() + 2, button.left() - box.left() - 3,
                      box.height() - 4);
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    p.drawText(field.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               currentText());
}

LResult ComboBox::answer(unsigned message, WParam wParam, LParam lParam) {
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
        case CB_GETCURSEL:
            return currentIndex();
        case CB_SETCURSEL:
            if (index < 0 || index >= count()) {
                setCurrentIndex(-1);
                return -1;  // CB_ERR, also when the selection is cleared
            }
            setCurrentIndex(index);
            return index;
        case CB_GETITEMHEIGHT:
            if (index == -1) return height();
            return delegate_->itemHeight > 0 ? delegate_->itemHeight
                                             : QFontMetrics(font()).height();
        case CB_SETITEMHEIGHT:
            if (lParam <= 0 || lParam > 255) return -1;
            if (index == -1) {
                setFixedHeight(static_cast<int>(lParam));
            } else {
                delegate_->itemHeight = static_cast<int>(lParam);
                if (view() != nullptr) view()->doItemsLayout();
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace ws::x11
