#pragma once
// A portal screen-sharing session of the test desktop, its dialog answered by the command that
// PLIVORA_TEST_ACCEPT_SHARE_DIALOG names (the session's consent tool), as a user would.
#include "platform/linux/PortalScreenSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <future>
#include <memory>

struct AcceptedPortalSession
{
    std::shared_ptr<PortalScreenSession> session;
    PortalScreenSession::Outcome outcome = PortalScreenSession::Outcome::Failed;
    QString error; // what went wrong before the portal answered

    static AcceptedPortalSession start()
    {
        AcceptedPortalSession started;
        QStringList command =
            QProcess::splitCommand(qEnvironmentVariable("PLIVORA_TEST_ACCEPT_SHARE_DIALOG"));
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
        started.session = std::make_shared<PortalScreenSession>(PortalScreenSession::Options());
        std::future<PortalScreenSession::Outcome> outcome =
            std::async(std::launch::async, [session = started.session] { return session->start(); });
        while (outcome.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
        started.outcome = outcome.get();
        // Answered: the command must not go on moving the pointer.
        accepter.kill();
        accepter.waitForFinished(5000);
        return started;
    }
};
