/*
 * Searches for rooms showing a given code on its own thread, in run, and keeps the list of those
 * found. Each active cycle, as planDiscoveryCycle decides, sends discovery requests by multicast,
 * to configured servers and by broadcast, reads replies, starts TCP code tests on separate
 * validation threads, and drops items not seen recently. listMutex guards the code and the item
 * list, configMutex the configuration and unicast servers, and validationMutex the validation
 * queue and workers. Whenever more than one is held they are taken in that order. Changes are
 * announced through a callback called with no lock held.
 */
#include "network/ServerFinder.h"
#include "platform/ThreadCheckerMarks.h"

#include "network/DiscoveryDatagram.h"
#include "network/DiscoverySchedule.h"
#include "network/NetworkConfigRead.h"
#include "network/NetworkLog.h"
#include "network/UdpDiscoveryTransport.h"

#include <QDebug>

#include <mutex>
#include <system_error>
#include <thread>

namespace Kov::Network {

namespace {

constexpr int kActiveWaitMs = 100;
constexpr int kPausedWaitMs = 100;
// The short wait while the code is incomplete lets a code completed meanwhile start its search
// within about 10 ms.
constexpr int kIdleWaitMs = 10;
// A configured server is code-tested again, and a listed item counts as unheard, only after 500 ms
// since its last probe or sighting.
constexpr qint64 kProbeAgainMs = 500;
// secsTo counts whole seconds, so an item last seen 1.9 s ago is kept and one seen 2.0 s ago is
// removed.
constexpr qint64 kExpirySeconds = 2;
// Replies read in one cycle: enough to empty a receive queue that a flooding host keeps full,
// so that a room's reply is not left waiting behind it, while the cycle still ends in time.
constexpr int kMaxDatagramsPerCycle = 256;

bool isIncomplete(const QString& code)
{
    // For example, "12_4" is still being typed, so no cycle runs for it.
    return code.isEmpty() || code.contains(QLatin1Char('_'));
}

// Only members left unset are filled, so a test can inject its own transport, clock, lookup,
// exchange or lister and keep the rest real.
void fillDefaults(ServerFinderEnvironment& environment)
{
    if (!environment.createTransport)
        environment.createTransport = [] { return std::make_unique<UdpDiscoveryTransport>(); };
    if (!environment.clock)
        environment.clock = systemClock();
    if (!environment.wallTimeAtStart.isValid())
        environment.wallTimeAtStart = QDateTime::currentDateTimeUtc();
    if (!environment.lookupHost) {
        environment.lookupHost = [](const QString& hostName, QObject* receiver, const char* member) {
            QHostInfo::lookupHost(hostName, receiver, member);
        };
    }
    if (!environment.validationExchange) {
        environment.validationExchange = [](const QString& code, const QString& address, quint16 port,
                                            const std::atomic<bool>& cancelled) {
            // The cancel flag is passed through, so setting the stop flag ends a running exchange
            // early.
            return exchangeCodeTest(code, address, port, CodeValidationLimits{}, &cancelled);
        };
    }
    if (!environment.listInterfaces)
        environment.listInterfaces = currentNetworkInterfaces;
}

} // namespace

ServerFinder::ServerFinder() : ServerFinder(ServerFinderEnvironment{}) {}

ServerFinder::ServerFinder(ServerFinderEnvironment environment) : environment(std::move(environment))
{
    // Defaults must exist before the stamp base is taken, because the clock is read next.
    fillDefaults(this->environment);
    stampBase = this->environment.wallTimeAtStart;
    // Pairs a wall time with a clock reading, so stampNow derives wall times from the injected
    // clock.
    stampBaseTime = this->environment.clock->now();
    // Host-name lookups start here, and their answers arrive later on this object's slot.
    loadConfig();
}

ServerFinder::~ServerFinder()
{
    stop();
    // The search thread must have ended before the validation workers are collected.
    wait();
    threadEndSeen(this);
    // Validation threads use this object until they end; the running exchanges see the stop
    // flag and give up, so these joins are short. Joined without the lock, which they take last.
    std::list<ValidationWorker> workers;
    {
        std::lock_guard<std::mutex> lock(validationMutex);
        // Swapped out under the lock and joined outside it, because each worker takes
        // validationMutex for its last step.
        workers.swap(validationWorkers);
    }
    for (ValidationWorker& worker : workers)
        worker.thread.join();
}

QDateTime ServerFinder::stampNow() const
{
    const auto sinceBase = environment.clock->now() - stampBaseTime;
    // Example: if the clock advanced 1500 ms since construction, the stamp is the start wall time
    // plus 1500 ms.
    return stampBase.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBase).count());
}

