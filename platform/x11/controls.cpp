// CreateControl and AddComboItem: the child windows of the program.
#include <QPalette>

#include "platform/platform.h"
#include "platform/x11/combo_box.h"
#include "platform/x11/group_box.h"
#include "platform/x11/label_widget.h"
#include "platform/x11/push_button.h"
#include "platform/x11/text.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {
namespace {

// The box of a drop-down list; the rest of its height is the opened list.
constexpr int kComboBoxHeight = 20;

QWidget* createComboBox(QWidget* parent, const ControlOptions& options) {
    auto* combo = new ComboBox(parent);
    QPalette colours = combo->palette();
    if (options.label.back != kDefaultColour) {
        colours.setColor(QPalette::Base, toQColor(options.label.back));
        colours.setColor(QPalette::Button, toQColor(options.label.back));
    }
    colours.setColor(QPalette::Text, toQColor(options.label.text));
    colours.setColor(QPalette::ButtonText, toQColor(options.label.text));
    combo->setPalette(colours);
    combo->setFocusPolicy(Qt::StrongFocus);
    return combo;
}

QWidget* createWidget(QWidget* parent, const ControlOptions& options) {
    switch (options.kind) {
        case ControlKind::GroupBox:
            return new GroupBox(parent, fromGbk(options.text), options.label.text,
                                options.label.back);
        case ControlKind::Label:
            return new LabelWidget(parent, fromGbkLines(options.text), options.label);
        case ControlKind::Button: {
            auto* button =
                new PushButton(parent, options.id, fromGbk(options.text), options.defaultButton);
            button->setFocusPolicy(Qt::StrongFocus);
            return button;
        }
        case ControlKind::ComboBox:
            return createComboBox(parent, options);
        case ControlKind::Hidden:
            return new QWidget(parent);
    }
    return nullptr;
}

WindowKind windowKindOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
            return WindowKind::GroupBox;
        case ControlKind::Label:
            return WindowKind::Label;
        case ControlKind::Button:
            return WindowKind::Button;
        case ControlKind::ComboBox:
            return WindowKind::ComboBox;
        case ControlKind::Hidden:
            return WindowKind::Hidden;
    }
    return WindowKind::Hidden;
}

}  // namespace
}  // namespace ws::x11

namespace ws {

Handle CreateControl(const ControlOptions& options) {
    using namespace x11;
    WindowEntry* parentEntry = findWindow(options.parent);
    if (parentEntry == nullptr || parentEntry->destroying || !parentEntry->widget) return 0;
    QWidget* widget = createWidget(parentEntry->widget, options);
    if (widget == nullptr) return 0;
    widget->hide();
    widget->setFont(makeFont(options.font));
    const int height = options.kind == ControlKind::ComboBox
                           ? std::min(options.height, kComboBoxHeight)
                           : options.height;
    widget->setGeometry(options.left, options.top, options.width, height);
    // Labels are real X windows, as the window that receives the hotkey
    // service's messages must be for the whole run.
    if (options.kind == ControlKind::Label) widget->winId();
    return registerWindow(widget, windowKindOf(options.kind), options.parent);
}

void AddComboItem(Handle combo, const char* text) {
    auto* box = dynamic_cast<x11::ComboBox*>(x11::widgetOf(combo));
    if (box != nullptr) box->addItem(x11::fromGbk(text));
}

}  // namespace ws
