#pragma once

#include <QString>
#include <QStringList>

// The options answered before anything else, without a display or an application object:
// "--help" and "--version" give a text to print, after which the client ends with status 0.
// Any other argument (the toolkit's own, such as -platform) is left to the toolkit.
//
// The text for the arguments after the program name; empty when they ask for the window.
QString commandLineAnswer(const QStringList& arguments);
