// desktop-input: a person's keyboard and pointer on the private test session's desktop, through
// the compositor's remote-desktop interface, for tests that drive a real program on Wayland
// (where no program may send another one input). It reads one command a line on standard input
// and answers each with "ok" or "error: WHY" on standard output:
//   click X Y       moves the pointer to X,Y of the 1920x1080 monitor and clicks the left button
//   key NAME        presses and releases a key: Return, Escape, Tab, BackSpace or a keysym (0xff0d)
//   type TEXT       types TEXT, each character as its keysym
//   picture FILE    saves the monitor as its recording shows it now (PNG)
// It prints "ready" once its keyboard exists (a headless desktop has none until a first key, and
// a window binds the keyboard it finds when it opens) and ends at the end of its input.
#include "wayland/MutterRemoteSession.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr quint32 kShiftLeft = 0xffe1;

std::optional<quint32> keysymFromName(const QString& name)
{
    static const QMap<QString, quint32> named{{QStringLiteral("Return"), 0xff0d},
                                              {QStringLiteral("Escape"), 0xff1b},
                                              {QStringLiteral("Tab"), 0xff09},
                                              {QStringLiteral("BackSpace"), 0xff08}};
    if (named.contains(name))
        return named.value(name);
    bool ok = false;
    const quint32 keysym = name.toUInt(&ok, 16);
    if (ok && name.startsWith(QLatin1String("0x")) && keysym != 0)
        return keysym;
    return std::nullopt;
}

// The answer to one command line.
QString perform(MutterRemoteSession& desktop, const QString& line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("click")) {
        const QStringList parts = argument.split(QLatin1Char(' '));
        bool okX = false, okY = false;
        const int x = parts.value(0).toInt(&okX);
        const int y = parts.value(1).toInt(&okY);
        if (parts.size() != 2 || !okX || !okY || x < 0 || y < 0 || x >= 1920 || y >= 1080)
            return QStringLiteral("error: click X Y within 1920x1080 expected, not \"%1\"").arg(argument);
        return desktop.click(QPoint(x, y)) ? QStringLiteral("ok") : QStringLiteral("error: the click failed");
    }
    if (command == QLatin1String("key")) {
        const std::optional<quint32> keysym = keysymFromName(argument);
        if (!keysym)
            return QStringLiteral("error: unknown key \"%1\"").arg(argument);
        return desktop.key(*keysym) ? QStringLiteral("ok") : QStringLiteral("error: the key failed");
    }
    if (command == QLatin1String("type") && !argument.isEmpty())
        return desktop.type(argument) ? QStringLiteral("ok") : QStringLiteral("error: typing failed");
    if (command == QLatin1String("picture") && !argument.isEmpty())
        return desktop.savePicture(argument) ? QStringLiteral("ok")
                                             : QStringLiteral("error: the picture was not saved");
    return QStringLiteral("error: unknown command \"%1\"").arg(line);
}

void answer(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 1) {
        std::fputs("usage: desktop-input (commands on standard input: click X Y | key NAME | type TEXT | "
                   "picture FILE)\n",
                   stderr);
        return 2;
    }
    MutterRemoteSession desktop;
    if (!desktop.start() || !desktop.key(kShiftLeft))
        return 1;
    answer(QStringLiteral("ready"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        if (!command.isEmpty())
            answer(perform(desktop, command));
    }
    return 0;
}
