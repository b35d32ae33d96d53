// plivora-room-emulator: runs one stand-in meeting room until the process is interrupted.
#include "emulator/ClientSession.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/EmulatorOptions.h"
#include "emulator/FileTransferService.h"
#include "emulator/RoomEmulator.h"
#include "emulator/StreamService.h"
#include "emulator/UpdateService.h"
#include "platform/DisplayCheck.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // The stream display needs a GUI application; everything else runs without one.
    std::unique_ptr<QCoreApplication> application;
    // wantsDisplay reads the raw argv because the application object, which would provide
    // arguments(), cannot be built until its type is known.
    if (StreamOptions::wantsDisplay(argc, argv)) {
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            std::fputs(qPrintable(missingDisplayMessage(
                           QStringLiteral("plivora-room-emulator --stream-display"), problem)),
                       stderr);
            // Failures of the environment or of starting a service return 1; problems with the
            // arguments, including an unreadable --update-image file, return 2.
            return 1;
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList arguments = app.arguments();
    // Each extract removes its own options from arguments in turn, so EmulatorOptions::parse at
    // the end sees only what none of them took.
    const StreamOptions streamOptions = StreamOptions::extract(arguments);
    if (!streamOptions.error.isEmpty()) {
        err << "plivora-room-emulator: " << streamOptions.error << "\nTry 'plivora-room-emulator --help'.\n";
        return 2;
    }
    const ClientSessionOptions clientOptions = ClientSessionOptions::extract(arguments);
    if (!clientOptions.error.isEmpty()) {
        err << "plivora-room-emulator: " << clientOptions.error << "\nTry 'plivora-room-emulator --help'.\n";
        return 2;
    }
    const FileTransferOptions fileOptions = FileTransferOptions::extract(arguments);
    if (!fileOptions.error.isEmpty()) {
        err << "plivora-room-emulator: " << fileOptions.error << "\nTry 'plivora-room-emulator --help'.\n";
        return 2;
    }
    UpdateServiceOptions updateOptions = UpdateServiceOptions::extract(arguments);
    if (!updateOptions.error.isEmpty()) {
        err << "plivora-room-emulator: " << updateOptions.error << "\nTry 'plivora-room-emulator --help'.\n";
        return 2;
    }
    // The image is read before parse, so a bad --update-image path fails even when --help is also
    // given; at most 1 << 30 bytes (1 GiB) are accepted.
    if (!updateOptions.imagePath.isEmpty()) {
        constexpr qint64 maxImageBytes = qint64(1) << 30;
        const RegularFileContent image = readRegularFile(updateOptions.imagePath, maxImageBytes);
        if (!image.isRead()) {
            err << "plivora-room-emulator: --update-image " << updateOptions.imagePath << ": "
                << regularFileStatusText(image.status) << '\n';
            return 2;
        }
        // Without a path the image stays empty, which is the empty file the help text promises for
        // a download.
        updateOptions.image = image.content;
    }
    const EmulatorOptions options = EmulatorOptions::parse(arguments);
    switch (options.outcome) {
    case EmulatorOptions::Outcome::ShowHelp:
        // Help is the room's own text followed by each service's section, in the order their
        // options were extracted.
        out << options.text << StreamOptions::helpText() << ClientSessionOptions::helpText()
            << FileTransferOptions::helpText() << UpdateServiceOptions::helpText();
        return 0;
    case EmulatorOptions::Outcome::BadUsage:
        err << "plivora-room-emulator: " << options.text << "\nTry 'plivora-room-emulator --help'.\n";
        return 2;
    case EmulatorOptions::Outcome::Run:
        break;
    }

    RoomEmulator emulator(options.room);
    emulator.setMisbehaviour(options.faults);
    // Created only after the emulator has started and only when a stream port is set; until then
    // the screenshot callback below sees null and returns an empty image.
    std::unique_ptr<StreamService> stream;
    // A screenshot of the room shows the stream's last picture, when there is one.
    ClientSessions meetings(clientOptions, options.room.name, streamOptions.port,
                            [&stream] { return stream ? stream->receiver().lastPicture() : QImage(); });
    // Every service's eventLogged is forwarded to the emulator's signal, the single one printed
    // with a timestamp below.
    QObject::connect(&meetings, &ClientSessions::eventLogged, &emulator, &RoomEmulator::eventLogged);
    emulator.setConnectionHandler(ConnectionTypes::client, meetings.handler());
    FileTransferService files(fileOptions, clientOptions.extensions);
    if (!files.errorString().isEmpty()) {
        err << "plivora-room-emulator: " << files.errorString() << '\n';
        return 1;
    }
    // Each fileAccepted from a meeting on a client connection is handed to the file service's
    // expect.
    QObject::connect(&meetings, &ClientSessions::fileAccepted, &files, &FileTransferService::expect);
    QObject::connect(&files, &FileTransferService::eventLogged, &emulator, &RoomEmulator::eventLogged);
    emulator.setConnectionHandler(ConnectionTypes::fileTransfer, files.handler());
    // The service holds its own UpdateServiceOptions member, including the image read above;
    // setOptions would change it only from the next connection.
    UpdateService updates(updateOptions);
    QObject::connect(&updates, &UpdateService::eventLogged, &emulator, &RoomEmulator::eventLogged);
    emulator.setConnectionHandler(ConnectionTypes::clientUpdate, updates.handler());
    // Connected before start so events from the first connections are printed; Qt::endl flushes
    // each line at once.
    QObject::connect(&emulator, &RoomEmulator::eventLogged, [&out](const QString& line) {
        out << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << line
            << Qt::endl;
    });
    if (!emulator.start()) {
        err << "plivora-room-emulator: " << emulator.errorString() << '\n';
        return 1;
    }
    // Port 0 means no stream service; when one is set, the stream listens on the room's address.
    if (streamOptions.port != 0) {
        stream = std::make_unique<StreamService>(streamOptions, out);
        if (!stream->start(options.room.address)) {
            err << "plivora-room-emulator: stream port: " << stream->errorString() << '\n';
            return 1;
        }
    }
    // The code is printed only when none was given on the command line.
    if (!options.codeWasGiven)
        out << "room code: " << options.room.code << Qt::endl;
    if (!files.folder().isEmpty())
        out << "received files go to " << files.folder() << Qt::endl;

    // Runs until a signal ends the process; the system closes the sockets.
    return app.exec();
}
