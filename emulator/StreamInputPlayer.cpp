/*
 * Plays a parsed StreamInputScript on a single-shot timer, starting when the first CONTROLS
 * connection announces its role. Each timeout sends the current step to the CONTROLS sessions,
 * moves to the next step, reports the sent packet's tag and arms the timer with the next step's
 * delay. finished is emitted after the last step, or at once for an empty script.
 */
#include "emulator/StreamInputPlayer.h"

#include "emulator/StreamReceiver.h"

namespace {

const QString kControlsRole = QStringLiteral("CONTROLS");

} // namespace

StreamInputPlayer::StreamInputPlayer(StreamReceiver& streamReceiver, StreamInputScript inputScript,
                                     QObject* parent)
    : QObject(parent), receiver(streamReceiver), script(std::move(inputScript))
{
    stepTimer.setSingleShot(true);
    stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&stepTimer, &QTimer::timeout, this, &StreamInputPlayer::sendNext);
    connect(&receiver, &StreamReceiver::connectionOpened, this, &StreamInputPlayer::begin);
}

void StreamInputPlayer::begin(const QString& role)
{
    // Later CONTROLS connections do not restart the script, so it plays only once.
    if (started || role != kControlsRole) {
        return;
    }
    started = true;
    scheduleNext();
}

void StreamInputPlayer::scheduleNext()
{
    if (hasFinished()) {
        emit finished();
        return;
    }
    // Delays are relative: each one counts from the previous send, not from the start.
    stepTimer.start(script.steps.at(nextStep).delayMs);
}

void StreamInputPlayer::sendNext()
{
    const QByteArray& packet = script.steps.at(nextStep).packet;
    receiver.sendToRole(kControlsRole, packet);
    ++nextStep;
    emit packetSent(QString::fromUtf8(packet.left(10)).trimmed());
    scheduleNext();
}
