// The socket is <application id>.socket in the user's runtime folder. The
// copy that listens on it holds F7 and F8 as commands; its hotkeys otherwise
// are the X11 grabs, which see the keys while an X window has the focus. A
// second copy finds the socket answering and is refused the keys, as a second
// XGrabKey is. A socket left by a copy that died answers nobody and is
// replaced.
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "platform/linux_input/app_id.h"
#include "platform/linux_input/hotkey_commands.h"
#include "platform/linux_input/providers.h"

namespace ws::linux_input {
namespace {

constexpr int kAnswerWaitMs = 2000;

// Empty without a runtime folder: then there is no socket.
QString socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral(CLICKER_APP_ID ".socket"));
}

bool answering(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(kAnswerWaitMs);
}

class CommandSocket : public HotkeyGrabs {
  public:
    explicit CommandSocket(HotkeyGrabs* keys) : keys_(keys) {}

    bool grab(unsigned modifiers, unsigned virtualKey) override {
        const HotkeyCommand* command = hotkeyCommandOf(modifiers, virtualKey);
        if (command != nullptr && !listening()) return false;
        if (!keys_->grab(modifiers, virtualKey)) return false;
        if (command != nullptr) held_.insert(command->name);
        return true;
    }

    void ungrab(unsigned modifiers, unsigned virtualKey) override {
        keys_->ungrab(modifiers, virtualKey);
        if (const HotkeyCommand* command = hotkeyCommandOf(modifiers, virtualKey))
            held_.erase(command->name);
    }

  private:
    bool listening() {
        if (server_ != nullptr) return true;
        const QString path = socketPath();
        if (path.isEmpty() || answering(path)) return false;
        auto* server = new QLocalServer(QCoreApplication::instance());
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            delete server;
            return false;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [this] { onConnection(); });
        server_ = server;
        return true;
    }

    void onConnection() {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client,
                             [this, client] { onCommand(client); });
        }
    }

    void onCommand(QLocalSocket* client) {
        if (!client->canReadLine()) return;
        const QByteArray name = client->readLine().trimmed();
        const HotkeyCommand* command = hotkeyCommandNamed(name.constData());
        const bool held = command != nullptr && held_.count(command->name) != 0;
        if (held) host().hotkeyPressed(command->modifiers, command->virtualKey);
        client->write(held ? "ok\n" : "refused\n");
        client->flush();
    }

    HotkeyGrabs* keys_;
    QLocalServer* server_ = nullptr;
    std::set<std::string> held_;
};

}  // namespace

HotkeyGrabs* commandSocketHotkeys(HotkeyGrabs* keys) {
    static CommandSocket* hotkeys = new CommandSocket(keys);
    return hotkeys;
}

int passCommandLine(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "--", 2) != 0) return -1;
    const HotkeyCommand* command = hotkeyCommandNamed(argv[1] + 2);
    if (command == nullptr) return -1;
    int applicationArgc = 1;
    QCoreApplication application(applicationArgc, argv);
    const QString path = socketPath();
    QLocalSocket socket;
    if (!path.isEmpty()) socket.connectToServer(path);
    if (path.isEmpty() || !socket.waitForConnected(kAnswerWaitMs)) {
        std::fprintf(stderr,
                     "%s: no running copy of the clicker takes %s (one does where the desktop "
                     "gives it no global keys)\n",
                     program_invocation_short_name, argv[1]);
        return 1;
    }
    socket.write(QByteArray(command->name) + '\n');
    socket.flush();
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(kAnswerWaitMs))
        answer += socket.readAll();
    if (answer.trimmed() != "ok") {
        std::fprintf(stderr, "%s: the running copy did not take %s (its key is held elsewhere)\n",
                     program_invocation_short_name, argv[1]);
        return 1;
    }
    return 0;
}

}  // namespace ws::linux_input
