/*
 * Turns the arguments after the program name into a CommandLineAnswer without any application
 * object. A QCommandLineParser is taught -h/--help, -v/--version and every toolkit option in the
 * table, so the toolkit's options parse without error and are otherwise ignored here. Help or
 * version each fill standardOutput and clear openWindow. A parse error or a positional argument
 * goes through usageError to standardError with status 2. Anything else returns the default
 * answer, which opens the window.
 */
#include "app/CommandLineAnswer.h"

#include "app/ApplicationVersion.h"

#include <QCommandLineParser>

namespace {

// Serves as argv[0] for the parser and as the first word of usage errors and of the version line.
const char kProgram[] = "plivora-client";

// The toolkit reads these from the same command line when the application object starts.
struct ToolkitOption
{
    const char* name;
    bool takesValue;
};
// An entry that takes a value gets a value name, so the parser consumes the next word, as in
// "-style fusion". Without one, "fusion" would become a positional argument and be rejected below.
const ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"geometry", true},
    {"title", true},           {"icon", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"session", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// Written here rather than by the parser, which needs an application object for it.
QString helpText()
{
    return QStringLiteral(
        "Usage: plivora-client [--help | --version]\n"
        "\n"
        "Joins the meeting room whose code you type in its window: shares the screen,\n"
        "lets the room drive the mouse and keyboard, sends files, links and notes.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this text and leave\n"
        "  -v, --version  show the version and leave\n"
        "\n"
        "Without options it opens its entry window, which needs a desktop session:\n"
        "X11, or Wayland (there sharing the screen and remote control go through the\n"
        "desktop's screen-sharing service, xdg-desktop-portal and PipeWire). The toolkit's\n"
        "own options, such as -platform or -style, are passed on to it.\n"
        "\n"
        "The rooms are found as the network configuration file says (network or\n"
        "network.json): beside the program, in /etc/plivora-client, in the folder\n"
        "\"Plivora Client\" of each data folder of XDG_DATA_DIRS (for example\n"
        "/usr/local/share/Plivora Client), or in the user's\n"
        "(~/.local/share/Plivora Client), where the preferences import it.\n"
        "Choices an administrator fixes for all: /etc/plivora-client/policy.json\n"
        "\n"
        "Diagnostics go to standard error once enabled, for example with\n"
        "QT_LOGGING_RULES=\"plivora.*.debug=true\".\n");
}

// Builds a refusal: no window, status kUsageError, and two lines on standard error. The first line
// is the program name followed by the problem text, such as the parser's error; the second
// suggests running with --help.
CommandLineAnswer usageError(const QString& problem)
{
    CommandLineAnswer answer;
    answer.openWindow = false;
    answer.status = CommandLineAnswer::kUsageError;
    answer.standardError = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QLatin1String(kProgram), problem);
    return answer;
}

} // namespace

CommandLineAnswer commandLineAnswer(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform xcb" is one option, as the toolkit reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const ToolkitOption& option : kToolkitOptions) {
        QCommandLineOption toolkit(QString::fromLatin1(option.name));
        if (option.takesValue)
            toolkit.setValueName(QStringLiteral("value"));
        parser.addOption(toolkit);
    }

    // The parser treats the first entry as the program name, so kProgram is put in front of the
    // arguments. parse() is used rather than process() so the parser itself never prints or exits.
    if (!parser.parse(QStringList{QLatin1String(kProgram)} + arguments))
        return usageError(parser.errorText());
    CommandLineAnswer answer;
    // Help is checked before version, so "--help --version" prints only the help text.
    if (parser.isSet(help)) {
        answer.openWindow = false;
        answer.standardOutput = helpText();
        return answer;
    }
    if (parser.isSet(version)) {
        answer.openWindow = false;
        answer.standardOutput =
            QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QLatin1String(ApplicationVersion));
        return answer;
    }
    // Reached only when neither help nor version is set. Only the first stray word is named, for
    // example "unexpected argument 'foo'.".
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    return answer;
}
