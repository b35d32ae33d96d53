#pragma once

#include "network/DiscoveryTransport.h"
#include "network/ServerFinder.h"
#include "support/VirtualClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Fakes for the server finder's environment: nothing they do leaves the process.

// Virtual time that only moves when the finder waits. Each 100 ms wait ends one cycle of the
// finder; before it ends, the clock lets the code validations of that cycle finish so that
// what they do is counted in the cycle that started them (unless told not to wait, for
// validations that block). After `cycleLimit` cycles it stops the finder. The item stamps
// count on from startTime().
class SteppingClock final
{
public:
    enum class Validations
    {
        FinishInTheirCycle,
        RunOn
    };

    explicit SteppingClock(int cycleLimit, Validations validations = Validations::FinishInTheirCycle)
        : cycleLimit(cycleLimit), validations(validations)
    {
        time->onWait = [this](Clock::TimePoint deadline) { endWait(deadline); };
    }

    void install(Kov::Network::ServerFinderEnvironment& environment) const
    {
        environment.clock = time;
        environment.wallTimeAtStart = start;
    }
    void attach(Kov::Network::ServerFinder* observed) { finder = observed; }
    // Runs on the finder thread at the end of every cycle (no finder lock held).
    std::function<void(int cycle)> onCycleEnd;

    int cycle() const { return cycles.load(); }
    QDateTime startTime() const { return start; }

private:
    // On the finder thread, as it begins to wait: the wait's time passes at once.
    void endWait(Clock::TimePoint deadline)
    {
        if (deadline - time->now() == std::chrono::milliseconds(100) && finder) {
            QElapsedTimer waited;
            waited.start();
            while (validations == Validations::FinishInTheirCycle && finder->pendingValidationCount() > 0 &&
                   waited.elapsed() < 5000)
                QThread::msleep(1);
            if (onCycleEnd)
                onCycleEnd(cycles.load());
            if (++cycles >= cycleLimit)
                finder->stop();
        }
        time->setNs(
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
    }

    const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const int cycleLimit;
    const Validations validations;
    std::atomic<int> cycles{0};
    Kov::Network::ServerFinder* finder = nullptr;
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
};

// A fixed time for finders that are never started.
class FixedClock final
{
public:
    void install(Kov::Network::ServerFinderEnvironment& environment) const
    {
        environment.clock = std::make_shared<VirtualClock>();
        environment.wallTimeAtStart = time;
    }
    const QDateTime time = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
};

// A log of what the finder sent or asked, one "cycle:what" line per event.
class EventLog
{
public:
    void add(int cycle, const QString& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.append(QStringLiteral("%1:%2").arg(cycle).arg(what));
    }
    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void keepDatagram(const QByteArray& datagram)
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = datagram;
    }
    QByteArray lastDatagram() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return last;
    }

private:
    mutable std::mutex mutex;
    QStringList lines;
    QByteArray last;
};

// Records sends; hands out queued replies, one per read, each from a given cycle on.
class RecordingTransport final : public Kov::Network::DiscoveryTransport
{
public:
    struct QueuedReply
    {
        int fromCycle;
        QHostAddress sender;
        QByteArray datagram;
    };

    // Sends nothing anywhere and never has a reply.
    class Silent final : public Kov::Network::DiscoveryTransport
    {
    public:
        void sendTo(const QByteArray&, const QHostAddress&, quint16) override {}
        void sendBroadcast(const QByteArray&, quint16) override {}
        bool readDatagram(QByteArray*, QHostAddress*, int) override { return false; }
    };

    RecordingTransport(EventLog& log, const SteppingClock& clock, QList<QueuedReply> replies)
        : log(log), clock(clock), replies(std::move(replies))
    {
    }

    void sendTo(const QByteArray& datagram, const QHostAddress& address, quint16 port) override
    {
        log.keepDatagram(datagram);
        log.add(clock.cycle(), QStringLiteral("udp %1:%2").arg(address.toString()).arg(port));
    }
    void sendBroadcast(const QByteArray& datagram, quint16 port) override
    {
        log.keepDatagram(datagram);
        log.add(clock.cycle(), QStringLiteral("broadcast:%1").arg(port));
    }
    bool readDatagram(QByteArray* datagram, QHostAddress* sender, int maxBytes) override
    {
        if (replies.isEmpty() || replies.constFirst().fromCycle > clock.cycle())
            return false;
        const QueuedReply reply = replies.takeFirst();
        *datagram = reply.datagram.left(maxBytes);
        *sender = reply.sender;
        return true;
    }

private:
    EventLog& log;
    const SteppingClock& clock;
    QList<QueuedReply> replies;
};

// Records host-name lookups instead of asking a resolver.
struct RecordedLookups
{
    QStringList names;
    Kov::Network::ServerFinderEnvironment::HostLookup lookup()
    {
        return [this](const QString& hostName, QObject*, const char*) { names.append(hostName); };
    }
};
