#pragma once

#include "FinderFakes.h"

#include <QFile>
#include <QQueue>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>

// One server finder on fakes: a configuration written to a temporary folder, virtual time that
// ends after a number of cycles, recorded sends and code validations ("tcp <code> <address>:<port>")
// and queued validation replies (an empty body stands for a failed validation).
class FinderRun
{
public:
    FinderRun(const QByteArray& networkJson, int cycles, QList<RecordingTransport::QueuedReply> replies = {})
        : clock(std::make_shared<SteppingClock>(cycles))
    {
        QFile file(folder.path() + "/network.json");
        if (file.open(QIODevice::WriteOnly))
            file.write(networkJson);
        file.close();
        Kov::Network::ServerFinderEnvironment environment;
        environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
        clock->install(environment);
        environment.lookupHost = [](const QString&, QObject*, const char*) {};
        environment.createTransport = [this, replies] {
            return std::make_unique<RecordingTransport>(log, *clock, replies);
        };
        environment.validationExchange = [this](const QString& code, const QString& address, quint16 port,
                                                const std::atomic<bool>&) {
            log.add(clock->cycle(), QStringLiteral("tcp %1 %2:%3").arg(code, address).arg(port));
            std::lock_guard<std::mutex> lock(validationMutex);
            const QByteArray body = validationBodies.isEmpty() ? QByteArray() : validationBodies.dequeue();
            return body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body);
        };
        finder = std::make_unique<Kov::Network::ServerFinder>(environment);
        clock->attach(finder.get());
        finder->setCallbackOnServersListChanged([this](Kov::Network::ServerFinder*) { ++callbacks; });
    }

    void queueValidationBody(const QByteArray& body)
    {
        std::lock_guard<std::mutex> lock(validationMutex);
        validationBodies.enqueue(body);
    }

    // Starts the finder and waits for it to end after its cycles.
    bool run()
    {
        finder->init();
        return finder->wait(20000);
    }

    QStringList events() const { return log.all(); }

    QTemporaryDir folder;
    std::shared_ptr<SteppingClock> clock;
    EventLog log;
    std::atomic<int> callbacks{0};
    std::unique_ptr<Kov::Network::ServerFinder> finder; // last: destroyed first

private:
    std::mutex validationMutex;
    QQueue<QByteArray> validationBodies;
};
