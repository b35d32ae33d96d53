// room-emulator: runs one stand-in meeting room until the process is interrupted.
#include "emulator/EmulatorOptions.h"
#include "emulator/RoomEmulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const EmulatorOptions options = EmulatorOptions::parse(app.arguments());
    switch (options.outcome) {
    case EmulatorOptions::Outcome::ShowHelp:
        out << options.text;
        return 0;
    case EmulatorOptions::Outcome::BadUsage:
        err << "room-emulator: " << options.text << "\nTry 'room-emulator --help'.\n";
        return 2;
    case EmulatorOptions::Outcome::Run:
        break;
    }

    RoomEmulator emulator(options.room);
    emulator.setMisbehaviour(options.faults);
    QObject::connect(&emulator, &RoomEmulator::eventLogged, [&out](const QString& line) {
        out << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << line
            << Qt::endl;
    });
    if (!emulator.start()) {
        err << "room-emulator: " << emulator.errorString() << '\n';
        return 1;
    }
    if (!options.codeWasGiven)
        out << "room code: " << options.room.code << Qt::endl;

    // Runs until a signal ends the process; the system closes the sockets.
    return app.exec();
}
