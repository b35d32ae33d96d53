/*
 * Owns every client connection and runs one loop thread. Each pass removes finished connections,
 * sends mouse positions, reads incoming packets and hands the encoder's frame to the connections
 * ready for it. lock guards the connection list and settings, and inputLock guards the
 * remote-input handler; the shown code never holds both together. Remote-input packets gathered in
 * a pass are injected only after lock is released, while feedback packets are handled at once. A
 * pass sleeps no longer than the earliest pacing wake of any connection, and stop() ends a wait
 * early through the shared wakeup.
 */
#include "streaming/ClientsManager.h"

#include "input/RemoteInputHandler.h"
#include "streaming/ImageCompressor.h"
#include "streaming/StreamWire.h"
#include "streaming/StreamingLog.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

ClientsManager::ClientsManager() = default;

// stop() then wait(): the loop thread must have ended before the connections it uses are
// destroyed.
ClientsManager::~ClientsManager()
{
    stop();
    wait();
    std::lock_guard<std::mutex> locker(lock);
    connectionsById.clear();
    connections.clear();
}

void ClientsManager::setImageCompressor(ImageCompressor* newEncoder)
{
    encoder = newEncoder;
    // The encoder gets the same wakeup that run() waits on and that every connection's sockets
    // share.
    if (encoder)
        encoder->setFrameWakeup(&wakeup);
}

void ClientsManager::setMouseKeyboard(RemoteInputHandler* input)
{
    // Under inputLock only, so replacing the handler waits for any injection in progress.
    std::lock_guard<std::mutex> inputLocker(inputLock);
    remoteInput = input;
}

void ClientsManager::init() {}

// Each connection gets a copy of the manager's settings as they are now, so later changes of name,
// rect, cursor source, silence limit or clock do not reach it. Ids come from nextId and are not
// reused.
void ClientsManager::addClient(const QHostAddress& host, unsigned short port, unsigned int distantId,
                               bool advancedMode)
{
    std::lock_guard<std::mutex> locker(lock);
    auto connection = std::make_unique<ClientConnexion>();
    connection->setId(nextId);
    connection->setClientsManager(this);
    connection->setCapturedScreenName(capturedScreenName);
    connection->setCapturedScreenRect(capturedScreenRect);
    connection->setImageCompressor(encoder);
    connection->setInfoSocket(host, port, distantId, advancedMode);
    // Without an encoder, H.264 is announced.
    connection->setCodec(encoder ? encoder->GetCodec() : CodecH264);
    connection->setClock(clock);
    connection->setWakeup(&wakeup);
    if (cursorSource)
        connection->setCursorSource(cursorSource);
    if (silenceLimitMs > 0)
        connection->setSilenceLimitMs(silenceLimitMs);
    connection->init();
    connectionsById.insert(nextId, connection.get());
    connections.push_back(std::move(connection));
    ++nextId;
    // Another room reads at its own pace: what the stages learned no longer holds.
    if (encoder)
        encoder->forgetConsumerTiming();
}

void ClientsManager::startLoop()
{
    if (isRunning())
        return;
    // Cleared here rather than in run(): a stop() right after the start is not lost.
    stopRequested = false;
    start(QThread::InheritPriority);
}

void ClientsManager::stop()
{
    // Notifying the wakeup ends a sleep in run() at once rather than after up to kPassSleepMs.
    stopRequested = true;
    wakeup.notify();
}

bool ClientsManager::isStreaming()
{
    std::lock_guard<std::mutex> locker(lock);
    // False as soon as stop() was asked, even while the thread is still finishing.
    return !stopRequested && !connections.empty();
}

void ClientsManager::setCapturedScreenName(const QString& name)
{
    std::lock_guard<std::mutex> locker(lock);
    capturedScreenName = name;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // If several screens share the name the last one wins; if none does, the previous rect is
    // kept. Only connections added afterwards see the new values.
    for (QScreen* screen : screens) {
        if (screen->name() == name)
            capturedScreenRect = screen->geometry();
    }
}

void ClientsManager::pause()
{
    std::lock_guard<std::mutex> locker(lock);
    for (const auto& connection : connections)
        connection->pause();
    if (encoder)
        encoder->forgetConsumerTiming();
}

void ClientsManager::restart()
{
    std::lock_guard<std::mutex> locker(lock);
    for (const auto& connection : connections)
        connection->start();
    if (encoder)
        encoder->forgetConsumerTiming();
}

void ClientsManager::remoteInteractionActived(bool allowed)
{
    // Read by injectInput for each packet, so turning it off stops injection from the next packet
    // on, even within a pass.
    remoteInteractionAllowed = allowed;
}

void ClientsManager::setInputReceivedCallback(InputReceivedCallback callback)
{
    std::lock_guard<std::mutex> locker(lock);
    inputReceivedCallback = std::move(callback);
}

bool ClientsManager::isTouchEnabled() const
{
    return false;
}

void ClientsManager::setCursorSource(ClientConnexion::CursorSource newCursorSource)
{
    std::lock_guard<std::mutex> locker(lock);
    cursorSource = std::move(newCursorSource);
}

