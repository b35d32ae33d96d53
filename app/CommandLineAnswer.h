#pragma once

#include <QString>
#include <QStringList>

// The command line, answered before anything else, without a display or an application object:
// "--help" and "--version" print a text and end with status 0; an option the client does not
// know, or an argument, prints an error and ends with status 2. The toolkit's own options
// (-platform, -display, -style, -session, ...) are accepted and left to the toolkit.
struct CommandLineAnswer
{
    static constexpr int kUsageError = 2;

    bool openWindow = true; // nothing to print: start the client
    QString standardOutput;
    QString standardError;
    int status = 0; // the exit status when openWindow is false
};

// For the arguments after the program name.
CommandLineAnswer commandLineAnswer(const QStringList& arguments);
