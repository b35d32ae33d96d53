#pragma once

#include <QString>
#include <QStringList>

// stream-probe HOST PORT ID [SCREEN]
struct ProbeArguments
{
    QString host;
    quint16 port = 0;
    quint32 distantId = 0;
    int screenIndex = 0;
    QString error; // empty when the arguments are usable

    static ProbeArguments parse(const QStringList& arguments); // arguments[0]: program name
};
