#pragma once

#include <QByteArray>
#include <QString>

// Whether a program that opens windows or grabs the screen can start here. Called at the very
// start of main, before the application object exists, so that a missing display gives a plain
// message instead of the toolkit's abort. Never blocks for long; any thread.
//
// Empty when a display can be used (or the program was asked for another platform, such as
// "offscreen"); otherwise one line that says what is missing.
QString displayProblem();

// Whether an X connection to the named display opens (and closes it again).
bool xDisplayOpens(const QByteArray& name);

// The message a program prints before leaving with status 1 when displayProblem() is not empty;
// in a Wayland session it names the toolkit's Wayland platform and the desktop's screen-sharing
// service.
QString missingDisplayMessage(const QString& program, const QString& problem);
