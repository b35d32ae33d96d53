#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QWidget;

// One client per user. A starting client connects to the guard endpoint; when an instance
// listens there, it sends "FOCUS" and ends. It hands over its launcher's startup token too, so that
// the running instance can end the launcher's busy cursor and is allowed to take the focus. The endpoint
// lives in the user's private runtime folder (XDG_RUNTIME_DIR, mode 0700), so other users can neither answer
// nor occupy it.
namespace InstanceGuard {

constexpr const char* kEndpointName = "AppPlivoraAccessClient";
constexpr const char* kFocusMessage = "FOCUS";

// Full path of the endpoint in the user's runtime folder; without one, in a private folder of the
// user's own under the temporary folder; empty when neither can be had (no single instance then).
QString endpoint();

// What the launcher gave a start: the X11 startup-notification id (DESKTOP_STARTUP_ID) and the
// Wayland activation token (XDG_ACTIVATION_TOKEN); either may be empty.
struct StartupToken
{
    QByteArray startupId;
    QByteArray activationToken;
};

StartupToken startupTokenFromEnvironment(const QProcessEnvironment& environment);

// "FOCUS", then one line "\nDESKTOP_STARTUP_ID=<id>" and one "\nXDG_ACTIVATION_TOKEN=<token>"
// for each token that is set. A token that could not be read back (a byte outside printable
// ASCII, or longer than kMaxTokenBytes) is left out.
QByteArray focusMessage(const StartupToken& token);

// The request in a message: nothing unless it is "FOCUS" with well-formed, known token lines.
std::optional<StartupToken> parseFocusMessage(const QByteArray& message);

constexpr int kMaxTokenBytes = 512;

// Client side, blocking, usable before any application object exists: true when a running
// instance took the connection and was sent "FOCUS" with the token.
bool notifyRunningInstance(const StartupToken& token = {}, int connectTimeoutMs = 1000,
                           int writeTimeoutMs = 100);

} // namespace InstanceGuard

// Listening side, owned by the entry window and driven by the main thread's event loop.
// A connection that sends a valid "FOCUS" message activates and raises the window when it is
// visible and hands the token to the platform; every connection is closed afterwards.
class InstanceGuardServer : public QObject
{
    Q_OBJECT

public:
    // Ends the second start's launch with its token; by default activateWithToken() below.
    using Activation = std::function<void(QWidget* window, const InstanceGuard::StartupToken& token)>;

    explicit InstanceGuardServer(QWidget* window, QObject* parent = nullptr);
    InstanceGuardServer(QWidget* window, Activation activation, QObject* parent = nullptr);

    // What the toolkit allows: on X11 the window asks for the focus and the launcher's busy cursor
    // is ended with a "remove" startup message; a Wayland activation token has no use in this
    // toolkit version, so the compositor's focus rules decide there.
    static void activateWithToken(QWidget* window, const InstanceGuard::StartupToken& token);
    ~InstanceGuardServer() override;

    // False when the name could not be taken; the client then runs without a listener.
    bool listen();
    bool isListening() const;

signals:
    void windowRaised(); // after a valid "FOCUS" raised the visible window

private slots:
    void sltNewConnection();

private:
    QPointer<QWidget> window;
    Activation activation;
    QLocalServer* server = nullptr;
};