void ClientsManager::setSilenceLimitMs(int newSilenceLimitMs)
{
    std::lock_guard<std::mutex> locker(lock);
    silenceLimitMs = newSilenceLimitMs;
}

void ClientsManager::setClock(std::shared_ptr<Clock> newClock)
{
    std::lock_guard<std::mutex> locker(lock);
    clock = std::move(newClock);
}

int ClientsManager::connectionCount()
{
    std::lock_guard<std::mutex> locker(lock);
    return int(connections.size());
}

qint64 ClientsManager::framesSent()
{
    std::lock_guard<std::mutex> locker(lock);
    qint64 total = framesSentByRemoved;
    // Starts from the frames of connections already removed, so the total never falls when one
    // goes; the other counters below sum the current connections only.
    for (const auto& connection : connections)
        total += connection->framesSent();
    return total;
}

qint64 ClientsManager::videoWriteNs()
{
    std::lock_guard<std::mutex> locker(lock);
    qint64 total = 0;
    for (const auto& connection : connections)
        total += connection->videoWriteNs();
    return total;
}

qint64 ClientsManager::framesSkipped()
{
    std::lock_guard<std::mutex> locker(lock);
    qint64 total = 0;
    for (const auto& connection : connections)
        total += connection->framesSkipped();
    return total;
}

qint64 ClientsManager::droppedReceivedPackets()
{
    std::lock_guard<std::mutex> locker(lock);
    qint64 total = 0;
    for (const auto& connection : connections)
        total += connection->droppedReceivedPackets();
    return total;
}

void ClientsManager::computeMessage(ClientConnexion* connection, const QByteArray& packet)
{
    if (StreamWire::isRemoteInput(StreamWire::packetKind(packet))) {
        // The callback is copied under lock and the lock is released before inputLock is taken, so
        // the two locks are not held together here.
        std::unique_lock<std::mutex> locker(lock);
        const InputReceivedCallback inputReceived = inputReceivedCallback;
        locker.unlock();
        std::lock_guard<std::mutex> inputLocker(inputLock);
        injectInput(InputTarget{remoteInput, inputReceived}, packet);
        return;
    }
    computeFeedback(connection, packet);
}

void ClientsManager::injectInput(const InputTarget& target, const QByteArray& packet)
{
    // While remote interaction is off or no handler is set, the packet is dropped, not kept.
    if (!remoteInteractionAllowed || !target.input)
        return;
    switch (StreamWire::packetKind(packet)) {
    case StreamWire::PacketKind::MouseEvent:
        // Only mouse and touch events call inputReceived; keyboard events and relative positions
        // do not.
        if (target.inputReceived)
            target.inputReceived();
        target.input->handleMouseEvent(packet, false);
        break;
    case StreamWire::PacketKind::TouchEvent:
        if (target.inputReceived)
            target.inputReceived();
        target.input->handleTouchEvent(packet);
        break;
    case StreamWire::PacketKind::KeyboardEvent:
        target.input->handleKeyboardEvent(packet);
        break;
    case StreamWire::PacketKind::RelativePosition:
        target.input->handleMouseEvent(packet, true);
        break;
    default:
        break;
    }
}

void ClientsManager::computeFeedback(ClientConnexion* connection, const QByteArray& packet)
{
    switch (StreamWire::packetKind(packet)) {
    case StreamWire::PacketKind::Disconnect:
        // The connection is only stopped here; it leaves the list on a later pass, once it reports
        // not connected.
        ++askedDisconnects;
        connection->stop();
        break;
    case StreamWire::PacketKind::PendingFrames:
        // A packet too short to hold the count is a server error and is ignored.
        if (const std::optional<qint32> count = StreamWire::pendingFrameCount(packet))
            connection->setPendingFrameCount(*count);
        break;
    case StreamWire::PacketKind::ReturnData:
        connection->setReturnData();
        break;
    default:
        break;
    }
}

void ClientsManager::run()
{
    std::unique_lock<std::mutex> clockLocker(lock);
    // The clock is copied once for the loop's waits; runPass reads clock itself, under lock, on
    // every pass.
    const std::shared_ptr<Clock> loopClock = clock;
    clockLocker.unlock();
    while (!stopRequested) {
        const Clock::TimePoint passStart = loopClock->now();
        const int sleepMs = runPass();
        if (stopRequested)
            break;
        // Sleeps up to sleepMs; a notify on wakeup ends it early.
        loopClock->waitForMs(sleepMs, wakeup);
        // A flood of packets must not keep the loop busy: what comes meanwhile waits for the
        // next pass, and only a stop ends this wait early.
        const Clock::TimePoint spacingEnd = passStart + std::chrono::milliseconds(kMinPassSpacingMs);
        while (!stopRequested && loopClock->now() < spacingEnd)
            loopClock->waitUntil(spacingEnd, wakeup);
    }
    // After the loop, every connection is stopped and destroyed, and its sent frames are kept in
    // framesSentByRemoved.
    std::lock_guard<std::mutex> locker(lock);
    for (const auto& connection : connections) {
        connection->stop();
        framesSentByRemoved += connection->framesSent();
    }
    connectionsById.clear();
    connections.clear();
}

