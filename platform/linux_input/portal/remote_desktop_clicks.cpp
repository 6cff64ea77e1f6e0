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
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>
#include <cstdio>

#include <linux/input-event-codes.h>

#include "platform/linux_input/providers.h"
#include "platform/linux_input/portal/portal_requests.h"
#include "platform/linux_input/separated_presses.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {
namespace {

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

class PortalInjection : public ClickInjection {
  public:
    // Where the clicks go once the user has refused: X windows only.
    explicit PortalInjection(ClickInjection* refused) : refused_(refused) {}

    // No absolute motion: the portal moves the pointer absolutely only over a
    // screen cast stream. The buttons go where the pointer is.
    void moveTo(int x, int y) override {
        if (state_ == State::Refused) refused_->moveTo(x, y);
    }

    void inject(unsigned flags, unsigned dx, unsigned dy) override {
        switch (state_) {
            case State::Idle:
                createSession();
                return;
            case State::Asking:
                return;
            case State::Refused:
                refused_->inject(flags, dx, dy);
                return;
            case State::Granted:
                break;
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) button(BTN_LEFT, kPressed);
        if (flags & MOUSEEVENTF_LEFTUP) button(BTN_LEFT, kReleased);
        if (flags & MOUSEEVENTF_RIGHTDOWN) button(BTN_RIGHT, kPressed);
        if (flags & MOUSEEVENTF_RIGHTUP) button(BTN_RIGHT, kReleased);
        presses_.callEnded();
    }

  private:
    enum class State { Idle, Asking, Granted, Refused };

    // The next step once a request is granted; a refusal ends the asking.
    void request(const QString& method, const QVariantList& arguments, const QVariantMap& options,
                 std::function<void(const QVariantMap&)> next) {
        const bool called = requests_.request(
            kRemoteDesktop, method, arguments, options,
            [this, next](uint response, const QVariantMap& results) {
                if (response == 0) {
                    next(results);
                } else {
                    refuse(QStringLiteral("the desktop did not allow remote interaction"));
                }
            });
        if (!called) refuse(QStringLiteral("the desktop portal has no remote desktop"));
    }

    void createSession() {
        state_ = State::Asking;
        request(QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), QStringLiteral("clicker")}},
                [this](const QVariantMap& results) {
                    session_ = PortalRequests::sessionHandle(results);
                    selectDevices();
                });
    }

    void selectDevices() {
        QVariantMap options{{QStringLiteral("types"), kPointerDevice},
                            {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
        if (const QString token = storedToken(); !token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
        request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session_))},
                options, [this](const QVariantMap&) { start(); });
    }

    void start() {
        request(QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {},
                [this](const QVariantMap& results) {
                    const QString token = results.value(QStringLiteral("restore_token")).toString();
                    if (!token.isEmpty()) storeToken(token);
                    state_ = State::Granted;
                });
    }

    void button(std::int32_t code, unsigned state) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, kRemoteDesktop, QStringLiteral("NotifyPointerButton"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << code << state;
        // Not waited for: a thousand ticks a second.
        presses_.post([call] { sessionBus()->send(call); }, state == kPressed ? code : 0,
                      state == kReleased ? code : 0);
    }

    void refuse(const QString& why) {
        state_ = State::Refused;
        std::fprintf(stderr, "%s: %s: clicks reach X11 windows only\n",
                     program_invocation_short_name, qPrintable(why));
    }

    ClickInjection* refused_;
    State state_ = State::Idle;
    PortalRequests requests_;
    QString session_;
    // The desktop stamps the clicks as they reach it, and so does the
    // Xwayland behind it. Chromium 156 as a native client of mutter 43
    // stamps them itself and counted double clicks unheld. Behind mutter's
    // Xwayland (through our portal stand-in), at 1000 ms unheld 0 and 3 of 4
    // ticks were double clicks, held 5 ms 3 of 4, 10 ms 4 of 4; every 50 ms,
    // unheld most ticks' presses shared a time, held 5 ms 1 of 32, 10 ms 2 of
    // 49. Those left came after a press held up on its way (the portal serves
    // each call in a thread of its own), which no hold makes up for.
    SeparatedPresses presses_{5, [] {}};
};

}  // namespace

ClickInjection* remoteDesktopPortal(ClickInjection* refusedFallback) {
    static PortalInjection* injection = nullptr;
    if (injection == nullptr) {
        if (!portalOffers(kRemoteDesktop)) return nullptr;
        injection = new PortalInjection(refusedFallback);
    }
    return injection;
}

}  // namespace ws::linux_input