void ServerFinder::loadConfig()
{
    const NetworkConfigRead read = readNetworkConfig(environment.locations, environment.networkFileKey);
    configOutcome = read.outcome;
    // On any outcome other than Read the content is empty, so a failed read still yields a parsed
    // configuration.
    config = parseNetworkConfig(read.content);
    qCDebug(lcDiscovery).nospace() << "search modes: broadcast " << config.broadcast << ", multicast "
                                   << config.multicast << " (" << config.multicastAddress << "), udpUnicast "
                                   << config.udpUnicast << ", " << config.servers.size()
                                   << " configured servers";
    // A day in the past makes the first validation cycle test every server at once, since that is
    // far more than 500 ms.
    const QDateTime dayAgo = stampNow().addDays(-1);
    QStringList hostNames;
    for (const ServerEntry& entry : qAsConst(config.servers)) {
        // IPv4 literals are usable now. Host names wait for their lookup, and their port is kept
        // under the name.
        if (isIPv4(entry.host)) {
            unicastServers.append({entry.host, entry.port, dayAgo});
        } else {
            // A host listed twice keeps the later port and is looked up twice.
            hostPorts.insert(entry.host, entry.port);
            hostNames.append(entry.host);
        }
    }
    for (const QString& hostName : qAsConst(hostNames))
        environment.lookupHost(hostName, this, SLOT(resolveIpFromNetworkName(QHostInfo)));
}

void ServerFinder::resolveIpFromNetworkName(const QHostInfo& info)
{
    // A failed lookup leaves that host out of the search for good.
    if (info.error() != QHostInfo::NoError) {
        qDebug().noquote() << QStringLiteral("ERROR IN DNS RESOLUTION : ") + info.errorString();
        return;
    }
    if (info.addresses().isEmpty())
        return;
    // Only the first address of the answer is used.
    const QString address = info.addresses().constFirst().toString();
    std::unique_lock<std::mutex> lock(configMutex);
    // The port is found under the name that was looked up, and is 0 if that name is absent.
    unicastServers.append({address, hostPorts.value(info.hostName(), 0), stampNow().addDays(-1)});
}

void ServerFinder::init()
{
    // Clearing the flag lets a finder that was stopped before run again.
    stopFlag = false;
    start(QThread::InheritPriority);
}

void ServerFinder::stop()
{
    stopFlag = true;
    // Wakes the clock wait so run sees the flag at once instead of after its pause.
    stopWakeup.notify();
    std::lock_guard<std::mutex> lock(validationMutex);
    // Only queued tests are dropped. Running ones end through the stop flag.
    dropQueuedValidations();
}

void ServerFinder::setCallbackOnServersListChanged(Callback newCallback)
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    callback = std::move(newCallback);
}

void ServerFinder::notifyListChanged()
{
    Callback current;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        // The callback is copied out and called without the lock, so it may itself replace the
        // callback.
        current = callback;
    }
    if (current)
        current(this);
}

void ServerFinder::setCodeToFind(const QString& newCode)
{
    // A code with a placeholder is ignored, and the previous code stays searched.
    if (newCode.contains(QLatin1Char('_')))
        return;
    std::unique_lock<std::mutex> listLock(listMutex);
    // Setting the same code again keeps the list and the schedule.
    if (newCode == code)
        return;
    std::unique_lock<std::mutex> configLock(configMutex);
    serverItems.clear();
    code = newCode;
    cycleCounter = 0;
    // The new generation tells a cycle already in flight not to overwrite the reset counter in
    // run.
    ++codeGeneration;
    const QDateTime dayAgo = stampNow().addDays(-1);
    for (UnicastServer& server : unicastServers)
        server.lastProbe = dayAgo;
    std::lock_guard<std::mutex> validationLock(validationMutex);
    // Queued tests were for the old code, so they are dropped. Running ones are discarded later in
    // validateCode by the code check.
    dropQueuedValidations();
}

