#pragma once

#include "emulator/RoomSettings.h"

#include <QByteArray>

// One room with every field set, and its discovery reply written out byte by byte.
inline RoomSettings knownRoom()
{
    RoomSettings room;
    room.code = QStringLiteral("K7Q2M");
    room.name = QStringLiteral("Salle Été");
    room.id = 305419896;
    room.kind = 2;
    room.usersCount = 3;
    room.maxUsersCount = 12;
    return room;
}

// The reply of knownRoom() announcing TCP port 18413.
inline QByteArray knownRoomReply()
{
    QByteArray reply;
    reply += QByteArray::fromHex("333035343139383936");     // 0: id "305419896"
    reply += QByteArray(16 - 9, '\0');                      //    padding to 16
    reply += QByteArray::fromHex("53616c6c6520c38974c3a9"); // 16: name "Salle Été"
    reply += QByteArray(255 - 11, '\0');                    //    padding to 271
    reply += QByteArray::fromHex("4b3751324d");             // 271: code "K7Q2M"
    reply += QByteArray::fromHex("ed47");                   // 276: port 18413
    reply += QByteArray::fromHex("0200");                   // 278: kind 2
    reply += QByteArray::fromHex("03000000");               // 280: users 3
    reply += QByteArray::fromHex("0c000000");               // 284: max users 12
    return reply;
}
