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

ClientsManager::~ClientsManager()
{
    stop();
    wait();
    std::lock_guard<std::mutex> locker(m_lock);
    m_connectionsById.clear();
    m_connections.clear();
}

void ClientsManager::setImageCompressor(ImageCompressor* encoder)
{
    m_encoder = encoder;
    if (m_encoder)
        m_encoder->setFrameWakeup(&m_wakeup);
}

void ClientsManager::setMouseKeyboard(RemoteInputHandler* input)
{
    std::lock_guard<std::mutex> inputLocker(m_inputLock);
    m_input = input;
}

void ClientsManager::init() {}

void ClientsManager::addClient(const QHostAddress& host, unsigned short port, unsigned int distantId,
                               bool advancedMode)
{
    std::lock_guard<std::mutex> locker(m_lock);
    auto connection = std::make_unique<ClientConnexion>();
    connection->setId(m_nextId);
    connection->setClientsManager(this);
    connection->setCapturedScreenName(m_capturedScreenName);
    connection->setCapturedScreenRect(m_capturedScreenRect);
    connection->setImageCompressor(m_encoder);
    connection->setInfoSocket(host, port, distantId, advancedMode);
    connection->setCodec(m_encoder ? m_encoder->GetCodec() : CodecH264);
    connection->setClock(m_clock);
    connection->setWakeup(&m_wakeup);
    if (m_cursorSource)
        connection->setCursorSource(m_cursorSource);
    if (m_silenceLimitMs > 0)
        connection->setSilenceLimitMs(m_silenceLimitMs);
    connection->init();
    m_connectionsById.insert(m_nextId, connection.get());
    m_connections.push_back(std::move(connection));
    ++m_nextId;
    // Another room reads at its own pace: what the stages learned no longer holds.
    if (m_encoder)
        m_encoder->forgetConsumerTiming();
}

void ClientsManager::startLoop()
{
    if (isRunning())
        return;
    // Cleared here rather than in run(): a stop() right after the start is not lost.
    m_stopRequested = false;
    start(QThread::InheritPriority);
}

void ClientsManager::stop()
{
    m_stopRequested = true;
    m_wakeup.notify();
}

bool ClientsManager::isStreaming()
{
    std::lock_guard<std::mutex> locker(m_lock);
    return !m_stopRequested && !m_connections.empty();
}

void ClientsManager::setCapturedScreenName(const QString& name)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_capturedScreenName = name;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen->name() == name)
            m_capturedScreenRect = screen->geometry();
    }
}

void ClientsManager::pause()
{
    std::lock_guard<std::mutex> locker(m_lock);
    for (const auto& connection : m_connections)
        connection->pause();
    if (m_encoder)
        m_encoder->forgetConsumerTiming();
}

void ClientsManager::restart()
{
    std::lock_guard<std::mutex> locker(m_lock);
    for (const auto& connection : m_connections)
        connection->start();
    if (m_encoder)
        m_encoder->forgetConsumerTiming();
}

void ClientsManager::remoteInteractionActived(bool allowed)
{
    m_remoteInteractionAllowed = allowed;
}

void ClientsManager::setInputReceivedCallback(InputReceivedCallback callback)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_inputReceivedCallback = std::move(callback);
}

bool ClientsManager::isTouchEnabled() const
{
    return false;
}

void ClientsManager::setCursorSource(ClientConnexion::CursorSource cursorSource)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_cursorSource = std::move(cursorSource);
}

void ClientsManager::setSilenceLimitMs(int silenceLimitMs)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_silenceLimitMs = silenceLimitMs;
}

void ClientsManager::setClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_clock = std::move(clock);
}

int ClientsManager::connectionCount()
{
    std::lock_guard<std::mutex> locker(m_lock);
    return int(m_connections.size());
}

qint64 ClientsManager::framesSent()
{
    std::lock_guard<std::mutex> locker(m_lock);
    qint64 total = m_framesSentByRemoved;
    for (const auto& connection : m_connections)
        total += connection->framesSent();
    return total;
}

qint64 ClientsManager::videoWriteNs()
{
    std::lock_guard<std::mutex> locker(m_lock);
    qint64 total = 0;
    for (const auto& connection : m_connections)
        total += connection->videoWriteNs();
    return total;
}

qint64 ClientsManager::framesSkipped()
{
    std::lock_guard<std::mutex> locker(m_lock);
    qint64 total = 0;
    for (const auto& connection : m_connections)
        total += connection->framesSkipped();
    return total;
}

qint64 ClientsManager::droppedReceivedPackets()
{
    std::lock_guard<std::mutex> locker(m_lock);
    qint64 total = 0;
    for (const auto& connection : m_connections)
        total += connection->droppedReceivedPackets();
    return total;
}

void ClientsManager::computeMessage(ClientConnexion* connection, const QByteArray& packet)
{
    if (StreamWire::isRemoteInput(StreamWire::packetKind(packet))) {
        std::unique_lock<std::mutex> locker(m_lock);
        const InputReceivedCallback inputReceived = m_inputReceivedCallback;
        locker.unlock();
        std::lock_guard<std::mutex> inputLocker(m_inputLock);
        injectInput(InputTarget{m_input, inputReceived}, packet);
        return;
    }
    computeFeedback(connection, packet);
}

