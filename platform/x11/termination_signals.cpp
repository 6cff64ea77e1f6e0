// SIGTERM and SIGINT (the end of the desktop session, Ctrl+C in the terminal
// that started the program) are close requests to its windows: the program
// ends as when the user closes it, with exit code 0 and its key grabs gone.
// The handler only writes to a pipe; the message loop does the rest.
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/common/window_procs.h"
#include "platform/x11/application.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {
namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 0;
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: a request is already waiting.
    }
    errno = saved;
}

void onTerminationRequested() {
    char bytes[64];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    for (Handle window : allWindows()) {
        const WindowEntry* entry = findWindow(window);
        if (entry != nullptr && entry->kind == WindowKind::TopLevel && !entry->destroying)
            procs::send(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace

void watchTerminationSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, onTerminationRequested);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace ws::x11
