// Hotkeys through the desktop portal's global shortcuts interface
// (org.freedesktop.portal.GlobalShortcuts, as the XDG desktop portal
// documentation describes it), which GNOME offers from version 48 and KDE
// Plasma too: one session, one shortcut per key with the key as its
// preferred trigger, and the Activated signal for each press. The desktop
// decides the triggers in the end (the user may change them in its settings),
// so a key is taken as granted when asked for; the copy that holds the
// program's bus name is the only one that asks. When the portal refuses the
// session or the binding (the user declined, or the desktop's shortcut
// service is missing), the keys go to the fallback, with one line saying so.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "platform/linux_input/hotkey_commands.h"
#include "platform/linux_input/providers.h"
#include "platform/linux_input/portal/portal_requests.h"
#include "platform/linux_input/session_bus.h"

namespace ws::linux_input {
namespace {

const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Shortcut {
    QString id;
    unsigned modifiers;
    unsigned virtualKey;
};

}  // namespace
}  // namespace ws::linux_input

// A shortcut as the portal takes it: (s id, a{sv} options).
struct PortalShortcut {
    QString id;
    QVariantMap options;
};
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

namespace ws::linux_input {
namespace {

// The trigger in the XDG shortcuts notation ("F7", "CTRL+ALT+A"); empty for
// keys this provider does not name.
QString triggerOf(unsigned modifiers, unsigned virtualKey) {
    QString key;
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        key = QStringLiteral("F%1").arg(virtualKey - 0x70 + 1);
    } else if ((virtualKey >= 'A' && virtualKey <= 'Z') ||
               (virtualKey >= '0' && virtualKey <= '9')) {
        key = QChar(static_cast<char16_t>(virtualKey));
    } else {
        return {};
    }
    if (modifiers & MOD_ALT) key.prepend(QStringLiteral("ALT+"));
    if (modifiers & MOD_SHIFT) key.prepend(QStringLiteral("SHIFT+"));
    if (modifiers & MOD_CONTROL) key.prepend(QStringLiteral("CTRL+"));
    return key;
}

class PortalShortcuts : public QObject, public HotkeyGrabs {
    Q_OBJECT

  public:
    explicit PortalShortcuts(HotkeyGrabs* unbound) : unbound_(unbound) {}

    bool grab(unsigned modifiers, unsigned virtualKey) override {
        if (fellBack_) return unbound_->grab(modifiers, virtualKey);
        const QString trigger = triggerOf(modifiers, virtualKey);
        if (trigger.isEmpty() || !ownInstanceName()) return false;
        const HotkeyCommand* command = hotkeyCommandOf(modifiers, virtualKey);
        shortcuts_.push_back({command != nullptr ? QString::fromLatin1(command->name) : trigger,
                              modifiers, virtualKey});
        // The window registers its keys one after the other: they are bound
        // together, once the loop runs.
        if (!bindingDue_) {
            bindingDue_ = true;
            QTimer::singleShot(0, this, [this] { bind(); });
        }
        return true;
    }

    void ungrab(unsigned modifiers, unsigned virtualKey) override {
        if (fellBack_) {
            unbound_->ungrab(modifiers, virtualKey);
            return;
        }
        std::erase_if(shortcuts_, [&](const Shortcut& shortcut) {
            return shortcut.modifiers == modifiers && shortcut.virtualKey == virtualKey;
        });
        // The portal unbinds a session's shortcuts when the session closes.
        if (shortcuts_.empty()) closeSession();
    }

  private slots:
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                     const QVariantMap&) {
        if (session.path() != session_) return;
        for (const Shortcut& shortcut : shortcuts_) {
            if (shortcut.id == id) host().hotkeyPressed(shortcut.modifiers, shortcut.virtualKey);
        }
    }

  private:
    void closeSession() {
        if (session_.isEmpty()) return;
        portalBus()->call(
            QDBusMessage::createMethodCall(kPortalService, session_,
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            QDBus::Block, 2000);
        session_.clear();
    }

    void bind() {
        const bool called = requests_.request(
            kGlobalShortcuts, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), PortalRequests::newToken()}},
            [this](uint response, const QVariantMap& results) {
                if (response != 0) {
                    fallBack("refused a shortcuts session");
                    return;
                }
                session_ = PortalRequests::sessionHandle(results);
                portalBus()->connect(
                    kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"),
                    this, SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
                bindShortcuts();
            });
        if (!called) fallBack("refused a shortcuts session");
    }

    void bindShortcuts() {
        QList<PortalShortcut> shortcuts;
        for (const Shortcut& shortcut : shortcuts_) {
            const HotkeyCommand* command = hotkeyCommandOf(shortcut.modifiers, shortcut.virtualKey);
            shortcuts.push_back(
                {shortcut.id,
                 {{QStringLiteral("description"),
                   command != nullptr ? QString::fromUtf8(command->label) : shortcut.id},
                  {QStringLiteral("preferred_trigger"),
                   triggerOf(shortcut.modifiers, shortcut.virtualKey)}}});
        }
        const auto answered = [this](uint response, const QVariantMap& results) {
            if (!bound(response, results)) fallBack("did not bind the keys");
        };
        const bool called = requests_.request(kGlobalShortcuts, QStringLiteral("BindShortcuts"),
                                              {QVariant::fromValue(QDBusObjectPath(session_)),
                                               QVariant::fromValue(shortcuts),
                                               PortalRequests::parentWindow()},
                                              {}, answered);
        if (!called) fallBack("did not bind the keys");
    }

    // Whether the desktop bound the keys. xdg-desktop-portal-gnome 48 answers
    // a binding that gnome-shell made with a response code it never sets
    // (49 sets it); its results name the shortcuts only once they are bound,
    // and never after a refusal or a cancel.
    static bool bound(uint response, const QVariantMap& results) {
        return response == 0 || (response != 1 && results.contains(QStringLiteral("shortcuts")));
    }

    // The keys asked for so far to the fallback, and the later ones too.
    void fallBack(const char* why) {
        if (fellBack_) return;
        fellBack_ = true;
        std::fprintf(stderr,
                     "%s: the desktop's global shortcuts portal %s: F7 and F8 work only while "
                     "an X11 window has the focus; bind keys to `%s --start` and `--stop` in "
                     "the desktop's settings\n",
                     program_invocation_short_name, why, program_invocation_short_name);
        closeSession();
        for (const Shortcut& shortcut : shortcuts_)
            unbound_->grab(shortcut.modifiers, shortcut.virtualKey);
        shortcuts_.clear();
    }

    HotkeyGrabs* unbound_;
    bool fellBack_ = false;
    std::vector<Shortcut> shortcuts_;
    PortalRequests requests_;
    QString session_;
    bool bindingDue_ = false;
};

}  // namespace

HotkeyGrabs* globalShortcutsPortal(HotkeyGrabs* unboundFallback) {
    static PortalShortcuts* shortcuts = nullptr;
    if (shortcuts == nullptr) {
        if (!portalOffers(kGlobalShortcuts)) return nullptr;
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        shortcuts = new PortalShortcuts(unboundFallback);
    }
    return shortcuts;
}

}  // namespace ws::linux_input

#include "global_shortcuts_hotkeys.moc"
