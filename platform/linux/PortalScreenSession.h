#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class PortalRequestWait;
class PortalSessionClosedWatch;

// One screen-sharing session with the desktop's portal: the screen-cast stream the capture
// reads and, where the portal has remote desktop, the devices the input backend drives.
//
// start() runs the whole exchange (remote-desktop session, devices, sources, the user's
// dialog, the PipeWire remote) on the calling thread with a local event loop for the portal's
// answers; every wait has a limit and stop() from any thread ends it at once. The session
// lives while the sharing lasts, shared by the capture and the input backend; the destructor
// closes it, which ends the stream. The notify calls may come from any thread and never wait:
// a thread of the session sends them one after the other, each after the portal answered the
// last, because the portal handles calls in parallel and would reorder a press and its release. The restore
// token is read and written through the functions given, so that the next session can start without a dialog
// where the desktop allows it.
class PortalScreenSession
{
public:
    enum class Outcome
    {
        Started,
        Refused,  // the user cancelled or closed the dialog
        Failed,   // the portal answered with an error
        NoPortal, // no screen-sharing portal on the session bus
        TimedOut, // an answer did not come within its limit
        Stopped,  // stop() was called during the wait
    };

    struct Options
    {
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        int startTimeoutMs = 60000; // the wait on the user's dialog
        int callTimeoutMs = 5000;   // every other answer
        std::function<QString()> readRestoreToken;
        std::function<void(const QString&)> writeRestoreToken;
        // False: a screen-cast session only, even where the portal has remote desktop (the
        // desktop can then keep the grant; some portals refuse to persist remote desktop).
        bool remoteControl = true;
        // Called on the application's main thread when the desktop ends the started session
        // (the user stopped sharing from the desktop's own indicator); never after destruction.
        std::function<void()> closedByDesktop;
    };

    explicit PortalScreenSession(Options options);
    ~PortalScreenSession();
    PortalScreenSession(const PortalScreenSession&) = delete;
    PortalScreenSession& operator=(const PortalScreenSession&) = delete;

    Outcome start();
    void stop();

    // After a successful start.
    bool remoteControlAvailable() const { return remoteControl; }
    quint32 streamNode() const { return node; }
    QPoint streamPosition() const { return position; } // desktop coordinates of the stream
    QSize streamSize() const { return size; }          // empty when the portal did not say
    // A duplicate of the PipeWire remote's descriptor, owned by the caller; -1 on failure.
    int openPipeWireRemote();

    // Remote input on the stream; positions in stream coordinates, buttons Linux codes.
    void notifyPointerMotionAbsolute(double x, double y);
    void notifyPointerButton(int linuxButton, bool pressed);
    void notifyPointerAxisDiscrete(int verticalSteps);
    void notifyKeyboardKeysym(int keysym, bool pressed);
    void notifyKeyboardKeycode(int evdevKeycode, bool pressed);

    static const char* outcomeName(Outcome outcome);

private:
    struct Answer
    {
        Outcome outcome = Outcome::Failed;
        QVariantMap results;
        QString errorName; // the D-Bus error the call was answered with
    };
    Answer request(const QString& interface, const QString& method, QList<QVariant> arguments,
                   QVariantMap options, int timeoutMs);
    bool portalPresent();
    bool hasRemoteDesktop();
    void close();
    void notify(const QString& method, const QList<QVariant>& arguments);
    void takeStreams(const QVariantMap& results);

    void sendInput();

    // Input waiting to be sent, oldest first, a bounded number; the input thread sends it.
    static constexpr std::size_t kMaxQueuedInput = 512;
    std::mutex inputMutex;
    std::condition_variable inputWake;
    std::deque<QDBusMessage> inputQueue;
    bool inputEnds = false;
    std::thread inputThread;

    Options options;
    QString connectionName;
    std::unique_ptr<QDBusConnection> bus;
    QString sessionHandle;
    bool remoteControl = false;
    quint32 node = 0;
    QPoint position;
    QSize size;
    int tokenCounter = 0;

    void watchClosed();
    PortalSessionClosedWatch* closedWatch = nullptr; // lives on the main thread

    std::atomic<bool> stopped{false};
    std::mutex waitMutex; // guards currentWait
    PortalRequestWait* currentWait = nullptr;
};
