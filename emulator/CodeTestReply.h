#pragma once

#include "emulator/RoomSettings.h"

#include <QByteArray>
#include <QJsonObject>

// The "CODE_TEST" exchange as data, without sockets: the client's request names the code it
// looks for under "code_to_test"; the room answers with one frame.
namespace CodeTestReply {

// "is_valid" is true only when "code_to_test" equals the room's code exactly.
QJsonObject build(const RoomSettings& room, const QJsonObject& request);

// The bytes that go on the wire for a reply body under the given faults.
QByteArray frames(const QByteArray& body, CodeTestFraming framing, bool emptyFrameFirst);

// Whether the connection is left open after these frames: the client must give up by itself.
bool leavesConnectionOpen(CodeTestFraming framing);

} // namespace CodeTestReply
