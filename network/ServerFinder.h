#pragma once

#include "network/CodeValidation.h"
#include "network/DiscoveryTransport.h"
#include "network/FinderClock.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"
#include "network/ServerItem.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QMap>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Kov::Network {

class ServerFinder;

// A configured server ("servers" of the network configuration file).
struct UnicastServer
{
    QString ipAddress;
    int port = 0;
    QDateTime lastProbe; // start of the last code validation; a day ago when created
};

// What the finder uses from the outside world. Empty members take the real implementations
// (UDP socket, system clock, QHostInfo, TCP code validation); tests replace them.
struct ServerFinderEnvironment
{
    using TransportFactory = std::function<std::unique_ptr<DiscoveryTransport>()>;
    // Starts an asynchronous lookup whose QHostInfo goes to the given slot of the receiver.
    using HostLookup = std::function<void(const QString& hostName, QObject* receiver, const char* member)>;
    // Blocking code-validation exchange, run on a validation thread: the reply body or nullopt.
    // It gives up soon after `cancelled` is set (the finder is stopping).
    using ValidationExchange = std::function<std::optional<QByteArray>(
        const QString& code, const QString& address, quint16 port, const std::atomic<bool>& cancelled)>;

    NetworkConfigLocations locations = NetworkConfigLocations::standard();
    QByteArray networkFileKey = builtNetworkFileKey();
    TransportFactory createTransport;
    std::shared_ptr<FinderClock> clock;
    HostLookup lookupHost;
    ValidationExchange validationExchange;
};

// Keeps a live list of the servers that show the room code being searched for.
//
// A thread of its own runs a discovery cycle about every 100 ms while a complete code is set:
// UDP requests by multicast and directly to configured servers in cycles 0 to 3 of every 51,
// by broadcast in cycles whose number modulo 10 is 0 or 1 (every cycle when neither multicast
// nor configured servers exist), TCP code validations of configured servers and of items not
// seen for 500 ms (the latter only without broadcast) every 10 cycles, every waiting reply read
// (up to 256 per cycle, so that a flood cannot hide a room's reply behind it), and removal of
// items not seen for 2 whole seconds every 10 cycles.
//
// Code validations run on at most MaxRunningValidations threads at once; the others wait in a
// queue, in order, and run as threads free up. A validation that is already waiting for the same
// code, address and port is not queued twice, so the queue never holds more than one per server,
// and a new code empties it.
//
// Threads: every public operation is for the thread that owns the object (the GUI thread);
// the callback runs on the finder thread or on a code-validation thread and must only hand the
// notification over (a queued signal). Lock order: listMutex, configMutex, validationMutex. The
// finder thread holds configMutex for a whole cycle and calls the callback with listMutex
// released. stop() also drops the waiting validations and makes the running ones give up
// (within 10 ms for the real exchange); destruction stops the thread and waits for both.
class ServerFinder : public QThread
{
    Q_OBJECT

public:
    using Callback = std::function<void(ServerFinder*)>;

    // A server that never answers holds its validation thread for up to 4 s (connect and reply
    // limits): 32 threads still ask 8 such servers a second.
    static constexpr int MaxRunningValidations = 32;

    // Reads the network configuration file of the installation.
    ServerFinder();
    explicit ServerFinder(ServerFinderEnvironment environment);
    ~ServerFinder() override;

    void init();
    void stop();

    void setCallbackOnServersListChanged(Callback callback);

    // Starts a search: ignored for a code holding "_" (incomplete) or equal to the current
    // one; otherwise empties the list and restarts the cycle schedule. No callback.
    void setCodeToFind(const QString& code);
    // Replaces the code and nothing else ("_____" idles the finder).
    void setCode(const QString& code);
    QString getCode() const;

    // Restricts discovery replies to one server kind; -1 accepts all.
    void setTypeToFind(short type);

    bool pause() const;
    void setPause(bool paused);

    // Copies of the items, in the order they were found.
    QList<ServerItem> getServerItems() const;

    // The configuration as read, for inspection.
    NetworkConfig getNetworkConfig() const;
    QList<UnicastServer> getUnicastServers() const;
    QMap<QString, int> getHostPorts() const;
    // Validations running or waiting to run.
    int pendingValidationCount() const { return pendingValidations.load(); }

public slots:
    void resolveIpFromNetworkName(const QHostInfo& info);

protected:
    void run() override;

private:
    void loadConfig();
    void runActiveCycle(DiscoveryTransport& transport);
    void addItemToList(const QHostAddress& sender, const QByteArray& datagram);
    void removeDeadItems();
    int getServerIndex(const QString& ipAddress, unsigned short port, const QString& id) const;
    static QString getIpAddressAsString(const QHostAddress& address);
    struct Validation
    {
        QString code;
        QString address;
        quint16 port;
        bool operator==(const Validation& other) const
        {
            return code == other.code && address == other.address && port == other.port;
        }
    };
    void startCodeValidation(const QString& code, const QString& address, quint16 port);
    // Body of a validation thread: runs the given validation, then queued ones until none waits.
    void runValidations(Validation validation);
    void tcpCodeValidationThread(const QString& code, const QString& address, quint16 port);
    void dropQueuedValidations(); // with validationMutex held
    void notifyListChanged();

    ServerFinderEnvironment environment;

    mutable std::mutex listMutex; // the items, the code, the cycle counter
    QList<ServerItem> serverItems;
    QString code;
    short typeToFind = -1;
    bool listChanged = false; // finder thread only
    std::atomic<quint32> cycleCounter{0};
    std::atomic<quint32> codeGeneration{0}; // bumped by setCodeToFind

    mutable std::mutex configMutex; // the settings and the configured servers
    NetworkConfig config;
    QList<UnicastServer> unicastServers;
    QMap<QString, int> hostPorts;

    std::mutex callbackMutex;
    Callback callback;

    std::atomic<bool> stopFlag{false};
    std::atomic<bool> pauseFlag{false};

    std::atomic<int> pendingValidations{0}; // running and queued
    std::mutex validationMutex;             // the queue and the count of validation threads
    QList<Validation> queuedValidations;
    int validationThreads = 0;
    std::condition_variable validationsFinished;
};

} // namespace Kov::Network
