// mutter-remote: input in a GNOME (mutter) session for the tests, through
// mutter's own remote desktop service (org.gnome.Mutter.RemoteDesktop on the
// session bus, as mutter publishes it by introspection), which reaches native
// Wayland windows and asks nobody. The input goes through a mutter session
// that lives as long as the tool does (input of a session that stops at once
// may be lost), by methods of interface com.brivolt.MutterRemote:
//   MoveBy(d DX, d DY)       moves the pointer (clamped at the screen's edges)
//   Button(i CODE, b PRESSED) an evdev button, for a probe click
//   Key(u KEYSYM, b PRESSED)  an X keysym, for a key the desktop itself takes
// Modes:
//   mutter-remote input --out LOG  owns com.brivolt.MutterRemote, the methods
//       on object /, beside the desktop's real portal. Logs "ready".
//   mutter-remote portal --out LOG  the portal stand-in, for what the real
//       portal of this machine cannot do: stands in for the desktop portal's
//       remote desktop interface (org.freedesktop.portal.RemoteDesktop, as the
//       XDG desktop portal documentation describes it): grants every session
//       at once instead of showing a dialog, passes each session's input on to
//       a mutter session, and logs one line per step:
//         create-session | select-devices <restore token or -> | start asked |
//         start restored | button <evdev code> <state>
//       A restore token it gave out with persist_mode 2 restores the session
//       without asking. A session path already in use is refused, as the real
//       portal refuses to export a second object there. Runs until SIGTERM.
//       With --global-shortcuts it also stands in for the global shortcuts
//       portal (org.freedesktop.portal.GlobalShortcuts, GNOME 48 and later):
//       it logs "shortcuts-session", "bind <id> <preferred trigger>" and
//       "close <session>", and sends Activated for the shortcut that the test
//       names with method Activate(s ID) of com.brivolt.MutterRemote.
//       The methods above are on the portal's object,
//       /org/freedesktop/portal/desktop.
// Exit status: 0 done, 1 mutter's service refused, 2 usage.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusArgument>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

// A started mutter session's path, empty when mutter refused.
QString startMutterSession(QDBusConnection& bus) {
    const QDBusReply<QDBusObjectPath> session = bus.call(
        QDBusMessage::createMethodCall(kMutter, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                       kMutter, QStringLiteral("CreateSession")));
    if (!session.isValid()) return {};
    const QDBusMessage started = bus.call(QDBusMessage::createMethodCall(
        kMutter, session.value().path(), kMutterSession, QStringLiteral("Start")));
    return started.type() == QDBusMessage::ErrorMessage ? QString() : session.value().path();
}

// The test's own input, through a mutter session of its own.
class TestInput {
  public:
    explicit TestInput(QDBusConnection bus) : bus_(bus) {}

    // True for a message of com.brivolt.MutterRemote that it answered.
    bool handle(const QDBusMessage& message) {
        static const QMap<QString, QString> calls{
            {QStringLiteral("MoveBy"), QStringLiteral("NotifyPointerMotionRelative")},
            {QStringLiteral("Button"), QStringLiteral("NotifyPointerButton")},
            {QStringLiteral("Key"), QStringLiteral("NotifyKeyboardKeysym")}};
        const QString mutterMethod = calls.value(message.member());
        if (mutterMethod.isEmpty()) return false;
        if (session_.isEmpty()) session_ = startMutterSession(bus_);
        if (session_.isEmpty()) {
            bus_.send(message.createErrorReply(QDBusError::Failed, "mutter gave no session"));
            return true;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(kMutter, session_, kMutterSession, mutterMethod);
        call.setArguments(message.arguments());
        const QDBusMessage answer = bus_.call(call);
        bus_.send(answer.type() == QDBusMessage::ErrorMessage
                      ? message.createErrorReply(answer.errorName(), answer.errorMessage())
                      : message.createReply());
        return true;
    }

  private:
    QDBusConnection bus_;
    QString session_;
};

class InputObject : public QDBusVirtualObject {
  public:
    explicit InputObject(QDBusConnection bus) : input_(bus) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        return message.interface() == QLatin1String("com.brivolt.MutterRemote") &&
               input_.handle(message);
    }

