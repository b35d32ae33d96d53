#include "app/CommandLineAnswer.h"

#include "app/ApplicationVersion.h"

QString commandLineAnswer(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--version"))
            return QStringLiteral("plivora-client %1\n").arg(QLatin1String(ApplicationVersion));
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return QStringLiteral(
                "Usage: plivora-client [--help | --version]\n"
                "\n"
                "Joins the meeting room whose code you type in its window: shares the screen,\n"
                "lets the room drive the mouse and keyboard, sends files, links and notes.\n"
                "Without options it opens its entry window, which needs an X11 session.\n"
                "\n"
                "  -h, --help  show this text and leave\n"
                "  --version   show the version and leave\n"
                "\n"
                "The rooms are found as the network configuration file says (network or\n"
                "network.json): beside the program, in the machine-wide data folder\n"
                "\"Plivora Client\" (for example /usr/local/share/Plivora Client), or in the\n"
                "user's (~/.local/share/Plivora Client), where the preferences import it.\n");
    }
    return QString();
}
