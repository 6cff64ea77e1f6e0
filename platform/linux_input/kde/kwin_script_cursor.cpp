// The cursor position from a small KWin script, loaded over KWin's scripting
// service (org.kde.kwin.Scripting on the session bus, as KWin publishes it by
// introspection): the script calls us over the bus with workspace.cursorPos
// whenever it changes, over native Wayland windows too, and GetCursorPos
// returns the latest. Until the first report, which comes as the script
// starts, the X server's view stands in.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QTemporaryFile>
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
        // KWin reads the file when the script runs, after loadScript returns:
        // it is removed with the first report.
        script_.setFileTemplate(QDir::tempPath() + QStringLiteral("/clicker-cursor-XXXXXX.js"));
        if (!script_.open()) {
            bus->unregisterObject(kReportPath);
            return false;
        }
        script_.write(scriptText(bus->baseService()).toUtf8());
        script_.close();
        plugin_ = QStringLiteral(CLICKER_APP_ID ".cursor-%1").arg(getpid());
        QDBusMessage load = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"),
                                                           QStringLiteral("loadScript"));
        load << script_.fileName() << plugin_;
        const QDBusReply<int> id = bus->call(load, QDBus::Block, 5000);
        if (!id.isValid() || id.value() < 0) {
            bus->unregisterObject(kReportPath);
            return false;
        }
        bus->call(QDBusMessage::createMethodCall(kKWin, QStringLiteral("/%1").arg(id.value()),
                                                 QStringLiteral("org.kde.kwin.Script"),
                                                 QStringLiteral("run")),
                  QDBus::Block, 5000);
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
            script_.remove();
        }
        connection.send(message.createReply());
        return true;
    }

    static void unloadScript();

  private:
    CursorReading* fallback_;
    QTemporaryFile script_;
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
