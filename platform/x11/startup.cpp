#include <unistd.h>
#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/x11/application.h"
#include "platform/x11/hotkeys.h"
#include "platform/linux_input/input_services.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/text.h"
#include "platform/x11/timers.h"
#include "platform/x11/top_level_window.h"
#include "platform/x11/window_manager.h"
#include "platform/x11/window_title.h"
#include "platform/x11/x11_connection.h"

namespace ws::x11 {
namespace {

// Drop-down lists open below their box, as the controls they stand for do.
class ClickerStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int applicationArgc = 0;
QApplication* application = nullptr;

}  // namespace

bool applicationRunning() {
    return application != nullptr && !displayConnectionLost();
}

}  // namespace ws::x11

namespace ws {

bool Startup(int argc, char** argv) {
    using namespace x11;
    if (application != nullptr) return true;
    if (const int status = linux_input::passCommandLine(argc, argv); status >= 0)
        ExitProcess(status);
    // A display that Qt cannot reach after all gives the minimal platform
    // instead of an abort, and then counts as no display.
    setenv("QT_QPA_PLATFORM", "xcb;minimal", 1);
    // Qt's high-DPI scaling stays on: the window follows Xft.dpi,
    // QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS as other Qt programs do.
    // At 1.5 the factor is not rounded: the window then has the size its
    // neighbours and Windows' scaling give it (443x279), where 2 would make
    // it a third too large and 1 hardly readable; text and lines are drawn
    // at device resolution either way. A QT_SCALE_FACTOR_ROUNDING_POLICY of
    // the user's still applies.
    // Without a display QApplication would abort; creating a window fails instead.
    // The probe stays connected until Qt is: an X server whose last client
    // leaves resets, and refuses the next one for a moment.
    DisplayProbe probe;
    if (!probe.reached()) return false;

    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), {QStringLiteral("WenQuanYi Micro Hei"),
                                                            QStringLiteral("Noto Sans CJK SC")});
    // Only windows forced native get an X window; their siblings stay alien.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    applicationArgc = argc;
    setChoosingPlatform(true);
    application = new QApplication(applicationArgc, argv);
    setChoosingPlatform(false);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        delete application;
        application = nullptr;
        return false;
    }
    watchDisplayLoss();
    watchTerminationSignals();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ClickerStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setFont(defaultGuiFont());
    narrowKeyboardStateEvents();
    installMessageDispatch();
    // The providers reach the window system only through what they are given.
    linux_input::chooseInputServices({&xDisplay, &xConnection, &xRootWindow, &mainWindowId,
                                      &onHotkeyPressed, &releaseHeldTicks});
    watchFrameExtents();
    keepLegacyTitles();
    return true;
}

void Shutdown() {
    using namespace x11;
    linux_input::finishInjectedClicks();
    // Keys held by a compositor outlive the X server (Xwayland) they were
    // registered beside; without it only those are let go.
    if (application != nullptr && displayConnectionLost()) releaseAllHotkeys();
    if (!applicationRunning()) return;
    killAllTimers();
    releaseAllHotkeys();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    flushDisplay();
    delete application;
    application = nullptr;
}

void ExitProcess(int code) {
    std::fflush(nullptr);
    if (x11::applicationRunning()) x11::flushDisplay();
    // No destructors: the process may be deep inside Qt's event handling.
    _exit(code);
}

void* HeapAlloc(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void HeapFree(void* block) {
    std::free(block);
}

void GetScreenSize(int* width, int* height) {
    // In the window definition's pixels (logical ones on a scaled desktop),
    // which is what the window is centred with.
    QSize size(0, 0);
    if (x11::applicationRunning() && QGuiApplication::primaryScreen() != nullptr) {
        size = QGuiApplication::primaryScreen()->geometry().size();
    }
    if (width != nullptr) *width = size.width();
    if (height != nullptr) *height = size.height();
}

int wsprintfA(char* out, const char* format, std::int32_t value) {
    if (out == nullptr || format == nullptr) return 0;
    // One %d, %% for a percent sign; everything else is copied.
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
    int length = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            std::memcpy(out + length, number, std::strlen(number));
            length += static_cast<int>(std::strlen(number));
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out[length++] = '%';
            ++p;
        } else {
            out[length++] = *p;
        }
    }
    out[length] = '\0';
    return length;
}

}  // namespace ws
