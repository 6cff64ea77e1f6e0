#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/linux_input/app_id.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {

QDBusConnection* sessionBus() {
    // Kept for the whole run; made only when there is a bus to keep.
    static QDBusConnection* bus = []() -> QDBusConnection* {
        QDBusConnection connection = QDBusConnection::sessionBus();
        return connection.isConnected() ? new QDBusConnection(connection) : nullptr;
    }();
    return bus;
}

bool serviceRunning(const QString& name) {
    QDBusConnection* bus = sessionBus();
    return bus != nullptr && bus->interface()->isServiceRegistered(name).value();
}

bool ownInstanceName() {
    static const bool owned = [] {
        QDBusConnection* bus = sessionBus();
        if (bus == nullptr) return false;
        // No queueing: a second copy is refused at once, like a taken key grab.
        return bus->interface()
                   ->registerService(QStringLiteral(CLICKER_APP_ID),
                                     QDBusConnectionInterface::DontQueueService,
                                     QDBusConnectionInterface::DontAllowReplacement)
                   .value() == QDBusConnectionInterface::ServiceRegistered;
    }();
    return owned;
}

}  // namespace ws::linux_input
