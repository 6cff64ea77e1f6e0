#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <unistd.h>

#include "platform/linux_input/app_id.h"
#include "platform/linux_input/portal/portal_requests.h"
#include "platform/linux_input/providers.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal's own connection to the session bus. A program outside a
// sandbox has no application id the portal can see unless it names one
// (org.freedesktop.host.portal.Registry, portal 1.19 and later), and the
// global shortcuts portal refuses a session without one. The name must come
// before any other call to the portal on the connection, and the toolkit has
// already asked the portal for its settings on the shared one: hence a
// connection of this family's own. An older portal has no registry, and the
// error is of no matter.
QDBusConnection* connectRegistered() {
    if (sessionBus() == nullptr) return nullptr;
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    if (!connection.isConnected()) return nullptr;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    call << QStringLiteral(CLICKER_APP_ID) << QVariantMap();
    connection.call(call, QDBus::Block, 10000);
    return new QDBusConnection(connection);
}

}  // namespace

QDBusConnection* portalBus() {
    static QDBusConnection* bus = connectRegistered();
    return bus;
}

bool portalOffers(const QString& interface) {
    QDBusConnection* shared = sessionBus();
    if (shared == nullptr) return false;
    if (!serviceRunning(kPortalService) &&
        !shared->interface()->activatableServiceNames().value().contains(kPortalService)) {
        return false;
    }
    QDBusConnection* bus = portalBus();
    if (bus == nullptr) return false;
    // Every portal interface has a version property; one the portal lacks is an error.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    return bus->call(get, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

bool PortalRequests::request(const QString& interface, const QString& method,
                             QVariantList arguments, QVariantMap options, Answer onAnswer) {
    QDBusConnection* bus = portalBus();
    const QString token = newToken();
    QString sender = bus->baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    path_ = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
    answer_ = std::move(onAnswer);
    bus->connect(kPortalService, path_, kRequest, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    call.setArguments(arguments);
    // The call's own answer is only the request's path.
    if (bus->call(call, QDBus::Block, 10000).type() == QDBusMessage::ErrorMessage) {
        bus->disconnect(kPortalService, path_, kRequest, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
        answer_ = nullptr;
        return false;
    }
    return true;
}

QString PortalRequests::sessionHandle(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    return handle.userType() == qMetaTypeId<QDBusObjectPath>()
               ? handle.value<QDBusObjectPath>().path()
               : handle.toString();
}

QString PortalRequests::newToken() {
    static unsigned count = 0;
    return QStringLiteral("clicker_%1_%2").arg(getpid()).arg(++count);
}

void PortalRequests::onResponse(uint response, const QVariantMap& results) {
    portalBus()->disconnect(kPortalService, path_, kRequest, QStringLiteral("Response"), this,
                            SLOT(onResponse(uint, QVariantMap)));
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (answer) answer(response, results);
}

QString PortalRequests::parentWindow() {
    const std::uint32_t window = host().mainWindow();
    return window != 0 ? QStringLiteral("x11:%1").arg(window, 0, 16) : QString();
}

}  // namespace ws::linux_input
