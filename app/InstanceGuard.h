#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// One client per user. A starting client connects to the guard endpoint; when an instance
// listens there, it sends "FOCUS" and ends. The endpoint lives in the user's private runtime
// folder (XDG_RUNTIME_DIR, mode 0700), so other users can neither answer nor occupy it.
namespace InstanceGuard {

constexpr const char* kEndpointName = "AppPlivoraAccessClient";
constexpr const char* kFocusMessage = "FOCUS";

// Full path of the endpoint in the user's runtime folder; without one, in a private folder of the
// user's own under the temporary folder; empty when neither can be had (no single instance then).
QString endpoint();

// Client side, blocking, usable before any application object exists: true when a running
// instance took the connection and was sent "FOCUS".
bool notifyRunningInstance(int connectTimeoutMs = 1000, int writeTimeoutMs = 100);

} // namespace InstanceGuard

// Listening side, owned by the entry window and driven by the main thread's event loop.
// A connection that sends exactly "FOCUS" activates and raises the window when it is
// visible; every connection is closed afterwards.
class InstanceGuardServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceGuardServer(QWidget* window, QObject* parent = nullptr);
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
    QLocalServer* server = nullptr;
};
