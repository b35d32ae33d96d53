#pragma once

#include <QByteArray>

// Type 20 bodies as the room receives them: {"remoteControl": true} and false.
inline const QByteArray kRemoteControlOn =
    QByteArray::fromHex("14000000"
                        "7b0a202020202272656d6f7465436f6e74726f6c223a20747275650a7d0a");
inline const QByteArray kRemoteControlOff =
    QByteArray::fromHex("14000000"
                        "7b0a202020202272656d6f7465436f6e74726f6c223a2066616c73650a7d0a");
