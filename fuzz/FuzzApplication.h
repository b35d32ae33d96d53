#pragma once

#include <QCoreApplication>

// Targets that post queued calls or use QObject timers need an application object; it is made
// once for the whole run, as the fuzzer calls the target millions of times.
inline QCoreApplication& fuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}
