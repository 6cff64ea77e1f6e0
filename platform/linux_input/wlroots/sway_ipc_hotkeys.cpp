// Hotkeys through sway's IPC (the i3 IPC protocol on the socket SWAYSOCK
// names): each key is bound for the life of the program to a command that
// does nothing but carry a token of ours, and the binding events that sway
// sends to its subscribers tell when it is pressed. sway takes the key before
// any window sees it, native or X, as the X server does for a grab.
//
// sway would silently replace a binding of the user's configuration, so the
// configuration is read first and such a key refused, as the X server refuses
// a key that another client holds. Bindings made at run time do not show in
// it: a lock file per key and sway session, held while the key is ours, stands
// for them, and is let go by the kernel even when the program dies.
//
// Unlike a grab, a binding outlives its program: a program ended by a signal
// would leave the keys doing nothing until sway reloads. So the signals that
// end a program unbind them on the way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/linux_input/providers.h"
#include "platform/linux_input/key_symbols.h"
#include "platform/linux_input/wlroots/sway_config.h"

namespace ws::linux_input {
namespace {

// Message types of the i3 IPC protocol; events have the high bit set.
enum : std::uint32_t {
    kRunCommand = 0,
    kSubscribe = 2,
    kGetConfig = 9,
    kBindingEvent = 0x80000005,
};
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 8;
// sway answers at once; this only keeps a hung compositor from hanging us.
constexpr int kReplyWaitMs = 2000;

int connectTo(const char* path) {
    sockaddr_un address{};
    if (std::strlen(path) >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string framed(std::uint32_t type, const std::string& payload) {
    std::string message(kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

bool sendMessage(int fd, std::uint32_t type, const std::string& payload) {
    const std::string message = framed(type, payload);
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool readExactly(int fd, char* into, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, kReplyWaitMs) <= 0) return false;
        const ssize_t n = recv(fd, into + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A header's payload length (field 0) or message type (field 1).
std::uint32_t headerField(const char (&header)[kHeaderSize], int field) {
    std::uint32_t value = 0;
    std::memcpy(&value, header + sizeof kMagic + 4 * field, 4);
    return value;
}

// The next whole message in `buffer`, taken off its front.
bool takeMessage(QByteArray* buffer, std::uint32_t* type, QByteArray* payload) {
    if (static_cast<std::size_t>(buffer->size()) < kHeaderSize) return false;
    char header[kHeaderSize];
    std::memcpy(header, buffer->constData(), kHeaderSize);
    const std::uint32_t length = headerField(header, 0);
    if (static_cast<std::size_t>(buffer->size()) < kHeaderSize + length) return false;
    *type = headerField(header, 1);
    *payload = buffer->mid(kHeaderSize, length);
    buffer->remove(0, static_cast<qsizetype>(kHeaderSize + length));
    return true;
}

// A request on the command socket and its reply; null on a broken connection.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The ending signals wait while this thread has a request under way on the
// command socket, which their handler uses too.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : kEndingSignals) sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

QJsonDocument request(int fd, std::uint32_t type, const std::string& payload) {
    EndingSignalsHeld held;
    if (!sendMessage(fd, type, payload)) return {};
    char header[kHeaderSize];
    if (!readExactly(fd, header, kHeaderSize)) return {};
    const std::uint32_t length = headerField(header, 0);
    QByteArray body(static_cast<qsizetype>(length), '\0');
    if (!readExactly(fd, body.data(), length)) return {};
    return QJsonDocument::fromJson(body);
}

bool commandSucceeded(int fd, const std::string& command) {
    const QJsonArray results = request(fd, kRunCommand, command).array();
    if (results.isEmpty()) return false;
    for (const auto& result : results) {
        if (!result.toObject().value(QStringLiteral("success")).toBool()) return false;
    }
    return true;
}

// "Ctrl+Shift+F7", as sway writes a combination; empty for keys without a name.
std::string combinationOf(unsigned modifiers, unsigned virtualKey) {
    const char* key = keysymNameOf(virtualKey);
    if (key == nullptr) return {};
    std::string combination;
    if (modifiers & MOD_CONTROL) combination += "Ctrl+";
    if (modifiers & MOD_ALT) combination += "Mod1+";
    if (modifiers & MOD_SHIFT) combination += "Shift+";
    return combination + key;
}

// The request that unbinds every key we hold, ready for a signal handler:
// written whole while the signals are blocked.
// Two copies, so that a handler running on another thread never reads the
// one being written.
struct UnbindRequest {
    int fd = -1;
    char bytes[1024];
    std::size_t length = 0;
};
UnbindRequest unbindRequests[2];
std::atomic<int> currentUnbind{-1};  // index into unbindRequests, -1 for none
// sway drops what a client sent once it sees the client gone: the reply
// tells that the request has been carried out.
constexpr int kUnbindReplyWaitMs = 1000;

void onEndingSignal(int signal) {
    const int current = currentUnbind.load();
    if (current >= 0) {
        const UnbindRequest& request = unbindRequests[current];
        if (write(request.fd, request.bytes, request.length) > 0) {
            pollfd readable{request.fd, POLLIN, 0};
            char reply[256];
            if (poll(&readable, 1, kUnbindReplyWaitMs) > 0)
                (void)!read(request.fd, reply, sizeof reply);
        }
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void setUnbindRequest(int fd, const std::string& commands) {
    const std::string message = framed(kRunCommand, commands);
    if (commands.empty() || message.size() > sizeof UnbindRequest::bytes) {
        currentUnbind.store(-1);
        return;
    }
    const int next = currentUnbind.load() == 0 ? 1 : 0;
    unbindRequests[next].fd = fd;
    std::memcpy(unbindRequests[next].bytes, message.data(), message.size());
    unbindRequests[next].length = message.size();
    currentUnbind.store(next);
}

// Only where the signal would end the program anyway.
void unbindOnEndingSignals() {
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

class SwayHotkeys : public HotkeyGrabs {
  public:
    SwayHotkeys(std::string socketPath, int commands, int events)
        : socketPath_(std::move(socketPath)), commands_(commands), events_(events) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        token_ = "brivolt-clicker " + std::to_string(getpid()) + "-" + std::to_string(now.tv_nsec);
        auto* notifier =
            new QSocketNotifier(events_, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [this, notifier] { onEventsReadable(notifier); });
        unbindOnEndingSignals();
    }

    bool grab(unsigned modifiers, unsigned virtualKey) override {
        const std::string combination = combinationOf(modifiers, virtualKey);
        if (combination.empty()) return false;
        const QJsonObject config = request(commands_, kGetConfig, "").object();
        const QByteArray text = config.value(QStringLiteral("config")).toString().toUtf8();
        if (swayConfigBinds(
                std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                combination)) {
            return false;
        }
        const int lock = lockFor(combination);
        if (lock < 0) return false;
        Binding binding{modifiers, virtualKey, combination, "nop " + token_ + " " + combination,
                        lock};
        // --no-repeat: one event for a key held down, as a grab gives.
        if (!commandSucceeded(commands_,
                              "bindsym --no-repeat " + combination + " " + binding.command)) {
            close(lock);
            return false;
        }
        bindings_.push_back(binding);
        onBindingsChanged();
        return true;
    }

    void ungrab(unsigned modifiers, unsigned virtualKey) override {
        for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
            if (it->modifiers != modifiers || it->virtualKey != virtualKey) continue;
            commandSucceeded(commands_, "unbindsym " + it->combination);
            close(it->lock);
            bindings_.erase(it);
            onBindingsChanged();
            return;
        }
    }

  private:
    struct Binding {
        unsigned modifiers;
        unsigned virtualKey;
        std::string combination;
        std::string command;
        int lock;
    };

    // The lock file of a key in this sway session, held; -1 when another
    // program holds it.
    int lockFor(const std::string& combination) const {
        const std::string path = socketPath_ + ".brivolt-clicker-" + combination + ".lock";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    void onBindingsChanged() const {
        std::string commands;
        for (const Binding& binding : bindings_) {
            commands +=
                (commands.empty() ? "" : "; ") + std::string("unbindsym ") + binding.combination;
        }
        setUnbindRequest(commands_, commands);
    }

    void onEventsReadable(QSocketNotifier* notifier) {
        char chunk[4096];
        const ssize_t n = recv(events_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            notifier->setEnabled(false);  // sway has gone
            return;
        }
        if (n < 0) return;
        received_.append(chunk, static_cast<qsizetype>(n));
        std::uint32_t type = 0;
        QByteArray payload;
        while (takeMessage(&received_, &type, &payload)) {
            if (type != kBindingEvent) continue;
            const QJsonObject event = QJsonDocument::fromJson(payload).object();
            const QString command = event.value(QStringLiteral("binding"))
                                        .toObject()
                                        .value(QStringLiteral("command"))
                                        .toString();
            for (const Binding& binding : bindings_) {
                if (command.toStdString() == binding.command) {
                    host().hotkeyPressed(binding.modifiers, binding.virtualKey);
                    break;
                }
            }
        }
    }

    std::string socketPath_;
    int commands_;
    int events_;
    std::string token_;
    std::vector<Binding> bindings_;
    QByteArray received_;
};

}  // namespace

HotkeyGrabs* swayIpcHotkeys() {
    static SwayHotkeys* hotkeys = nullptr;
    static bool tried = false;
    if (tried) return hotkeys;
    tried = true;
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || *path == '\0') return nullptr;
    const int commands = connectTo(path);
    const int events = connectTo(path);
    if (commands < 0 || events < 0 ||
        !request(events, kSubscribe, "[\"binding\"]")
             .object()
             .value(QStringLiteral("success"))
             .toBool()) {
        if (commands >= 0) close(commands);
        if (events >= 0) close(events);
        return nullptr;
    }
    hotkeys = new SwayHotkeys(path, commands, events);
    return hotkeys;
}

}  // namespace ws::linux_input
