#pragma once

// The real client process and room emulator processes on an X server of the test's own, typed
// into and clicked with xdotool, so that no other test's windows or injected input meet them.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace ProcessFixtures {

// Runs a command to its end (bounded) and returns its standard output.
inline QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 10000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// Collects a process's lines as they come, and waits for one that matches.
class LineReader : public QObject
{
public:
    LineReader(QProcess& process, QProcess::ProcessChannel channel) : process(process), channel(channel)
    {
        auto signal = channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                          : &QProcess::readyReadStandardError;
        connect(&process, signal, this, [this] { readAvailable(); });
    }
    // The first line, from the given one on, that matches; empty after the time-out.
    QString waitFor(const QRegularExpression& pattern, int timeoutMs, int* index = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        int from = index ? *index : 0;
        while (true) {
            readAvailable();
            for (int i = from; i < lines.size(); ++i) {
                if (pattern.match(lines.at(i)).hasMatch()) {
                    if (index)
                        *index = i + 1;
                    return lines.at(i);
                }
            }
            from = lines.size();
            if (timer.elapsed() > timeoutMs)
                return QString();
            QTest::qWait(5);
        }
    }
    int lineCount() const { return lines.size(); }
    // The last line read so far that matches; empty if none.
    QString lastMatching(const QRegularExpression& pattern)
    {
        readAvailable();
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (pattern.match(lines.at(i)).hasMatch())
                return lines.at(i);
        }
        return QString();
    }
    // The last lines read, for a failure's message.
    QString tail(int count = 12) const { return lines.mid(qMax(0, lines.size() - count)).join('\n'); }

private:
    void readAvailable()
    {
        process.setReadChannel(channel);
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
    }
    QProcess& process;
    QProcess::ProcessChannel channel;
    QStringList lines;
};

// One emulated room on a loopback address of its own.
struct Room
{
    QProcess process;
    std::unique_ptr<LineReader> log;
    QString address;
    QString code;
    int port = 0;
    QStringList extraArguments; // given to the emulator after the room's own

    bool start()
    {
        auto* random = QRandomGenerator::global();
        address = QStringLiteral("127.%1.%2.%3")
                      .arg(random->bounded(20, 220))
                      .arg(random->bounded(1, 250))
                      .arg(random->bounded(1, 250));
        code = QStringLiteral("K%1").arg(random->bounded(1000, 9999));
        port = 0;
        return launch();
    }
    // The same room again, at the same address, port and code, after it was stopped.
    bool restart()
    {
        stop();
        return launch();
    }
    void stop()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
    ~Room() { stop(); }

private:
    bool launch()
    {
        log = std::make_unique<LineReader>(process, QProcess::StandardOutput);
        process.start(ROOM_EMULATOR_PATH,
                      QStringList{"--address", address, "--port", QString::number(port), "--code", code,
                                  "--name", "Room 12", "--users", "3", "--max-users", "10"} +
                          extraArguments);
        const QString line = log->waitFor(QRegularExpression(" on [0-9.]+:[0-9]+,"), 5000);
        const QRegularExpressionMatch match = QRegularExpression(":([0-9]+),").match(line);
        port = match.hasMatch() ? match.captured(1).toInt() : 0;
        return port > 0;
    }
};

// A copy of the client in a folder of its own, whose network.json names only the room.
struct Client
{
    QTemporaryDir folder;
    QProcess process;
    std::unique_ptr<LineReader> log;
    QString windowId;

    // Started on the X server at DISPLAY, its window found and focused.
    bool start(const Room& room) { return start(room.address, room.port); }
    bool start(const QString& roomAddress, int roomPort)
    {
        if (!launch(roomAddress, roomPort, QProcessEnvironment::systemEnvironment()))
            return false;
        const QByteArray found =
            run("xdotool", {"search", "--sync", "--all", "--pid", QString::number(process.processId()),
                            "--name", "Plivora Client"});
        windowId = QString::fromLatin1(found).split('\n', Qt::SkipEmptyParts).value(0);
        if (windowId.isEmpty())
            return false;
        run("xdotool", {"windowfocus", "--sync", windowId});
        return true;
    }
    // Started in the given environment, its log of the entry window and toolbar on.
    bool launch(const Room& room, QProcessEnvironment environment)
    {
        return launch(room.address, room.port, std::move(environment));
    }
    bool launch(const QString& roomAddress, int roomPort, QProcessEnvironment environment)
    {
        const QString program = folder.filePath("plivora-client");
        if (!QFile::copy(PLIVORA_CLIENT_PATH, program))
            return false;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile network(folder.filePath("network.json"));
        if (!network.open(QIODevice::WriteOnly))
            return false;
        network.write(QStringLiteral(R"({"servers": ["%1:%2"], "udpUnicast": true})")
                          .arg(roomAddress)
                          .arg(roomPort)
                          .toUtf8());
        network.close();
        environment.insert("QT_LOGGING_RULES", "plivora.entrywindow.debug=true;plivora.toolbar.debug=true");
        process.setProcessEnvironment(environment);
        log = std::make_unique<LineReader>(process, QProcess::StandardError);
        process.start(program, QStringList());
        return process.waitForStarted(5000);
    }
    ~Client()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

} // namespace ProcessFixtures
