// MessageBoxA: a modal box when there is a display, standard error otherwise.
#include <QMessageBox>
#include <cstdio>

#include "platform/platform.h"
#include "platform/x11/application.h"
#include "platform/x11/text.h"
#include "platform/x11/window_registry.h"

namespace ws {

int MessageBoxA(Handle owner, const char* text, const char* caption, unsigned type) {
    constexpr int kIdOk = 1;
    if (!x11::applicationRunning()) {
        const QByteArray bytes = x11::toLocaleCharset(x11::fromGbkLines(text));
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        if (!bytes.endsWith('\n')) std::fputc('\n', stderr);
        std::fflush(stderr);
        return kIdOk;
    }
    const QMessageBox::Icon icon =
        (type & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, x11::fromGbk(caption), x11::fromGbkLines(text), QMessageBox::Ok,
                    x11::widgetOf(owner));
    box.exec();
    return kIdOk;
}

}  // namespace ws
