#pragma once

#include "network/CodeValidation.h"
#include "network/DiscoverySchedule.h"
#include "network/DiscoveryTransport.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"
#include "network/NoRoomReason.h"
#include "network/ServerItem.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QMap>
#include <QThread>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
    // The time of the cycles and of the item stamps, also read by the validation threads.
    std::shared_ptr<Clock> clock;
    // The wall time of the clock's time when the finder is made; the item stamps count on from
    // it on the clock, so that a change of the system's time neither keeps nor drops items.
    // Null: the current time.
    QDateTime wallTimeAtStart;
    HostLookup lookupHost;
    ValidationExchange validationExchange;
    NetworkInterfaceLister listInterfaces; // asked only when no room is found
};

// Keeps a live list of the servers that show the room code being searched for.
//
// A thread of its own runs a discovery cycle about every 100 ms while a complete code is set:
// the sends, code validations and list tidying that planDiscoveryCycle (DiscoverySchedule.h)
// gives for the cycle's number, and every waiting reply read (up to 256 per cycle, so that a
// flood cannot hide a room's reply behind it). Items not seen for 2 whole seconds go.
//
// Code validations run on at most kMaxRunningValidations threads at once; the others wait in a
// queue, in order, and run as threads free up. A validation that is already waiting for the same
// code, address and port is not queued twice, so the queue never holds more than one per server,
// and a new code empties it. The finder owns its validation threads and joins them: a finished
// one when the next starts, the rest on destruction.
//
// Threads: every public operation is for the thread that owns the object (the GUI thread);
// the callback runs on the finder thread or on a code-validation thread and must only hand the
// notification over (a queued signal). Lock order: listMutex, configMutex, validationMutex. The
// finder thread holds configMutex for a whole cycle and calls the callback with listMutex
// released. stop() also drops the waiting validations and makes the running ones give up
// (within 10 ms for the real exchange); destruction stops the thread and joins all of them.
class ServerFinder : public QThread
{
    Q_OBJECT

public:
    using Callback = std::function<void(ServerFinder*)>;

    // A server that never answers holds its validation thread for up to 4 s (connect and reply
    // limits): 32 threads still ask 8 such servers a second.
    static constexpr int kMaxRunningValidations = 32;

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
    // Why nothing may be found, from the file as read, its search and the interfaces now.
    NoRoomReason noRoomReason() const;
    // Validations running or waiting to run.
    int pendingValidationCount() const { return pendingValidations.load(); }

public slots:
    void resolveIpFromNetworkName(const QHostInfo& info);

protected:
    void run() override;

private:
    void loadConfig();
    // The wall time of an item stamp, on the finder's clock.
    QDateTime stampNow() const;
    struct CycleEnd
    {
        quint32 generation = 0; // of the code the cycle searched for
        quint32 nextCycle = 0;
    };
    // One cycle under the list and settings locks, then the callback without them; nullopt
    // (and nothing done) while no complete code is set.
    std::optional<CycleEnd> runActiveCycle(DiscoveryTransport& transport);
    // With listMutex and configMutex held: whether the list changed.
    bool carryOut(const DiscoveryCycle& plan, DiscoveryTransport& transport);
    bool addReplyToList(const QHostAddress& sender, const QByteArray& datagram);
    // Where an item's details come from: a discovery reply stamps the item's discovery time,
    // a code validation does not.
    enum class ItemSource
    {
        DiscoveryReply,
        CodeValidation
    };
    // The one update of the list (listMutex held): adds the server or refreshes its user counts
    // and last-seen time. Items are keyed by the dotted form of the address.
    void updateServerList(ItemSource source, const QHostAddress& address, quint16 port,
                          const CodeValidationReply& server);
    bool removeDeadItems();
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
    struct ValidationWorker
    {
        std::thread thread;
        bool finished = false; // under validationMutex: the thread only has to return
    };
    void startCodeValidation(const QString& code, const QString& address, quint16 port);
    void joinFinishedValidationWorkers(); // with validationMutex held
    // Body of a validation thread: runs the given validation, then queued ones until none waits.
    void runValidations(Validation validation, ValidationWorker* worker);
    // One code validation; a valid reply for the code still searched for updates the list and
    // calls the callback.
    void validateCode(const QString& code, const QString& address, quint16 port);
    void dropQueuedValidations(); // with validationMutex held
    void notifyListChanged();

    ServerFinderEnvironment environment;

    mutable std::mutex listMutex; // the items, the code, the cycle counter
    QList<ServerItem> serverItems;
    QString code;
    short typeToFind = -1;
    std::atomic<quint32> cycleCounter{0};
    std::atomic<quint32> codeGeneration{0}; // bumped by setCodeToFind

    mutable std::mutex configMutex; // the settings and the configured servers
    NetworkConfig config;
    NetworkConfigOutcome configOutcome = NetworkConfigOutcome::NoFile;
    QList<UnicastServer> unicastServers;
    QMap<QString, int> hostPorts;

    std::mutex callbackMutex;
    Callback callback;

    std::atomic<bool> stopFlag{false};
    Wakeup stopWakeup; // ends the finder thread's wait between cycles
    QDateTime stampBase;
    Clock::TimePoint stampBaseTime;
    std::atomic<bool> pauseFlag{false};

    std::atomic<int> pendingValidations{0}; // running and queued
    std::mutex validationMutex;             // the queue, the workers and the count of running ones
    QList<Validation> queuedValidations;
    int validationThreads = 0;
    std::list<ValidationWorker> validationWorkers;
};

} // namespace Kov::Network
