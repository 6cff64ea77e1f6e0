// Requests to the XDG desktop portal (org.freedesktop.portal.Desktop), as its
// documentation describes them: a method call answers with a request object,
// whose Response signal brings the result later. The request's path follows
// from the caller's bus name and a token of its choosing, so the signal is
// connected before the call and no answer is missed.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QDBusConnection;

namespace ws::linux_input {

extern const QString kPortalService;
extern const QString kPortalPath;

// Every call to the portal goes through this connection, under the program's
// application id (portal_requests.cpp says why); null without a session bus.
QDBusConnection* portalBus();

// True when the session bus has the portal, or can start it, and the portal
// offers that interface.
bool portalOffers(const QString& interface);

// One request at a time.
class PortalRequests : public QObject {
    Q_OBJECT

  public:
    // Calls the method with arguments, then options with a handle_token;
    // onAnswer gets the response code (0 granted) and the results. False, and
    // no answer, when the call itself failed.
    using Answer = std::function<void(uint response, const QVariantMap& results)>;
    bool request(const QString& interface, const QString& method, QVariantList arguments,
                 QVariantMap options, Answer onAnswer);

    // The session handle in CreateSession's results: a string by the
    // documentation, an object path from some portals.
    static QString sessionHandle(const QVariantMap& results);

    // A handle or session token no other call of this process has used, nor
    // another process: each session and request has a path of its own, also
    // on portals that build a session's path from its token alone.
    static QString newToken();

    // The parent_window argument that ties the desktop's dialog to the
    // clicker's window ("x11:<id>"), or none while it has no window.
    static QString parentWindow();

  private slots:
    void onResponse(uint response, const QVariantMap& results);

  private:
    QString path_;
    Answer answer_;
};

}  // namespace ws::linux_input
