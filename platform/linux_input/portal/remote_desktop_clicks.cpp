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
// The portal serves each call in a thread of its own, so two calls in flight
// may reach the desktop in either order; a release overtaking its press is
// dropped with the next press, and the button stays down. Button events are
// therefore queued and each is sent once the portal has answered the one
// before: a tick only queues, it never waits, and the next tick is held until
// the queue is out (the timer merges the ticks due meanwhile), so that the
// clicks never lag behind --stop.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdio>
#include <deque>

#include <linux/input-event-codes.h>

#include "platform/linux_input/portal/portal_requests.h"
#include "platform/linux_input/providers.h"
#include "platform/linux_input/repeated_press.h"

namespace ws::linux_input {
namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr unsigned kPointerDevice = 2;
constexpr unsigned kPersistUntilRevoked = 2;
constexpr unsigned kReleased = 0, kPressed = 1;

// The desktop stamps the clicks as they reach it, and so does the Xwayland
// behind it: a double click's second press sent right after the first
// click's release can carry the same time, and Chromium then takes it for
// that click again. Chromium 156 as a native client of mutter 43 stamps the
// events itself and counted double clicks without a hold. Behind mutter's
// Xwayland (sent without waiting, through our portal stand-in), at 1000 ms
// unheld 0 and 3 of 4 ticks were double clicks, held 5 ms 3 of 4, 10 ms 4 of
// 4; every 50 ms, unheld most ticks' presses shared a time, held 5 ms 1 of 32,
// 10 ms 2 of 49. The queue below adds the portal's round trip on top.
constexpr std::chrono::milliseconds kRepeatedPressHold{5};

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
  public:
    // Where the clicks go once the user has refused: X windows only; with
    // none, nowhere.
    explicit PortalInjection(ClickInjection* refused) : refused_(refused) {}

    // No absolute motion: the portal moves the pointer absolutely only over a
    // screen cast stream. The buttons go where the pointer is.
    void moveTo(int x, int y) override {
        if (state_ == State::Refused && refused_ != nullptr) refused_->moveTo(x, y);
    }

    void inject(unsigned flags, unsigned dx, unsigned dy) override {
        switch (state_) {
            case State::Idle:
                createSession();
                return;
            case State::Asking:
                return;
            case State::Refused:
                if (refused_ != nullptr) refused_->inject(flags, dx, dy);
                return;
            case State::Granted:
                break;
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) button(BTN_LEFT, kPressed);
        if (flags & MOUSEEVENTF_LEFTUP) button(BTN_LEFT, kReleased);
        if (flags & MOUSEEVENTF_RIGHTDOWN) button(BTN_RIGHT, kPressed);
        if (flags & MOUSEEVENTF_RIGHTUP) button(BTN_RIGHT, kReleased);
        repeated_.callEnded();
    }

    bool delivering() const override { return !queued_.empty(); }

    // At the end of the run the queue goes out at once, so that no press is
    // left without its release.
    void finish() override {
        if (inFlight_ != nullptr) {
            // Waited for without the watcher, whose own wait would deliver
            // its finished signal here and send the next event as well.
            QDBusPendingCall call = *inFlight_;
            delete inFlight_;
            inFlight_ = nullptr;
            call.waitForFinished();
            queued_.pop_front();
        }
        for (; !queued_.empty(); queued_.pop_front())
            portalBus()->call(buttonCall(queued_.front()), QDBus::Block, 2000);
    }

  private:
    enum class State { Idle, Asking, Granted, Refused };

    struct ButtonEvent {
        std::int32_t code;
        unsigned state;
        // A double click's second press goes no earlier than this.
        std::chrono::steady_clock::time_point notBefore;
    };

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
                {{QStringLiteral("session_handle_token"), PortalRequests::newToken()}},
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
        // The dialog belongs to the clicker's window, as the desktop shows it.
        request(QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(session_)), PortalRequests::parentWindow()},
                {}, [this](const QVariantMap& results) {
                    // Shared without "Allow remote interaction": the portal
                    // would take the button events and drop them.
                    if (!(results.value(QStringLiteral("devices")).toUInt() & kPointerDevice)) {
                        refuse(QStringLiteral("the desktop did not allow remote interaction"));
                        return;
                    }
                    const QString token = results.value(QStringLiteral("restore_token")).toString();
                    if (!token.isEmpty()) storeToken(token);
                    state_ = State::Granted;
                });
    }

    void button(std::int32_t code, unsigned state) {
        const auto now = std::chrono::steady_clock::now();
        const auto button = static_cast<unsigned>(code);
        const bool repeats = repeated_.repeats(state == kPressed ? button : 0,
                                               state == kReleased ? button : 0, now);
        queued_.push_back({code, state, repeats ? now + kRepeatedPressHold : now});
        if (inFlight_ == nullptr && !holding_) sendFirst();
    }

    QDBusMessage buttonCall(const ButtonEvent& event) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, kRemoteDesktop, QStringLiteral("NotifyPointerButton"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << event.code
             << event.state;
        return call;
    }

    // The first queued event, with the next one sent when the portal has
    // answered (an error too: the session may be gone, and the rest with it).
    void sendFirst() {
        if (queued_.empty()) return;  // sent by finish() meanwhile
        const auto wait = queued_.front().notBefore - std::chrono::steady_clock::now();
        if (wait > decltype(wait)::zero()) {
            holding_ = true;
            QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(wait), this, [this] {
                holding_ = false;
                sendFirst();
            });
            return;
        }
        inFlight_ = new QDBusPendingCallWatcher(
            portalBus()->asyncCall(buttonCall(queued_.front()), 2000), this);
        connect(inFlight_, &QDBusPendingCallWatcher::finished, this, [this] {
            inFlight_->deleteLater();
            inFlight_ = nullptr;
            queued_.pop_front();
            if (!queued_.empty()) {
                sendFirst();
            } else {
                host().releaseHeldTicks();
            }
        });
    }

    void refuse(const QString& why) {
        state_ = State::Refused;
        std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, qPrintable(why),
                     refused_ != nullptr ? "clicks reach X11 windows only"
                                         : "no clicks (this desktop's X server would ask again)");
    }

    ClickInjection* refused_;
    State state_ = State::Idle;
    PortalRequests requests_;
    QString session_;
    std::deque<ButtonEvent> queued_;  // the first is in flight while inFlight_ is set
    QDBusPendingCallWatcher* inFlight_ = nullptr;
    bool holding_ = false;  // the first waits for its notBefore
    RepeatedPress repeated_;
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