void ServerFinder::setCode(const QString& newCode)
{
    std::unique_lock<std::mutex> lock(listMutex);
    // Unlike setCodeToFind, this keeps the list, schedule and probe times, and accepts a '_'.
    code = newCode;
}

QString ServerFinder::getCode() const
{
    std::unique_lock<std::mutex> lock(listMutex);
    return code;
}

void ServerFinder::setTypeToFind(short type)
{
    std::unique_lock<std::mutex> lock(listMutex);
    // -1 accepts replies of any kind, as addReplyToList checks.
    typeToFind = type;
}

bool ServerFinder::pause() const
{
    return pauseFlag;
}

void ServerFinder::setPause(bool paused)
{
    pauseFlag = paused;
}

QList<ServerItem> ServerFinder::getServerItems() const
{
    std::unique_lock<std::mutex> lock(listMutex);
    return serverItems;
}

NetworkConfig ServerFinder::getNetworkConfig() const
{
    std::unique_lock<std::mutex> lock(configMutex);
    return config;
}

QList<UnicastServer> ServerFinder::getUnicastServers() const
{
    std::unique_lock<std::mutex> lock(configMutex);
    return unicastServers;
}

QMap<QString, int> ServerFinder::getHostPorts() const
{
    std::unique_lock<std::mutex> lock(configMutex);
    return hostPorts;
}

NoRoomReason ServerFinder::noRoomReason() const
{
    DiscoveryFacts facts;
    {
        std::unique_lock<std::mutex> lock(configMutex);
        facts.configOutcome = configOutcome;
        facts.config = config;
    }
    // Listed outside the lock, since reading the system's interfaces does not touch the finder's
    // state.
    facts.interfaces = environment.listInterfaces();
    return Kov::Network::noRoomReason(facts);
}

void ServerFinder::run()
{
    const ThreadEndMark endMark(this);
    cycleCounter = 0;
    // The transport is created on the search thread and lives as long as the loop.
    const std::unique_ptr<DiscoveryTransport> transport = environment.createTransport();
    Clock& clock = *environment.clock;
    while (!stopFlag) {
        // While paused no cycle runs, and the cycle counter is kept for when the search resumes.
        if (pauseFlag) {
            clock.waitForMs(kPausedWaitMs, stopWakeup);
            continue;
        }
        const std::optional<CycleEnd> end = runActiveCycle(*transport);
        if (!end) {
            clock.waitForMs(kIdleWaitMs, stopWakeup);
            continue;
        }
        // waitForMs returns early when stop notifies the wakeup, so stopping takes effect before
        // the 100 ms are over.
        clock.waitForMs(kActiveWaitMs, stopWakeup);
        // A new code set meanwhile restarted the schedule at cycle 0: keep it there.
        std::lock_guard<std::mutex> lock(listMutex);
        // Example: a cycle planned under generation 3 while setCodeToFind raised it to 4 leaves
        // the counter at 0.
        if (codeGeneration == end->generation)
            cycleCounter = end->nextCycle;
    }
}

std::optional<ServerFinder::CycleEnd> ServerFinder::runActiveCycle(DiscoveryTransport& transport)
{
    CycleEnd end;
    bool changed = false;
    {
        std::lock_guard<std::mutex> listLock(listMutex);
        if (isIncomplete(code)) {
            // An incomplete code restarts the schedule, so the finished code begins at cycle 0.
            cycleCounter = 0;
            return std::nullopt;
        }
        std::lock_guard<std::mutex> configLock(configMutex);
        end.generation = codeGeneration;
        // The plan depends on the cycle number and on which modes are configured, including
        // whether any unicast server is known yet.
        const DiscoveryCycle plan = planDiscoveryCycle(
            cycleCounter, {config.multicast, config.udpUnicast, config.broadcast, !unicastServers.isEmpty()});
        end.nextCycle = plan.nextCycle;
        // carryOut runs with both the list and configuration locks held.
        changed = carryOut(plan, transport);
    }
    // With no lock held: a callback that reads the list while another thread sets a new code
    // (list, then settings) would otherwise wait for this thread in the opposite order.
    if (changed)
        notifyListChanged();
    return end;
}

