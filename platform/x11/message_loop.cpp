// The message loop: posted messages in FIFO order through Qt's event queue,
// the quit message behind them, and the key filter in front of the controls.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <optional>
#include <utility>

#include "platform/common/window_procs.h"
#include "platform/platform.h"
#include "platform/x11/application.h"
#include "platform/x11/key_codes.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {
namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kQuitMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// Posted and quit messages not yet handled to their end.
int messagesQueued = 0;

struct QueuedMessage : QEvent {
    explicit QueuedMessage(Type type) : QEvent(type) { ++messagesQueued; }
    ~QueuedMessage() override { --messagesQueued; }
};

struct PostedMessage : QueuedMessage {
    PostedMessage(Handle window, unsigned message, WParam wParam, LParam lParam)
        : QueuedMessage(kPostedMessage),
          window(window),
          message(message),
          wParam(wParam),
          lParam(lParam) {}
    Handle window;
    unsigned message;
    WParam wParam;
    LParam lParam;
};

struct QuitMessage : QueuedMessage {
    explicit QuitMessage(int exitCode) : QueuedMessage(kQuitMessage), exitCode(exitCode) {}
    int exitCode;
};

KeyFilter activeKeyFilter = nullptr;
QPointer<QEventLoop> runningLoop;
std::optional<int> quitTaken;  // a quit taken while no loop of ours ran

class Dispatcher : public QObject {
  public:
    using QObject::QObject;

    bool event(QEvent* event) override {
        if (event->type() == kPostedMessage) {
            auto* posted = static_cast<PostedMessage*>(event);
            procs::send(posted->window, posted->message, posted->wParam, posted->lParam);
            return true;
        }
        if (event->type() == kQuitMessage) {
            const int code = static_cast<QuitMessage*>(event)->exitCode;
            if (runningLoop) {
                runningLoop->exit(code);
            } else {
                quitTaken = code;
            }
            return true;
        }
        return QObject::event(event);
    }
};

QPointer<Dispatcher> dispatcher;  // null again once the application is gone

// Keys reach the filter once, at the widget Qt gives them to first: the focus
// widget, or the active window when nothing has the focus.
class KeyInterceptor : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(receiver);
        QWidget* first = QApplication::focusWidget();
        if (first == nullptr) first = widget->window();
        if (widget != first) return false;
        const Handle topLevel = handleOf(widget->window());
        WindowEntry* entry = findWindow(topLevel);
        if (entry == nullptr || entry->kind != WindowKind::TopLevel) return false;

        auto* key = static_cast<QKeyEvent*>(event);
        const unsigned virtualKey = virtualKeyOf(key->key());
        unsigned modifiers = modifiersOf(key->modifiers());
        if (key->key() == Qt::Key_Backtab) modifiers |= MOD_SHIFT;
        if (virtualKey == 0) return false;
        Handle focused = owningHandleOf(QApplication::focusWidget());
        if (focused == 0) focused = topLevel;
        if (activeKeyFilter != nullptr && activeKeyFilter(focused, virtualKey, modifiers)) {
            return true;
        }
        // Alt+F4 is a close request also where no window manager makes it one.
        if (virtualKey == VK_F4 && modifiers == MOD_ALT) {
            procs::send(topLevel, WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    }
};

}  // namespace

bool messagesWaiting() {
    return messagesQueued > 0;
}

void installMessageDispatch() {
    // Owned by the application, so that they go with it at the end.
    dispatcher = new Dispatcher(qApp);
    qApp->installEventFilter(new KeyInterceptor(qApp));
}

}  // namespace ws::x11

namespace ws {

bool PostMessageA(Handle window, unsigned message, WParam wParam, LParam lParam) {
    using namespace x11;
    if (dispatcher == nullptr || findWindow(window) == nullptr) return false;
    QCoreApplication::postEvent(dispatcher, new PostedMessage(window, message, wParam, lParam));
    return true;
}

void PostQuitMessage(int exitCode) {
    using namespace x11;
    if (dispatcher == nullptr) {
        quitTaken = exitCode;
        return;
    }
    QCoreApplication::postEvent(dispatcher, new QuitMessage(exitCode));
}

int RunMessageLoop(KeyFilter keyFilter) {
    using namespace x11;
    if (quitTaken) return *std::exchange(quitTaken, std::nullopt);
    if (!applicationRunning()) return 0;
    activeKeyFilter = keyFilter;
    QEventLoop loop;
    runningLoop = &loop;
    const int code = loop.exec();
    runningLoop = nullptr;
    activeKeyFilter = nullptr;
    return code;
}

}  // namespace ws