  private:
    TestInput input_;
};

class Portal : public QDBusVirtualObject {
  public:
    Portal(QDBusConnection bus, QFile* log) : bus_(bus), log_(log), input_(bus) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString interface = message.interface();
        if (interface == QLatin1String("com.brivolt.MutterRemote")) {
            if (message.member() != QLatin1String("Activate")) return input_.handle(message);
            activate(message);
            return true;
        }
        if (interface == QLatin1String("org.freedesktop.DBus.Properties")) return version(message);
        if (interface == QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
            return shortcuts(message);
        if (interface == QLatin1String("org.freedesktop.portal.Session")) {
            line("close " + message.path());
            bus_.send(message.createReply());
            return true;
        }
        if (interface != QLatin1String("org.freedesktop.portal.RemoteDesktop")) return false;
        const QList<QVariant> arguments = message.arguments();
        const QString member = message.member();
        const QVariantMap options = qdbus_cast<QVariantMap>(
            arguments.value(member == QLatin1String("Start") ? 2 : arguments.size() - 1));
        if (member == QLatin1String("CreateSession")) {
            line("create-session");
            const QString session = path(message, QStringLiteral("session"),
                                         options.value(QStringLiteral("session_handle_token")));
            if (!newSession(message, session)) return true;
            respond(message, options, {{QStringLiteral("session_handle"), session}});
        } else if (member == QLatin1String("SelectDevices")) {
            const QString session = qdbus_cast<QDBusObjectPath>(arguments[0]).path();
            const QString token = options.value(QStringLiteral("restore_token")).toString();
            line("select-devices " + (token.isEmpty() ? QStringLiteral("-") : token));
            restoring_[session] = tokens_.contains(token);
            respond(message, options, {});
        } else if (member == QLatin1String("Start")) {
            const QString session = qdbus_cast<QDBusObjectPath>(arguments[0]).path();
            const QString mutterSession = startMutterSession(bus_);
            if (mutterSession.isEmpty()) {
                bus_.send(message.createErrorReply(QDBusError::Failed, "mutter refused"));
                return true;
            }
            sessions_[session] = mutterSession;
            line(restoring_.value(session) ? "start restored" : "start asked");
            const QString token = QStringLiteral("token%1").arg(tokens_.size() + 1);
            tokens_.insert(token);
            respond(message, options,
                    {{QStringLiteral("devices"), 2u}, {QStringLiteral("restore_token"), token}});
        } else if (member == QLatin1String("NotifyPointerButton")) {
            const QString session = qdbus_cast<QDBusObjectPath>(arguments[0]).path();
            const int button = arguments[2].toInt();
            const uint state = arguments[3].toUInt();
            line(QStringLiteral("button %1 %2").arg(button).arg(state));
            QDBusMessage call =
                QDBusMessage::createMethodCall(kMutter, sessions_.value(session), kMutterSession,
                                               QStringLiteral("NotifyPointerButton"));
            call << button << (state != 0);
            bus_.send(call);
            bus_.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    bool globalShortcuts = false;

  private:
    // Every portal interface's version property; none for one it lacks.
    bool version(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        const QString interface = arguments.value(0).toString();
        uint version = 0;
        if (interface == QLatin1String("org.freedesktop.portal.RemoteDesktop")) version = 2;
        if (interface == QLatin1String("org.freedesktop.portal.GlobalShortcuts") && globalShortcuts)
            version = 1;
        if (message.member() != QLatin1String("Get") || version == 0) return false;
        bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
        return true;
    }

    bool shortcuts(const QDBusMessage& message) {
        if (!globalShortcuts) return false;
        const QList<QVariant> arguments = message.arguments();
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.last());
        if (message.member() == QLatin1String("CreateSession")) {
            const QString session = path(message, QStringLiteral("session"),
                                         options.value(QStringLiteral("session_handle_token")));
            line("shortcuts-session");
            if (!newSession(message, session)) return true;
            shortcutsSession_ = session;
            respond(message, options, {{QStringLiteral("session_handle"), shortcutsSession_}});
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            const QDBusArgument list = arguments[1].value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap shortcut;
                list.beginStructure();
                list >> id >> shortcut;
                list.endStructure();
                line("bind " + id + ' ' +
                     shortcut.value(QStringLiteral("preferred_trigger")).toString());
            }
            list.endArray();
            respond(message, options, {});
        } else {
            return false;
        }
        return true;
    }

