#pragma once
// The desktop-input tool as a test drives it: one process for the whole test (its keyboard is
// the one the client's windows bind as they open), a command at a time, each awaited.
#include "app/ProcessFixtures.h"

#include <QImage>
#include <QTemporaryDir>

class DesktopInputDriver
{
public:
    // Started, with its keyboard on the desktop; an empty error when it said "ready".
    QString start()
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        log = std::make_unique<ProcessFixtures::LineReader>(process, QProcess::StandardOutput);
        process.start(QStringLiteral(DESKTOP_INPUT_TOOL), QStringList());
        if (log->waitFor(QRegularExpression(QStringLiteral("^ready$")), 20000, &index).isEmpty())
            return QStringLiteral("desktop-input did not start: %1").arg(errors());
        return QString();
    }
    // An empty error once the tool answered "ok".
    QString send(const QString& command, int timeoutMs = 20000)
    {
        process.write((command + QLatin1Char('\n')).toUtf8());
        const QString answer =
            log->waitFor(QRegularExpression(QStringLiteral("^(ok|error.*)$")), timeoutMs, &index);
        if (answer == QLatin1String("ok"))
            return QString();
        return QStringLiteral("desktop-input %1: %2 %3")
            .arg(command, answer.isEmpty() ? QStringLiteral("no answer") : answer, errors());
    }
    bool click(const QPoint& point)
    {
        return send(QStringLiteral("click %1 %2").arg(point.x()).arg(point.y())).isEmpty();
    }
    // The monitor as the desktop shows it now; null when none came.
    QImage picture()
    {
        const QString file = folder.filePath(QStringLiteral("monitor.png"));
        return send(QStringLiteral("picture ") + file).isEmpty() ? QImage(file) : QImage();
    }
    ~DesktopInputDriver()
    {
        process.closeWriteChannel(); // it ends at the end of its input
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }

private:
    QString errors() { return QString::fromUtf8(process.readAllStandardError()).trimmed(); }

    QProcess process;
    std::unique_ptr<ProcessFixtures::LineReader> log;
    int index = 0;
    QTemporaryDir folder;
};
