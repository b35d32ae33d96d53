#pragma once

#include "emulator/RoomSettings.h"

#include <QByteArray>
#include <optional>

// The UDP discovery exchange as bytes, without sockets.
//
// Request (14 bytes): 2 bytes without meaning, the 5 code bytes, "CLIENT", 1 byte without meaning.
// Reply (288 bytes, little-endian): id text (16), name (255), code (5), TCP port (u16), kind (u16),
// users count (s32), maximum users count (s32). Text fields are UTF-8, zero-padded; a text that
// fills its field has no terminator.
namespace DiscoveryDatagram {

constexpr int requestBytes = 14;
constexpr int replyBytes = 288;
constexpr int idFieldBytes = 16;
constexpr int nameFieldBytes = 255;
constexpr int codeFieldBytes = 5;

// The 5 code bytes of a well-formed request; nothing for any other datagram.
std::optional<QByteArray> requestedCode(const QByteArray& datagram);

// The 5 bytes a request carries for this code: the first 5 bytes of its UTF-8 form, zero-padded.
QByteArray codeField(const QString& code);

// The request a client sends for this code.
QByteArray buildRequest(const QString& code);

// The reply of this room, announcing the given TCP port. Texts too long for their field are cut
// at a character boundary.
QByteArray buildReply(const RoomSettings& room, quint16 tcpPort);

} // namespace DiscoveryDatagram
