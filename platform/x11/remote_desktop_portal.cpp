// Clicks through the desktop portal's remote desktop interface
// (org.freedesktop.portal.RemoteDesktop, as the XDG desktop portal
// documentation describes it), which GNOME offers: a session with the pointer
// device, asked for when clicking first starts, not at start-up, so that a user
// who never clicks never sees the desktop's "Allow remote interaction"
// dialog. The session is kept across runs (persist_mode 2) by its restore
// token, the one file the program writes, in the user's config folder. Until
// the desktop has granted the session a tick injects nothing; a refused
// session leaves the clicks to XTest, which reaches X windows only.
//
// Each step is a request whose answer comes as the Response signal of a
// request object whose path the caller can tell beforehand from its own bus
// name and a token of its choosing; the signal is connected before the call.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>
#include <cstdio>

#include <linux/input-event-codes.h>

#include "platform/x11/input_services.h"
#include "platform/x11/session_bus.h"

namespace ws::x11 {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr unsigned kPointerDevice = 2;
constexpr unsigned kPersistUntilRevoked = 2;
constexpr unsigned kReleased = 0, kPressed = 1;

QString tokenPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("brivolt-clicker/remote-desktop-token"));
}

QString storedToken() {
    QFile file(tokenPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

void storeToken(const QString& token) {
    QDir().mkpath(QFileInfo(tokenPath()).path());
    QSaveFile file(tokenPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(token.toUtf8() + '\n');
        file.commit();
    }
}

class PortalInjection : public QObject, public ClickInjection {
    Q_OBJECT

  public:
    // No absolute motion: the portal moves the pointer absolutely only over a
    // screen cast stream. The buttons go where the pointer is.
    void moveTo(int x, int y) override {
        if (state_ == State::Refused) xtestInjection()->moveTo(x, y);
    }

    void inject(unsigned flags, unsigned dx, unsigned dy) override {
        switch (state_) {
            case State::Idle:
                createSession();
                return;
            case State::Asking:
                return;
            case State::Refused:
                xtestInjection()->inject(flags, dx, dy);
                return;
            case State::Granted:
                break;
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) button(BTN_LEFT, kPressed);
        if (flags & MOUSEEVENTF_LEFTUP) button(BTN_LEFT, kReleased);
        if (flags & MOUSEEVENTF_RIGHTDOWN) button(BTN_RIGHT, kPressed);
        if (flags & MOUSEEVENTF_RIGHTUP) button(BTN_RIGHT, kReleased);
    }

  private slots:
    void onResponse(uint response, const QVariantMap& results) {
        sessionBus()->disconnect(
            kPortal, request_, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        if (response != 0) {
            refuse("the desktop did not allow remote interaction");
            return;
        }
        switch (step_) {
            case Step::CreateSession: {
                // A string by the documentation; an object path from some portals.
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                session_ = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                               ? handle.value<QDBusObjectPath>().path()
                               : handle.toString();
                selectDevices();
                break;
            }
            case Step::SelectDevices:
                start();
                break;
            case Step::Start: {
                const QString token = results.value(QStringLiteral("restore_token")).toString();
                if (!token.isEmpty()) storeToken(token);
                state_ = State::Granted;
                break;
            }
        }
    }

  private:
    enum class State { Idle, Asking, Granted, Refused };
    enum class Step { CreateSession, SelectDevices, Start };

    // Calls a request method; false when the call itself failed.
    bool request(Step step, const QString& method, QList<QVariant> arguments, QVariantMap options) {
        step_ = step;
        const QString token = QStringLiteral("clicker%1").arg(++requests_);
        QString sender = sessionBus()->baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        request_ = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
        sessionBus()->connect(kPortal, request_, QStringLiteral("org.freedesktop.portal.Request"),
                              QStringLiteral("Response"), this,
                              SLOT(onResponse(uint, QVariantMap)));
        options.insert(QStringLiteral("handle_token"), token);
        QDBusMessage call =
            QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop, method);
        arguments.append(options);
        call.setArguments(arguments);
        // The answer to the call is the request's path; the result comes later.
        const QDBusMessage reply = sessionBus()->call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            refuse(reply.errorMessage());
            return false;
        }
        return true;
    }

    void createSession() {
        state_ = State::Asking;
        request(Step::CreateSession, QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), QStringLiteral("clicker")}});
    }

    void selectDevices() {
        QVariantMap options{{QStringLiteral("types"), kPointerDevice},
                            {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
        if (const QString token = storedToken(); !token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
        request(Step::SelectDevices, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(QDBusObjectPath(session_))}, options);
    }

    void start() {
        request(Step::Start, QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {});
    }

    void button(std::int32_t code, unsigned state) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop,
                                                           QStringLiteral("NotifyPointerButton"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << code << state;
        // Not waited for: a thousand ticks a second.
        sessionBus()->send(call);
    }

    void refuse(const QString& why) {
        state_ = State::Refused;
        std::fprintf(stderr, "%s: %s: clicks reach X11 windows only\n",
                     program_invocation_short_name, qPrintable(why));
    }

    State state_ = State::Idle;
    Step step_ = Step::CreateSession;
    QString request_;
    QString session_;
    int requests_ = 0;
};

}  // namespace

ClickInjection* remoteDesktopPortal() {
    static PortalInjection* injection = nullptr;
    if (injection == nullptr) {
        QDBusConnection* bus = sessionBus();
        if (bus == nullptr) return nullptr;
        // Present, or started by the bus when first called.
        if (!serviceRunning(kPortal) &&
            !bus->interface()->activatableServiceNames().value().contains(kPortal)) {
            return nullptr;
        }
        injection = new PortalInjection;
    }
    return injection;
}

}  // namespace ws::x11

#include "remote_desktop_portal.moc"
