// plivora-stream-probe [--allow-remote-input] HOST PORT ID [SCREEN]: streams a screen to a room's
// stream port, as the client does when a room asks for it, and prints one line per second until
// SIGINT, SIGTERM or the room ends the stream. With --allow-remote-input the room's mouse and
// keyboard events drive this desktop, as when the user allows remote control. The screen is
// shared as the client shares it in this session: through X in an X11 session, through the
// desktop's portal (its consent dialog, then PipeWire) in a Wayland session: the portal's answer
// and any grant are printed, and a grant given in PLIVORA_PROBE_RESTORE_TOKEN skips the dialog.
#include "input/MouseKeyboard.h"
#include "platform/DisplayCheck.h"
#include "platform/SessionCapabilities.h"
#include "streaming/ClientsManager.h"
#include "streaming/ImageCompressorFFmpeg.h"
#include "streaming/ImageGrabberQt.h"
#include "streaming/PortalSharing.h"
#include "streaming/Quorvi.h"
#include "streaming/probe/ProbeArguments.h"
#include "streaming/probe/TerminationSignals.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Where a frame taken in the last second spent its time, from the start of its capture to
// the moment a connection took it.
QString stageWaits(const ImageCompressorFFmpeg::StageTimes& before,
                   const ImageCompressorFFmpeg::StageTimes& after)
{
    const double taken = double(qMax<qint64>(1, after.takenFrames - before.takenFrames));
    const double grab = (after.takenGrabNs - before.takenGrabNs) / 1e6 / taken;
    const double mailbox = (after.mailboxWaitNs - before.mailboxWaitNs) / 1e6 / taken;
    const double encode = (after.takenEncodeNs - before.takenEncodeNs) / 1e6 / taken;
    const double slot = (after.slotWaitNs - before.slotWaitNs) / 1e6 / taken;
    return QString::asprintf("; capture to taken %.1f ms = grab+pack %.1f, mailbox wait %.1f, encode %.1f, "
                             "slot wait %.1f",
                             grab + mailbox + encode + slot, grab, mailbox, encode, slot);
}

