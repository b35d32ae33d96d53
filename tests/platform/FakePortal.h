#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <mutex>

// A screen-sharing portal on the session bus under a name of its own, on a thread of its own:
// it answers every request (response 0 unless told otherwise), or never, or with a D-Bus
// error, and records what it was called with.
class FakePortal : public QDBusVirtualObject
{
public:
    struct Call
    {
        QString method; // "Interface.Method"
        QList<QVariant> arguments;
        QVariantMap options; // the last a{sv} argument
    };

    bool remoteDesktop = true;
    QMap<QString, uint> responses; // method name -> response code
    QStringList silentMethods;     // methods whose request never answers
    QStringList failingMethods;    // methods answered with a D-Bus error
    QVariantMap startResults;      // extra results of Start

    ~FakePortal() override { stop(); }

    // Starts the thread and takes the bus name; empty when there is no session bus.
    QString start();
    void stop();
    QList<Call> calls() const;
    // Waits (on the caller's thread) until this many calls came or the time is over.
    bool waitForCalls(int count, int timeoutMs) const;
    // The desktop ends the latest session (its Session.Closed signal), as its own indicator does.
    void closeLatestSession();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QDBusConnection& connection, const QDBusMessage& message, const QString& method);

    QThread thread;
    QString connectionName;
    QString serviceName;
    mutable std::mutex mutex;
    QList<Call> recorded;
    int sessionCounter = 0;
};
