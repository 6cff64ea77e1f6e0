// The session bus, for the input providers that talk to desktop services.
#pragma once

#include <QString>

class QDBusConnection;

namespace ws::linux_input {

// Null outside a session with a bus.
QDBusConnection* sessionBus();
// True when a service of that name is on the bus now.
bool serviceRunning(const QString& name);
// The program's own name on the bus, owned by one running copy at a time: the
// desktop services give keys to a name, not to a process, so a second copy
// holds back when this is taken. The bus frees it when the owner ends.
bool ownInstanceName();

}  // namespace ws::linux_input
