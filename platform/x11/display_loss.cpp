// A broken connection to the X server ends the run with the runtime's fatal
// error. Left alone, Xlib and Qt each print their own account of it and exit
// with status 1.
#include <QString>
#include <QtGlobal>
#include <cstring>

#include "platform/platform.h"
#include "platform/x11/application.h"
#include "platform/x11/x11_connection.h"

namespace ws::x11 {
namespace {

bool lost = false;
bool choosingPlatform = false;
QtMessageHandler qtHandler = nullptr;

[[noreturn]] void onDisplayLost() {
    // From here on nothing may speak X: the window system acts as without a display.
    lost = true;
    rt::displayLost();
}

// Every Xlib connection of the process, Qt's and the pointer's, ends up here.
int onConnectionBroken(Display*) {
    onDisplayLost();
}

// Qt's event reader can see the broken connection first; Qt then reports it
// and exits. Its report is the moment to take over.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!lost) {
        xcb_connection_t* connection = xConnection();
        if (connection != nullptr && xcb_connection_has_error(connection)) onDisplayLost();
    }
    // A platform that fails to come up is the program's own no-display error.
    if (choosingPlatform && context.category != nullptr &&
        std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        return;
    }
    if (qtHandler != nullptr) qtHandler(type, context, text);
}

}  // namespace

void watchDisplayLoss() {
    XSetIOErrorHandler(onConnectionBroken);
    if (qtHandler == nullptr) qtHandler = qInstallMessageHandler(onQtMessage);
}

void setChoosingPlatform(bool choosing) {
    if (qtHandler == nullptr) qtHandler = qInstallMessageHandler(onQtMessage);
    choosingPlatform = choosing;
}

bool displayConnectionLost() {
    return lost;
}

}  // namespace ws::x11
