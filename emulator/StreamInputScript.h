#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A script of remote-input events that the emulated room sends to a client that streams to it,
// one command a line; blank lines and lines starting with # are skipped:
//   wait MS                      pause before the next event
//   move X Y                     pointer to fractions X, Y of the streamed screen
//   press|release|click BUTTON X Y
//                                BUTTON: left, middle, right or a number (click: press, release)
//   wheel AMOUNT                 60 per line; positive scrolls up
//   rmove DX DY                  pointer moved by DX, DY desktop units
//   key down|up CODE [CHAR]      Windows virtual-key code; CHAR defaults to CODE
//   type TEXT                    the rest of the line, each UTF-16 unit as a character down and up
//   disconnect                   "DISCONNECT": the client ends the stream
struct StreamInputScript
{
    struct Step
    {
        int delayMs = 0; // after the previous step (or the start of the stream)
        QByteArray packet;
    };

    // Longest pause a line may ask for, and largest script file read.
    static constexpr int kMaxWaitMs = 600000;
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    QList<Step> steps;
    QString error; // "line N: ..." when the script cannot be read; steps is then empty

    static StreamInputScript parse(const QString& text);
    static StreamInputScript load(const QString& path);
};
