#pragma once

#include "emulator/RoomEmulator.h"

#include <QObject>
#include <QThread>

#include <memory>

// A room emulator running on a thread of its own, for tests whose code under test blocks the
// test's thread. Every access goes through call(), which runs on the emulator's thread and
// waits for it.
class EmulatorThread
{
public:
    explicit EmulatorThread(const RoomSettings& settings)
    {
        thread.start();
        context.moveToThread(&thread);
        call([this, settings] {
            emulator = std::make_unique<RoomEmulator>(settings);
            started = emulator->start();
            port = emulator->tcpPort();
        });
    }
    ~EmulatorThread()
    {
        call([this] { emulator.reset(); });
        thread.quit();
        thread.wait();
    }

    template <typename Function> void call(Function function)
    {
        QMetaObject::invokeMethod(&context, function, Qt::BlockingQueuedConnection);
    }

    bool isStarted() const { return started; }
    quint16 tcpPort() const { return port; }
    RoomEmulator& room() { return *emulator; } // inside call() only

private:
    QThread thread;
    QObject context;
    std::unique_ptr<RoomEmulator> emulator;
    bool started = false;
    quint16 port = 0;
};