// Says why the stream ended and gives the exit status: 0 when the room asked for the end.
int reportStreamEnd(const ClientsManager& manager, const ProbeArguments& arguments, QTextStream& out,
                    QTextStream& err)
{
    if (manager.disconnectsAsked() > 0) {
        out << "plivora-stream-probe: the room ended the stream" << Qt::endl;
        return 0;
    }
    if (manager.connectionsNeverMade() > 0) {
        err << "plivora-stream-probe: could not connect to " << arguments.host << ':' << arguments.port
            << " (refused or unreachable)" << Qt::endl;
        return 1;
    }
    err << "plivora-stream-probe: the connection to the room was lost" << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The arguments are read before the application exists: help and usage errors need no display.
    QStringList argumentList;
    for (int i = 0; i < argc; ++i)
        argumentList.append(QString::fromLocal8Bit(argv[i]));
    const ProbeArguments arguments = ProbeArguments::parse(argumentList);
    if (arguments.showHelp) {
        std::fputs(qPrintable(ProbeArguments::helpText()), stdout);
        return 0;
    }
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "plivora-stream-probe: %s\nTry 'plivora-stream-probe --help'.\n",
                     qPrintable(arguments.error));
        return 2;
    }
    const SessionCapabilities session = decideSessionCapabilities(currentSessionEnvironment());
    if (!session.problem.isEmpty()) {
        std::fputs(qPrintable(missingDisplayMessage(QStringLiteral("plivora-stream-probe"), session.problem)),
                   stderr);
        return 1;
    }
    if (!session.screenSharing) {
        std::fputs(qPrintable(screenSharingUnavailableNote(QStringLiteral("plivora-stream-probe"), session)),
                   stderr);
        return 1;
    }
    if (!session.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", session.platform);

    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.screenIndex >= QGuiApplication::screens().size()) {
        err << "plivora-stream-probe: no screen " << arguments.screenIndex << '\n';
        return 2;
    }

    TerminationSignals termination;
    std::unique_ptr<Quorvi> facade;
    if (session.captureBackend == CaptureBackend::Portal) {
        auto portal = std::make_unique<PortalSharing>();
        auto input = std::make_unique<MouseKeyboard>(portal->createInputBackend(),
                                                     [] { return std::chrono::steady_clock::now(); });
        facade = std::make_unique<Quorvi>(std::move(input), std::move(portal));
    } else {
        facade = std::make_unique<Quorvi>(std::make_unique<MouseKeyboard>());
    }
    Quorvi& quorvi = *facade;
    // The desktop's answer, and its grant for the next share, are only printed.
    QElapsedTimer sinceStart;
    sinceStart.start();
    quorvi.setSharingHandler([&](PortalScreenSession::Outcome outcome, bool remoteControl) {
        out << "plivora-stream-probe: portal " << PortalScreenSession::outcomeName(outcome) << " after "
            << sinceStart.elapsed() << " ms" << (remoteControl ? ", remote control" : "") << Qt::endl;
    });
    quorvi.setRestoreTokenStore(
        [] { return qEnvironmentVariable("PLIVORA_PROBE_RESTORE_TOKEN"); },
        [&](const QString& token) { out << "plivora-stream-probe: restore token " << token << Qt::endl; });
    quorvi.remoteInteractionActived(arguments.allowRemoteInput);
    quorvi.setStreamedScreen(arguments.screenIndex);
    quorvi.start();
    quorvi.streamTo(arguments.host, arguments.port, arguments.distantId, true);
    out << "plivora-stream-probe: screen " << quorvi.getGrabbedScreenName() << " ("
        << quorvi.getStreamedScreenWidth() << "x" << quorvi.getStreamedScreenHeight() << ") to "
        << arguments.host << ':' << arguments.port << " id " << arguments.distantId << Qt::endl;

    int exitCode = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&app] { app.quit(); });

    QElapsedTimer clock;
    clock.start();
    qint64 previousFrames = 0;
    ImageCompressorFFmpeg::StageTimes previousStages;
    qint64 previousWriteNs = 0;
    QTimer everySecond;
    QObject::connect(&everySecond, &QTimer::timeout, &app, [&] {
        const bool streaming = quorvi.isStreaming();
        const qint64 frames = quorvi.manager().framesSent();
        const ImageCompressorFFmpeg::StageTimes stages = quorvi.encoder().stageTimes();
        const qint64 writeNs = quorvi.manager().videoWriteNs();
        const qint64 encoded = qMax<qint64>(1, stages.frames - previousStages.frames);
        const qint64 sent = qMax<qint64>(1, frames - previousFrames);
        out << QString::asprintf(
                   "%.1f s: %lld frames sent (%lld in the last second), %s; grab %.1f ms, pack %.1f "
                   "ms, convert %.1f ms, encode %.1f ms, send %.2f ms per frame",
                   clock.elapsed() / 1000.0, frames, frames - previousFrames,
                   streaming ? "streaming" : "not streaming", quorvi.grabber().lastGrabNs() / 1e6,
                   quorvi.grabber().lastPackNs() / 1e6,
                   (stages.convertNs - previousStages.convertNs) / 1e6 / double(encoded),
                   (stages.encodeNs - previousStages.encodeNs) / 1e6 / double(encoded),
                   qMax<qint64>(0, writeNs - previousWriteNs) / 1e6 / double(sent))
            << stageWaits(previousStages, stages)
            << QString::asprintf("; %lld frame turns skipped for a room that does not read, %lld received "
                                 "packets dropped",
                                 quorvi.manager().framesSkipped(), quorvi.manager().droppedReceivedPackets())
            << Qt::endl;
        previousFrames = frames;
        previousStages = stages;
        previousWriteNs = writeNs;
        if (!streaming) {
            exitCode = reportStreamEnd(quorvi.manager(), arguments, out, err);
            app.quit();
        }
    });
    everySecond.start(1000);

    app.exec();
    // Stopping sends "DISCONNECT" on both sockets of every connection.
    quorvi.stop();
    out << "plivora-stream-probe: stopped after " << quorvi.manager().framesSent() << " frames" << Qt::endl;
    return exitCode;
}