bool ServerFinder::carryOut(const DiscoveryCycle& plan, DiscoveryTransport& transport)
{
    // One timestamp serves the whole cycle, so every comparison in it uses the same now.
    const QDateTime now = stampNow();
    const QByteArray request = discoveryRequest(code);
    if (plan.sendMulticast)
        transport.sendTo(request, QHostAddress(config.multicastAddress), kDiscoveryPort);
    if (plan.sendToConfiguredServers) {
        for (const UnicastServer& server : qAsConst(unicastServers))
            transport.sendTo(request, QHostAddress(server.ipAddress), kDiscoveryPort);
    }
    if (plan.validateConfiguredServers) {
        for (UnicastServer& server : unicastServers) {
            // Example: a server probed 300 ms ago is skipped, and one probed 600 ms ago is tested
            // and stamped now.
            if (server.lastProbe.msecsTo(now) < kProbeAgainMs)
                continue;
            server.lastProbe = now;
            startCodeValidation(code, server.ipAddress, static_cast<quint16>(server.port));
        }
    }
    if (plan.sendBroadcast)
        transport.sendBroadcast(request, kDiscoveryPort);

    bool changed = false;
    if (plan.readReplies) {
        QByteArray datagram;
        QHostAddress sender;
        // Reading stops at 256 datagrams or when none is waiting, whichever comes first.
        for (int read = 0;
             read < kMaxDatagramsPerCycle && transport.readDatagram(&datagram, &sender, kDiscoveryReadBytes);
             ++read)
            changed |= addReplyToList(sender, datagram);
    }
    if (plan.validateUnseenItems) {
        for (const ServerItem& item : qAsConst(serverItems)) {
            // An item unheard for 500 ms is code-tested over TCP. A successful test refreshes
            // lastSeen before removal at two seconds.
            if (item.lastSeen.msecsTo(now) >= kProbeAgainMs)
                startCodeValidation(code, item.ipAddress, item.port);
        }
    }
    if (plan.removeDeadItems)
        changed |= removeDeadItems();
    return changed;
}

bool ServerFinder::addReplyToList(const QHostAddress& sender, const QByteArray& datagram)
{
    const std::optional<DiscoveryReply> reply = parseDiscoveryReply(datagram);
    if (!reply) {
        qCDebug(lcDiscovery) << "reply from" << sender.toString() << "left aside: not a discovery reply,"
                             << datagram.size() << "bytes";
        return false;
    }
    // The cast compares the wanted kind with the reply's unsigned kind. -1 skips the test.
    if (typeToFind != -1 && static_cast<quint16>(typeToFind) != reply->type) {
        qCDebug(lcDiscovery) << "reply from" << sender.toString() << "left aside: server kind" << reply->type;
        return false;
    }
    // A reply for another code is left aside, as when several clients search at once.
    if (reply->code != code) {
        qCDebug(lcDiscovery) << "reply from" << sender.toString() << "left aside: another code";
        return false;
    }
    qCDebug(lcDiscovery) << "reply from" << sender.toString() << "port" << reply->port << "room"
                         << reply->name << "kind" << reply->type;
    updateServerList(ItemSource::DiscoveryReply, sender, reply->port,
                     {reply->id, reply->name, reply->type, reply->usersCount, reply->maxUsersCount});
    return true;
}

void ServerFinder::updateServerList(ItemSource source, const QHostAddress& address, quint16 port,
                                    const CodeValidationReply& server)
{
    const QString ipAddress = getIpAddressAsString(address);
    const QDateTime now = stampNow();
    // A server is the same only if address, port and id all match, so two rooms on one host stay
    // separate.
    const int index = getServerIndex(ipAddress, port, server.id);
    if (index >= 0) {
        // A known server: its name, kind and discovery time stay as first seen.
        ServerItem& item = serverItems[index];
        item.lastSeen = now;
        item.usersCount = server.usersCount;
        item.maxUsersCount = server.maxUsersCount;
        return;
    }
    ServerItem item;
    item.name = server.name;
    item.ipAddress = ipAddress;
    item.port = port;
    item.type = server.type;
    item.lastSeen = now;
    // Items first found by a code test have no discovery time.
    if (source == ItemSource::DiscoveryReply)
        item.discoveredAt = now;
    item.id = server.id;
    item.usersCount = server.usersCount;
    item.maxUsersCount = server.maxUsersCount;
    serverItems.append(item);
}

