/*
 * Turns a code-test request into the room's JSON answer and wraps a reply body in frame bytes,
 * optionally with a deliberate framing fault, so socket code only has to send what these functions
 * return.
 */
#include "emulator/CodeTestReply.h"

#include "emulator/FrameCodec.h"

#include <limits>

namespace CodeTestReply {

QJsonObject build(const RoomSettings& room, const QJsonObject& request)
{
    const QJsonValue asked = request.value(QStringLiteral("code_to_test"));
    // The id goes out as decimal text while the counts stay numbers; a missing or non-string
    // "code_to_test" simply yields false.
    return QJsonObject{
        {QStringLiteral("is_valid"), asked.isString() && asked.toString() == room.code},
        {QStringLiteral("id"), QString::number(room.id)},
        {QStringLiteral("name"), room.name},
        {QStringLiteral("type"), room.kind},
        {QStringLiteral("users_count"), room.usersCount},
        {QStringLiteral("max_users_count"), room.maxUsersCount},
    };
}

QByteArray frames(const QByteArray& body, CodeTestFraming framing, bool emptyFrameFirst)
{
    QByteArray bytes = emptyFrameFirst ? FrameCodec::encodeHeader(0) : QByteArray();
    switch (framing) {
    case CodeTestFraming::Exact:
        return bytes + FrameCodec::encode(body);
    case CodeTestFraming::LengthBeyondBody:
        // The header claims 100 bytes more than follow, so a reader expecting the full length
        // never gets a complete frame.
        return bytes + FrameCodec::encodeHeader(body.size() + 100) + body;
    case CodeTestFraming::NegativeLength:
        // Only a header with length -1 is sent; the body never goes out.
        return bytes + FrameCodec::encodeHeader(-1);
    case CodeTestFraming::HugeLength:
        return bytes + FrameCodec::encodeHeader(std::numeric_limits<qint32>::max()) + body;
    }
    return bytes;
}

bool leavesConnectionOpen(CodeTestFraming framing)
{
    return framing == CodeTestFraming::LengthBeyondBody || framing == CodeTestFraming::HugeLength;
}

} // namespace CodeTestReply
