#include "platform/x11/push_button.h"

#include <QKeyEvent>

#include "platform/common/window_procs.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {

PushButton::PushButton(QWidget* parent, int controlId, const QString& caption, bool defaultButton)
    : QPushButton(caption, parent), controlId_(controlId) {
    setAutoDefault(false);
    setDefault(defaultButton);  // only the heavier frame: Enter is the key filter's business
    connect(this, &QPushButton::clicked, this, [this] {
        const Handle self = handleOf(this);
        WindowEntry* entry = findWindow(self);
        if (entry == nullptr || entry->destroying) return;
        const WParam wParam =
            static_cast<WParam>(controlId_ & 0xFFFF) | (static_cast<WParam>(BN_CLICKED) << 16);
        procs::send(entry->parent, WM_COMMAND, wParam, static_cast<LParam>(self));
    });
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace ws::x11