bool ServerFinder::removeDeadItems()
{
    const QDateTime now = stampNow();
    bool removed = false;
    // Walking backwards keeps the indices still to visit valid after removeAt.
    for (int i = serverItems.size() - 1; i >= 0; --i) {
        if (serverItems.at(i).lastSeen.secsTo(now) >= kExpirySeconds) {
            serverItems.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

int ServerFinder::getServerIndex(const QString& ipAddress, unsigned short port, const QString& id) const
{
    for (int i = 0; i < serverItems.size(); ++i) {
        const ServerItem& item = serverItems.at(i);
        if (item.ipAddress == ipAddress && item.port == port && item.id == id)
            return i;
    }
    return -1;
}

QString ServerFinder::getIpAddressAsString(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 value = address.toIPv4Address(&isV4);
    if (!isV4)
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xff)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

void ServerFinder::startCodeValidation(const QString& codeToTest, const QString& address, quint16 port)
{
    // Built before the lock, so only the shared state is touched under it.
    const Validation validation{codeToTest, address, port};
    std::lock_guard<std::mutex> lock(validationMutex);
    // Finished workers are joined first, so the list holds only running or finishing threads.
    joinFinishedValidationWorkers();
    if (validationThreads < kMaxRunningValidations) {
        validationWorkers.emplace_back();
        // std::list never moves its elements, so this pointer stays valid for the thread's
        // lifetime.
        ValidationWorker* worker = &validationWorkers.back();
        try {
            worker->thread = std::thread([this, validation, worker] { runValidations(validation, worker); });
            // Counters rise only once the thread exists, so a failed start leaves them as they
            // were.
            ++validationThreads;
            ++pendingValidations;
        } catch (const std::system_error&) {
            // No thread now: the server is asked again in a later cycle.
            validationWorkers.pop_back();
        }
        return;
    }
    // The same code, address and port is queued at most once.
    if (queuedValidations.contains(validation))
        return;
    queuedValidations.append(validation);
    // pendingValidations counts both running and queued tests.
    ++pendingValidations;
}

void ServerFinder::joinFinishedValidationWorkers()
{
    for (auto it = validationWorkers.begin(); it != validationWorkers.end();) {
        if (!it->finished) {
            ++it;
            continue;
        }
        it->thread.join(); // at most the thread's return: it set `finished` as its last step
        it = validationWorkers.erase(it);
    }
}

void ServerFinder::runValidations(Validation validation, ValidationWorker* worker)
{
    for (;;) {
        // The exchange runs without any lock, so a slow server blocks only this worker.
        validateCode(validation.code, validation.address, validation.port);
        std::lock_guard<std::mutex> lock(validationMutex);
        --pendingValidations;
        // After stop no queued test is started, and the worker ends at the check below.
        if (stopFlag)
            dropQueuedValidations();
        if (queuedValidations.isEmpty()) {
            --validationThreads;
            worker->finished = true;
            return; // this object is not touched after the lock is released
        }
        // The same thread takes the next queued test instead of starting a new one.
        validation = queuedValidations.takeFirst();
    }
}

void ServerFinder::dropQueuedValidations()
{
    // Keeps pendingValidations equal to the running tests only.
    pendingValidations -= queuedValidations.size();
    queuedValidations.clear();
}

void ServerFinder::validateCode(const QString& codeToTest, const QString& address, quint16 port)
{
    // stopFlag serves as the cancel flag, so stop cuts a running exchange short.
    const std::optional<QByteArray> body =
        environment.validationExchange(codeToTest, address, port, stopFlag);
    // No body means no answer, while a body that does not parse means a refusal. The log below
    // tells these apart.
    const std::optional<CodeValidationReply> reply = body ? parseCodeValidationReply(*body) : std::nullopt;
    if (!reply) {
        qCDebug(lcValidation) << "code test at" << address << "port" << port
                              << (body ? "refused: not a room showing the code" : "failed: no answer");
        return;
    }
    qCDebug(lcValidation) << "code test at" << address << "port" << port << "found room" << reply->name;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        // Checked under the list lock against the current code, so a late answer for an old code
        // never enters the new list.
        if (codeToTest != code)
            return; // asked for a code that is no longer searched for
        updateServerList(ItemSource::CodeValidation, QHostAddress(address), port, *reply);
    }
    // Called after the lock is released, for the same lock-order reason as in runActiveCycle.
    notifyListChanged();
}

} // namespace Kov::Network
