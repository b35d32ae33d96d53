#pragma once
// A client's streaming engine on a Wayland desktop, built by the client's own wiring: the
// portal session starts with the engine (the desktop's dialog, answered by the command that
// PLIVORA_TEST_ACCEPT_SHARE_DIALOG names, as a user would), carries the capture and the room's
// remote input, and ends with the engine.
#include "meeting/MeetingStream.h"
#include "platform/SessionCapabilities.h"
#include "platform/linux/PortalScreenSession.h"
#include "streaming/Quorvi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <memory>
#include <optional>

struct StartedPortalEngine
{
    std::unique_ptr<Quorvi> engine;
    std::optional<PortalScreenSession::Outcome> outcome; // none: no answer within the limit
    bool remoteControl = false;
    QString error; // what went wrong before the portal answered
};

// Started with remote control allowed, streaming the first screen to the rooms it is given.
inline StartedPortalEngine startPortalStreamingEngine()
{
    StartedPortalEngine started;
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("PLIVORA_TEST_ACCEPT_SHARE_DIALOG"));
    if (command.isEmpty()) {
        started.error = QStringLiteral("PLIVORA_TEST_ACCEPT_SHARE_DIALOG names no command");
        return started;
    }
    // The answering command watches for a new dialog: it starts first and says "ready".
    QProcess accepter;
    accepter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    accepter.start(command.takeFirst(), command);
    if (!accepter.waitForReadyRead(10000)) {
        started.error = QStringLiteral("the dialog's answering command did not start");
        return started;
    }
    started.engine = createMeetingFacade(CaptureBackend::Portal);
    started.engine->setSharingHandler([&started](PortalScreenSession::Outcome outcome, bool remoteControl) {
        started.outcome = outcome;
        started.remoteControl = remoteControl;
    });
    started.engine->setStreamedScreen(0);
    started.engine->remoteInteractionActived(true);
    started.engine->start();
    const QDeadlineTimer limit(70000); // beyond the session's own 60 s wait on the dialog
    while (!started.outcome && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    started.engine->setSharingHandler({});
    // Answered: the command must not go on moving the pointer.
    accepter.kill();
    accepter.waitForFinished(5000);
    return started;
}