    // A press of a bound shortcut, as the desktop reports one.
    void activate(const QDBusMessage& message) {
        QDBusMessage activated = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(shortcutsSession_))
                  << message.arguments().value(0).toString() << qulonglong(0) << QVariantMap();
        bus_.send(activated);
        bus_.send(message.createReply());
    }

    // False, with the call answered by an error, when a session of either
    // interface already has the path.
    bool newSession(const QDBusMessage& message, const QString& session) {
        if (sessionPaths_.contains(session)) {
            line("session refused " + session);
            bus_.send(message.createErrorReply(QDBusError::Failed, "session path in use"));
            return false;
        }
        sessionPaths_.insert(session);
        return true;
    }

    // The path of a request or a session, from the caller's bus name and token.
    static QString path(const QDBusMessage& message, const QString& kind, const QVariant& token) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3")
            .arg(kind, sender, token.toString());
    }

    // Answers the call with its request's path, then the request with its result.
    void respond(const QDBusMessage& message, const QVariantMap& options, QVariantMap results) {
        const QString request =
            path(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")));
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QTimer::singleShot(0, [this, request, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            response << 0u << results;
            bus_.send(response);
        });
    }

    void line(const QString& text) {
        log_->write(text.toUtf8() + '\n');
        log_->flush();
    }

    QDBusConnection bus_;
    QFile* log_;
    QSet<QString> tokens_;
    QMap<QString, bool> restoring_;
    QMap<QString, QString> sessions_;
    QString shortcutsSession_;
    QSet<QString> sessionPaths_;
    TestInput input_;
};

int usage() {
    std::fprintf(stderr,
                 "usage: mutter-remote input --out LOG\n"
                 "       mutter-remote portal --out LOG [--global-shortcuts]\n");
    return 2;
}

int terminationPipe[2];

void onTerminate(int) {
    const char byte = 0;
    [[maybe_unused]] ssize_t written = write(terminationPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool globalShortcuts = argc == 5 && std::strcmp(argv[4], "--global-shortcuts") == 0;
    if ((argc != 4 && !globalShortcuts) || std::strcmp(argv[2], "--out") != 0) return usage();
    const bool portalMode = std::strcmp(argv[1], "portal") == 0;
    if (!portalMode && (std::strcmp(argv[1], "input") != 0 || globalShortcuts)) return usage();
    QFile log(QString::fromLocal8Bit(argv[3]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) return usage();
    Portal portal(bus, &log);
    portal.globalShortcuts = globalShortcuts;
    InputObject input(bus);
    // The portal's sessions live below its object.
    const QString service = portalMode ? QStringLiteral("org.freedesktop.portal.Desktop")
                                       : QStringLiteral("com.brivolt.MutterRemote");
    const bool registered =
        portalMode ? bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                               &portal, QDBusConnection::SubPath)
                   : bus.registerVirtualObject(QStringLiteral("/"), &input);
    if (!registered || !bus.registerService(service)) {
        std::fprintf(stderr, "mutter-remote: cannot own %s\n", qPrintable(service));
        return 1;
    }
    // SIGTERM ends the loop, so that the log and the bus are closed cleanly.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0) return 1;
    std::signal(SIGTERM, onTerminate);
    QSocketNotifier terminated(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminated, &QSocketNotifier::activated, &application,
                     &QCoreApplication::quit);
    log.write("ready\n");
    log.flush();
    return application.exec();
}
