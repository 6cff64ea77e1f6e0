// Hotkeys from KDE's global shortcut service (org.kde.kglobalaccel on the
// session bus, the interface its daemon publishes by introspection): the
// program is a component with one action per key, whose default and present
// shortcut is that key. The service answers a key that another component
// holds with no key at all, which is a refusal. No dialog is shown. KWin 5.27
// serves it; on Plasma 6 KWin runs the separate daemon's library inside
// itself, behind the same name and interface.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QList>
#include <QObject>
#include <QStringList>
#include <vector>

#include "platform/linux_input/app_id.h"
#include "platform/linux_input/hotkey_commands.h"
#include "platform/linux_input/providers.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {
namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kComponent = QStringLiteral(CLICKER_APP_ID);
const QString kComponentLabel = QStringLiteral("Brivolt鼠标自动点击器");

// The service's flags for setShortcut.
constexpr unsigned kSetPresent = 2, kNoAutoloading = 4, kIsDefault = 8;

constexpr unsigned kVirtualKeyF1 = 0x70, kVirtualKeyF24 = 0x87;

// Qt's key code for a virtual key, 0 for keys this provider does not map.
int qtKeyOf(unsigned modifiers, unsigned virtualKey) {
    int key = 0;
    if (virtualKey >= kVirtualKeyF1 && virtualKey <= kVirtualKeyF24) {
        key = Qt::Key_F1 + static_cast<int>(virtualKey - kVirtualKeyF1);
    } else if ((virtualKey >= 'A' && virtualKey <= 'Z') ||
               (virtualKey >= '0' && virtualKey <= '9')) {
        key = static_cast<int>(virtualKey);  // Qt's codes are the characters
    } else {
        return 0;
    }
    if (modifiers & MOD_SHIFT) key |= Qt::ShiftModifier;
    if (modifiers & MOD_CONTROL) key |= Qt::ControlModifier;
    if (modifiers & MOD_ALT) key |= Qt::AltModifier;
    return key;
}

struct Action {
    QString name;
    unsigned modifiers;
    unsigned virtualKey;
};

class GlobalAccelHotkeys : public QObject, public HotkeyGrabs {
    Q_OBJECT

  public:
    GlobalAccelHotkeys()
        : service_(kService, QStringLiteral("/kglobalaccel"),
                   QStringLiteral("org.kde.KGlobalAccel"), *sessionBus()) {
        service_.setTimeout(5000);
    }

    bool grab(unsigned modifiers, unsigned virtualKey) override {
        const int key = qtKeyOf(modifiers, virtualKey);
        if (key == 0 || !ownInstanceName()) return false;
        const HotkeyCommand* command = hotkeyCommandOf(modifiers, virtualKey);
        Action action{command != nullptr ? QString::fromLatin1(command->name)
                                         : QStringLiteral("key-%1").arg(key),
                      modifiers, virtualKey};
        const QStringList id = actionId(action, command);
        service_.call(QStringLiteral("doRegister"), id);
        const QList<int> keys{key};
        service_.call(QStringLiteral("setShortcut"), id, QVariant::fromValue(keys),
                      kSetPresent | kNoAutoloading | kIsDefault);
        // The present key: the user's choice in the desktop's settings when
        // there is one, nothing when another component holds the key.
        const QDBusReply<QList<int>> present = service_.call(
            QStringLiteral("setShortcut"), id, QVariant::fromValue(keys), kSetPresent);
        if (!present.isValid() || present.value().isEmpty() || present.value().first() == 0 ||
            !listening()) {
            service_.call(QStringLiteral("unRegister"), id);
            return false;
        }
        actions_.push_back(action);
        return true;
    }

    void ungrab(unsigned modifiers, unsigned virtualKey) override {
        for (auto it = actions_.begin(); it != actions_.end(); ++it) {
            if (it->modifiers == modifiers && it->virtualKey == virtualKey) {
                service_.call(QStringLiteral("unRegister"),
                              actionId(*it, hotkeyCommandOf(modifiers, virtualKey)));
                actions_.erase(it);
                return;
            }
        }
    }

  private slots:
    void onShortcutPressed(const QString& component, const QString& name, qlonglong) {
        if (component != kComponent) return;
        for (const Action& action : actions_) {
            if (action.name == name) host().hotkeyPressed(action.modifiers, action.virtualKey);
        }
    }

  private:
    static QStringList actionId(const Action& action, const HotkeyCommand* command) {
        return {kComponent, action.name, kComponentLabel,
                command != nullptr ? QString::fromUtf8(command->label) : action.name};
    }

    // The component's signals, connected once it exists, with its first action.
    bool listening() {
        if (listening_) return true;
        const QDBusReply<QDBusObjectPath> path =
            service_.call(QStringLiteral("getComponent"), kComponent);
        if (!path.isValid()) return false;
        listening_ = sessionBus()->connect(kService, path.value().path(),
                                           QStringLiteral("org.kde.kglobalaccel.Component"),
                                           QStringLiteral("globalShortcutPressed"), this,
                                           SLOT(onShortcutPressed(QString, QString, qlonglong)));
        return listening_;
    }

    QDBusInterface service_;
    std::vector<Action> actions_;
    bool listening_ = false;
};

}  // namespace

HotkeyGrabs* kglobalaccelHotkeys() {
    static GlobalAccelHotkeys* hotkeys = nullptr;
    if (hotkeys == nullptr) {
        if (!serviceRunning(kService)) return nullptr;
        hotkeys = new GlobalAccelHotkeys;
    }
    return hotkeys;
}

}  // namespace ws::linux_input

#include "kglobalaccel_hotkeys.moc"
