#include "platform/x11/default_procedure.h"

#include "platform/x11/combo_box.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {

LResult defaultWindowProc(Handle window, unsigned message, WParam wParam, LParam lParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    WindowEntry* entry = findWindow(window);
    if (entry != nullptr && entry->kind == WindowKind::ComboBox) {
        if (auto* combo = dynamic_cast<ComboBox*>(entry->widget.data())) {
            return combo->answer(message, wParam, lParam);
        }
    }
    return 0;
}

}  // namespace ws::x11
