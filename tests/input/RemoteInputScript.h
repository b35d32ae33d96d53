#pragma once

#include "input/MouseKeyboard.h"
#include "input/RemoteInputPackets.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Plays a script of remote-input packets into a MouseKeyboard, one line each:
//   mouse <type> <button> <x> <y>   a "MOUS_EVENT"
//   rpos <type> <button> <x> <y>    a "RPOS_EVENT"
//   key <action> <key code> <char>  a "KEYB_EVENT"
//   raw <hex>                       a keyboard packet given byte by byte
//   wait <ms>                       handed to `wait` (a test clock advances)
// Answers the first line it cannot read, or an empty string.
inline QString playRemoteInputScript(MouseKeyboard& input, const QStringList& script,
                                     const std::function<void(std::chrono::milliseconds)>& wait = {})
{
    for (const QString& line : script) {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString& verb = words.at(0);
        if (verb == QLatin1String("wait") && words.size() == 2 && wait) {
            wait(std::chrono::milliseconds(words.at(1).toInt()));
        } else if ((verb == QLatin1String("mouse") || verb == QLatin1String("rpos")) && words.size() == 5) {
            const bool relative = verb == QLatin1String("rpos");
            const QByteArray packet = RemoteInputPackets::mouse(
                relative ? "RPOS_EVENT" : "MOUS_EVENT", quint8(words.at(1).toInt()),
                quint8(words.at(2).toInt()), words.at(3).toFloat(), words.at(4).toFloat());
            input.handleMouseEvent(packet, relative);
        } else if (verb == QLatin1String("key") && words.size() == 4) {
            input.handleKeyboardEvent(RemoteInputPackets::keyboard(
                quint8(words.at(1).toInt()), quint16(words.at(2).toInt()), quint16(words.at(3).toInt())));
        } else if (verb == QLatin1String("raw") && words.size() == 2) {
            input.handleKeyboardEvent(QByteArray::fromHex(words.at(1).toLatin1()));
        } else {
            return line;
        }
    }
    return QString();
}