int ClientsManager::runPass()
{
    qint64 nextWakeNs = std::numeric_limits<qint64>::max();
    qint64 nowNs = 0;
    QList<QByteArray> input;
    InputReceivedCallback inputReceived;
    {
        std::lock_guard<std::mutex> locker(lock);
        inputReceived = inputReceivedCallback;
        nowNs = clock->nowNs();
        std::vector<ClientConnexion*> finished;
        // Finished connections are only collected in this loop and erased after it, so the vector
        // is not changed while it is iterated.
        for (const auto& connection : connections) {
            if (!connection->isConnected()) {
                finished.push_back(connection.get());
                continue;
            }
            connection->sendMousePosition();
            // What is left waits for the next pass, joined with what comes meanwhile.
            for (int taken = 0; taken < kMaxPacketsPerPass && connection->hasPendingControlMessage(); ++taken)
                takeMessage(connection.get(), connection->getControlMessage(), &input);
            for (int taken = 0; taken < kMaxPacketsPerPass && connection->hasPendingVideoMessage(); ++taken)
                takeMessage(connection.get(), connection->getVideoMessage(), &input);
        }
        for (ClientConnexion* connection : finished) {
            // A connection that once connected is logged; one that never did is counted in
            // unmadeConnections instead.
            if (connection->hasConnected())
                qCInfo(lcStreaming) << "stream connection" << connection->getId() << "finished";
            if (!connection->hasConnected())
                ++unmadeConnections;
            connectionsById.remove(connection->getId());
            connection->stop();
            framesSentByRemoved += connection->framesSent();
            // Erasing destroys the connection; its pointer in finished is not used after this.
            connections.erase(
                std::find_if(connections.begin(), connections.end(),
                             [connection](const auto& owned) { return owned.get() == connection; }));
        }
        // After the feedback of this pass: a room that has caught up gets its frame at once.
        sendFrame(nowNs, &nextWakeNs);
    }
    // Posting events may block (a busy display server): never while holding the lock that the
    // GUI thread needs.
    if (!input.isEmpty()) {
        // Injection holds only inputLock, and a stop ends it between packets.
        std::lock_guard<std::mutex> inputLocker(inputLock);
        const InputTarget target{remoteInput, inputReceived};
        for (const QByteArray& packet : qAsConst(input)) {
            if (stopRequested)
                break;
            injectInput(target, packet);
        }
    }
    ++passes;
    // No wake was asked for, so the pass sleeps the full kPassSleepMs.
    if (nextWakeNs == std::numeric_limits<qint64>::max())
        return kPassSleepMs;
    const qint64 untilWakeNs = std::max<qint64>(0, nextWakeNs - nowNs);
    // Nanoseconds until the wake are rounded up to whole milliseconds and capped at kPassSleepMs:
    // a wake 2,500,000 ns away gives 3 ms, and one already past gives 0.
    return int(std::min<qint64>(kPassSleepMs, (untilWakeNs + 999'999) / 1'000'000));
}

void ClientsManager::sendFrame(qint64 nowNs, qint64* nextWakeNs)
{
    // Without a generated frame no connection is asked, so no pacing wake is gathered and no
    // connection misses anything.
    if (!encoder || !encoder->hasFrameGenerated())
        return;
    std::vector<bool> ready(connections.size(), false);
    bool anyReady = false;
    for (size_t i = 0; i < connections.size(); ++i) {
        qint64 wakeAtNs = 0;
        ready[i] = connections[i]->isReadyForFrame(nowNs, &wakeAtNs);
        anyReady = anyReady || ready[i];
        // Only a connection told to wait until a time contributes here; the earliest such time
        // sets the pass's sleep.
        if (wakeAtNs > 0)
            *nextWakeNs = std::min(*nextWakeNs, wakeAtNs);
    }
    // The stages time their work to the takes only while every room's pacing holds them back:
    // one room that is not paced takes each frame as soon as it is ready.
    const bool allPaced =
        !connections.empty() && std::all_of(connections.begin(), connections.end(),
                                            [](const auto& connection) { return connection->isPaced(); });
    encoder->setConsumerPaced(allPaced);
    // Nobody ready: the frame waits in the encoder's mailbox, and with it the whole pipeline.
    if (!anyReady)
        return;
    // Takes the frame from the encoder, and the loop below gives it to every connection, as sent
    // or as missed; an empty frame ends the turn with no connection told it missed one.
    const ImageInfo frame = encoder->getKeyframeGenerated();
    if (frame.data.isEmpty())
        return;
    for (size_t i = 0; i < connections.size(); ++i) {
        // A connection not ready for this frame is told it missed it, so its room waits for the
        // next key frame.
        if (ready[i])
            connections[i]->sendNextFrame(frame);
        else
            connections[i]->missFrame();
    }
}

void ClientsManager::takeMessage(ClientConnexion* connection, const QByteArray& packet,
                                 QList<QByteArray>* input)
{
    // Remote input is only collected here and injected after the lock is released; other packets
    // are handled at once.
    if (StreamWire::isRemoteInput(StreamWire::packetKind(packet)))
        input->append(packet);
    else
        computeFeedback(connection, packet);
}
