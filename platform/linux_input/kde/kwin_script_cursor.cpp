// The cursor position from a small KWin script, loaded over KWin's scripting
// service (org.kde.kwin.Scripting on the session bus, as KWin publishes it by
// introspection): the script calls us over the bus with workspace.cursorPos
// whenever it changes, over native Wayland windows too, and GetCursorPos
// returns the latest. Until the first report, which comes as the script
// starts, the X server's view stands in.
//
// KWin 5.27 and 6 differ in where a loaded script's object is (/<id>, and
// /Scripting/Script<id> since 6): the 6 path is tried first. The script's
// text is in an anonymous memory file that KWin opens through /proc, so that
// no file is left behind however the program ends.
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/linux_input/app_id.h"
#include "platform/linux_input/providers.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {
namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kReportPath = QStringLiteral("/CursorPosition");
const QString kReportInterface = QStringLiteral(CLICKER_APP_ID ".CursorPosition");

QString scriptText(const QString& service) {
    return QStringLiteral(
               "function report() {\n"
               "    callDBus('%1', '%2', '%3', 'moved', workspace.cursorPos.x,"
               " workspace.cursorPos.y);\n"
               "}\n"
               "workspace.cursorPosChanged.connect(report);\n"
               "report();\n")
        .arg(service, kReportPath, kReportInterface);
}

class ScriptReading : public CursorReading, public QDBusVirtualObject {
  public:
    // The reading until KWin's first report.
    explicit ScriptReading(CursorReading* fallback) : fallback_(fallback) {}

    bool start() {
        QDBusConnection* bus = sessionBus();
        if (!bus->registerVirtualObject(kReportPath, this)) return false;
        if (!writeScript(scriptText(bus->baseService()).toUtf8())) {
            bus->unregisterObject(kReportPath);
            return false;
        }
        plugin_ = QStringLiteral(CLICKER_APP_ID ".cursor-%1").arg(getpid());
        QDBusMessage load = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"),
                                                           QStringLiteral("loadScript"));
        load << QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(script_) << plugin_;
        const QDBusReply<int> id = bus->call(load, QDBus::Block, 5000);
        if (!id.isValid() || id.value() < 0 || !run(id.value())) {
            bus->unregisterObject(kReportPath);
            closeScript();
            return false;
        }
        qAddPostRoutine(&unloadScript);
        return true;
    }

    bool read(Point* point) override {
        if (!reported_) return fallback_->read(point);
        *point = position_;
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() != kReportInterface || message.member() != QLatin1String("moved") ||
            arguments.size() != 2) {
            return false;
        }
        position_ = {arguments[0].toInt(), arguments[1].toInt()};
        if (!reported_) {
            reported_ = true;
            closeScript();  // KWin has read it
        }
        connection.send(message.createReply());
        return true;
    }

    static void unloadScript();

  private:
    bool writeScript(const QByteArray& text) {
        script_ = memfd_create("clicker-cursor.js", MFD_CLOEXEC);
        if (script_ < 0) return false;
        if (write(script_, text.constData(), static_cast<size_t>(text.size())) != text.size()) {
            closeScript();
            return false;
        }
        return true;
    }

    void closeScript() {
        if (script_ >= 0) close(script_);
        script_ = -1;
    }

    // Runs the loaded script. KWin 6 answers once it has read and started
    // the script, with an error when it could not read it; then the X
    // server's view is all there is.
    bool run(int id) {
        QDBusMessage reply;
        for (const QString& path :
             {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
            reply = sessionBus()->call(
                QDBusMessage::createMethodCall(kKWin, path, QStringLiteral("org.kde.kwin.Script"),
                                               QStringLiteral("run")),
                QDBus::Block, 5000);
            if (reply.type() != QDBusMessage::ErrorMessage ||
                QDBusError(reply).type() != QDBusError::UnknownObject) {
                break;
            }
        }
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    CursorReading* fallback_;
    int script_ = -1;
    QString plugin_;
    Point position_{};
    bool reported_ = false;
};

ScriptReading* reading = nullptr;

void ScriptReading::unloadScript() {
    if (reading == nullptr) return;
    QDBusMessage unload = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"),
                                                         QStringLiteral("org.kde.kwin.Scripting"),
                                                         QStringLiteral("unloadScript"));
    unload << reading->plugin_;
    sessionBus()->call(unload, QDBus::Block, 2000);
}

}  // namespace

CursorReading* kwinScriptReading(CursorReading* fallback) {
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!serviceRunning(kKWin)) return nullptr;
        auto* candidate = new ScriptReading(fallback);
        if (candidate->start()) {
            reading = candidate;
        } else {
            delete candidate;
        }
    }
    return reading;
}

}  // namespace ws::linux_input
