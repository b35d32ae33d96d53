#include "FinderFakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace Kov::Network;

namespace {

// Stands in for servers that never answer: each exchange blocks until released, until the
// finder cancels it, or for 10 s at most. Counts what runs at once.
class BlockingExchange
{
public:
    ServerFinderEnvironment::ValidationExchange exchange()
    {
        return [this](const QString&, const QString& address, quint16, const std::atomic<bool>& cancelled) {
            std::unique_lock<std::mutex> lock(mutex);
            ++running;
            maxRunning = std::max(maxRunning, running);
            addresses.append(address);
            changed.notify_all();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && !cancelled && std::chrono::steady_clock::now() < until)
                changed.wait_for(lock, std::chrono::milliseconds(1));
            --running;
            changed.notify_all();
            return std::optional<QByteArray>();
        };
    }

    // Waits (at most 10 s) until `count` exchanges block at once.
    bool waitForRunning(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == count; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int maxRunning = 0;
    QStringList addresses;
    bool released = false;
};

// A finder configured with `count` servers at 127.6.3.1, 127.6.3.2, ... whose validations
// block, on virtual time that does not wait for them.
struct BlockedFinder
{
    BlockedFinder(int count, int cycles)
        : clock(std::make_shared<SteppingClock>(cycles, SteppingClock::Validations::RunOn))
    {
        QStringList servers;
        for (int i = 1; i <= count; ++i)
            servers.append(QStringLiteral("\"127.6.%1.%2:9000\"").arg(3 + i / 256).arg(i % 256));
        QFile file(folder.path() + "/network.json");
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("{\"servers\": [%1]}").arg(servers.join(',')).toUtf8());
        file.close();
        ServerFinderEnvironment environment;
        environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
        clock->install(environment);
        environment.lookupHost = [](const QString&, QObject*, const char*) {};
        environment.createTransport = [] { return std::make_unique<RecordingTransport::Silent>(); };
        environment.validationExchange = exchange.exchange();
        finder = std::make_unique<ServerFinder>(environment);
        clock->attach(finder.get());
    }

    QTemporaryDir folder;
    BlockingExchange exchange;
    std::shared_ptr<SteppingClock> clock;
    std::unique_ptr<ServerFinder> finder; // last: destroyed first
};

} // namespace

// Code validations of servers that never answer: how many run at once, and how stopping ends them.
class FinderValidationsTest : public QObject
{
    Q_OBJECT

private slots:
    void boundsValidationsRunningAtOnce();
    void stoppingEndsValidationsAtOnce();
};

// 200 servers asked in cycles 0, 10 and 20: 32 validations run, the other 168 wait; in cycle 10
// the 32 running servers are queued again, in cycle 20 every server already waits. Released in
// cycle 25, the queue runs through the same 32 threads.
void FinderValidationsTest::boundsValidationsRunningAtOnce()
{
    BlockedFinder run(200, 27);
    int pendingInCycle24 = -1;
    bool allSlotsTaken = false;
    bool drained = false;
    run.clock->onCycleEnd = [&](int cycle) {
        if (cycle == 24) {
            allSlotsTaken = run.exchange.waitForRunning(ServerFinder::kMaxRunningValidations);
            pendingInCycle24 = run.finder->pendingValidationCount();
        } else if (cycle == 25) {
            run.exchange.release();
            QElapsedTimer waited;
            waited.start();
            while (run.finder->pendingValidationCount() > 0 && waited.elapsed() < 10000)
                QThread::msleep(1);
            drained = run.finder->pendingValidationCount() == 0;
        }
    };
    run.finder->setCodeToFind("AB12C");
    run.finder->init();
    QVERIFY(run.finder->wait(30000));
    QVERIFY(allSlotsTaken);
    QCOMPARE(pendingInCycle24, 232);
    QVERIFY(drained);
    std::lock_guard<std::mutex> lock(run.exchange.mutex);
    QCOMPARE(run.exchange.maxRunning, 32);
    QCOMPARE(run.exchange.addresses.size(), 232);
    QCOMPARE(QSet<QString>(run.exchange.addresses.cbegin(), run.exchange.addresses.cend()).size(), 200);
}

// The finder stops with every validation slot taken and 168 waiting: the running exchanges are
// told to give up, the waiting ones never start, and destruction does not wait for time-outs.
void FinderValidationsTest::stoppingEndsValidationsAtOnce()
{
    BlockedFinder run(200, 5);
    bool allSlotsTaken = false;
    QElapsedTimer sinceStop;
    run.clock->onCycleEnd = [&](int cycle) {
        if (cycle == 4) {
            allSlotsTaken = run.exchange.waitForRunning(ServerFinder::kMaxRunningValidations);
            sinceStop.start();
        }
    };
    run.finder->setCodeToFind("AB12C");
    run.finder->init();
    QVERIFY(run.finder->wait(30000));
    QVERIFY(allSlotsTaken);
    run.finder.reset();
    const qint64 stopMs = sinceStop.elapsed();
    qInfo("stop and destruction took %lld ms", stopMs);
    QVERIFY2(stopMs < 1000, qPrintable(QString::number(stopMs)));
    std::lock_guard<std::mutex> lock(run.exchange.mutex);
    QCOMPARE(run.exchange.running, 0);
    QCOMPARE(run.exchange.addresses.size(), 32);
}

QTEST_GUILESS_MAIN(FinderValidationsTest)
#include "tst_findervalidations.moc"
