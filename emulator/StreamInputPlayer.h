#pragma once

#include "emulator/StreamInputScript.h"

#include <QObject>
#include <QTimer>

class StreamReceiver;

// Plays a script of remote-input events to the streaming clients: from the moment the first
// controls connection has announced itself, each packet goes on every controls connection
// after its delay. Plays once. Lives on the receiver's thread.
class StreamInputPlayer : public QObject
{
    Q_OBJECT

public:
    StreamInputPlayer(StreamReceiver& receiver, StreamInputScript script, QObject* parent = nullptr);

    bool hasFinished() const { return nextStep >= script.steps.size(); }

signals:
    // Just after a packet went out, with its tag.
    void packetSent(const QString& tag);
    void finished();

private:
    void begin(const QString& role);
    void scheduleNext();
    void sendNext();

    StreamReceiver& receiver;
    StreamInputScript script;
    QTimer stepTimer;
    bool started = false;
    int nextStep = 0;
};