void ClientsManager::injectInput(const InputTarget& target, const QByteArray& packet)
{
    if (!m_remoteInteractionAllowed || !target.input)
        return;
    switch (StreamWire::packetKind(packet)) {
    case StreamWire::PacketKind::MouseEvent:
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
        ++m_disconnectsAsked;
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
    std::unique_lock<std::mutex> clockLocker(m_lock);
    const std::shared_ptr<Clock> clock = m_clock;
    clockLocker.unlock();
    while (!m_stopRequested) {
        const Clock::TimePoint passStart = clock->now();
        const int sleepMs = runPass();
        if (m_stopRequested)
            break;
        clock->waitForMs(sleepMs, m_wakeup);
        // A flood of packets must not keep the loop busy: what comes meanwhile waits for the
        // next pass, and only a stop ends this wait early.
        const Clock::TimePoint spacingEnd = passStart + std::chrono::milliseconds(MinPassSpacingMs);
        while (!m_stopRequested && clock->now() < spacingEnd)
            clock->waitUntil(spacingEnd, m_wakeup);
    }
    std::lock_guard<std::mutex> locker(m_lock);
    for (const auto& connection : m_connections) {
        connection->stop();
        m_framesSentByRemoved += connection->framesSent();
    }
    m_connectionsById.clear();
    m_connections.clear();
}

int ClientsManager::runPass()
{
    qint64 nextWakeNs = std::numeric_limits<qint64>::max();
    qint64 nowNs = 0;
    QList<QByteArray> input;
    InputReceivedCallback inputReceived;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        inputReceived = m_inputReceivedCallback;
        nowNs = m_clock->nowNs();
        std::vector<ClientConnexion*> finished;
        for (const auto& connection : m_connections) {
            if (!connection->isConnected()) {
                finished.push_back(connection.get());
                continue;
            }
            connection->sendMousePosition();
            // What is left waits for the next pass, joined with what comes meanwhile.
            for (int taken = 0; taken < MaxPacketsPerPass && connection->hasPendingControlMessage(); ++taken)
                takeMessage(connection.get(), connection->getControlMessage(), &input);
            for (int taken = 0; taken < MaxPacketsPerPass && connection->hasPendingVideoMessage(); ++taken)
                takeMessage(connection.get(), connection->getVideoMessage(), &input);
        }
        for (ClientConnexion* connection : finished) {
            if (connection->hasConnected())
                qCInfo(lcStreaming) << "stream connection" << connection->getId() << "finished";
            if (!connection->hasConnected())
                ++m_connectionsNeverMade;
            m_connectionsById.remove(connection->getId());
            connection->stop();
            m_framesSentByRemoved += connection->framesSent();
            m_connections.erase(
                std::find_if(m_connections.begin(), m_connections.end(),
                             [connection](const auto& owned) { return owned.get() == connection; }));
        }
        // After the feedback of this pass: a room that has caught up gets its frame at once.
        sendFrame(nowNs, &nextWakeNs);
    }
    // Posting events may block (a busy display server): never while holding the lock that the
    // GUI thread needs.
    if (!input.isEmpty()) {
        std::lock_guard<std::mutex> inputLocker(m_inputLock);
        const InputTarget target{m_input, inputReceived};
        for (const QByteArray& packet : qAsConst(input)) {
            if (m_stopRequested)
                break;
            injectInput(target, packet);
        }
    }
    ++m_passCount;
    if (nextWakeNs == std::numeric_limits<qint64>::max())
        return PassSleepMs;
    const qint64 untilWakeNs = std::max<qint64>(0, nextWakeNs - nowNs);
    return int(std::min<qint64>(PassSleepMs, (untilWakeNs + 999'999) / 1'000'000));
}

void ClientsManager::sendFrame(qint64 nowNs, qint64* nextWakeNs)
{
    if (!m_encoder || !m_encoder->hasFrameGenerated())
        return;
    std::vector<bool> ready(m_connections.size(), false);
    bool anyReady = false;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        qint64 wakeAtNs = 0;
        ready[i] = m_connections[i]->isReadyForFrame(nowNs, &wakeAtNs);
        anyReady = anyReady || ready[i];
        if (wakeAtNs > 0)
            *nextWakeNs = std::min(*nextWakeNs, wakeAtNs);
    }
    // The stages time their work to the takes only while every room's pacing holds them back:
    // one room that is not paced takes each frame as soon as it is ready.
    const bool allPaced =
        !m_connections.empty() && std::all_of(m_connections.begin(), m_connections.end(),
                                              [](const auto& connection) { return connection->isPaced(); });
    m_encoder->setConsumerPaced(allPaced);
    // Nobody ready: the frame waits in the encoder's mailbox, and with it the whole pipeline.
    if (!anyReady)
        return;
    const ImageInfo frame = m_encoder->getKeyframeGenerated();
    if (frame.data.isEmpty())
        return;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        if (ready[i])
            m_connections[i]->sendNextFrame(frame);
        else
            m_connections[i]->missFrame();
    }
}

void ClientsManager::takeMessage(ClientConnexion* connection, const QByteArray& packet,
                                 QList<QByteArray>* input)
{
    if (StreamWire::isRemoteInput(StreamWire::packetKind(packet)))
        input->append(packet);
    else
        computeFeedback(connection, packet);
}
