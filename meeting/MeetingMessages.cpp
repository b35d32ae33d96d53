/*
 * Builds the bytes the client writes on the control channel. Every typed body goes through body(),
 * which writes the type as four little-endian bytes and appends the payload. jsonBody() first
 * serializes a QJsonObject, and each named builder only chooses the type and its keys.
 * openingLine() is the one body sent without a type prefix. identityUserName() picks the name that
 * goes into the identity message.
 */
#include "meeting/MeetingMessages.h"

#include <QJsonDocument>
#include <QtEndian>

namespace MeetingMessages {

QByteArray openingLine()
{
    // Fixed text rather than QJsonDocument output, so its spacing stays exactly as written and it
    // carries no trailing line break.
    return QByteArrayLiteral("{ \"connection_type\" : \"CLIENT\"}");
}

QByteArray body(MeetingMessageType type, const QByteArray& payload)
{
    // Four zero bytes are reserved and then overwritten in place: CaptureRequest (10) gives 0A 00
    // 00 00, and with an empty payload that is the whole body.
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(type), bytes.data());
    return bytes + payload;
}

QByteArray jsonBody(MeetingMessageType type, const QJsonObject& payload)
{
    // toJson produces UTF-8, so non-ASCII names, notes and links go out as multibyte sequences.
    return body(type, QJsonDocument(payload).toJson(QJsonDocument::Indented));
}

QByteArray clientIdentity(const QString& computerName, const QString& userName)
{
    return jsonBody(MeetingMessageType::ClientIdentity,
                    {{QStringLiteral("computerName"), computerName}, {QStringLiteral("userName"), userName}});
}

QByteArray streamRequest()
{
    return body(MeetingMessageType::StreamRequest);
}

QByteArray fileRequest(const QString& fileName)
{
    return jsonBody(MeetingMessageType::FileRequest, {{QStringLiteral("file_name"), fileName}});
}

QByteArray captureRequest()
{
    return body(MeetingMessageType::CaptureRequest);
}

QByteArray noteMessage(const QString& noteText)
{
    return jsonBody(MeetingMessageType::NoteMessage, {{QStringLiteral("note_text"), noteText}});
}

QByteArray webLinkMessage(const QString& url)
{
    return jsonBody(MeetingMessageType::WebLinkMessage, {{QStringLiteral("url"), url}});
}

QByteArray userNameChanged(const QString& userName)
{
    return jsonBody(MeetingMessageType::UserNameChanged, {{QStringLiteral("userName"), userName}});
}

QByteArray fileTypeRefused(const QString& fileName)
{
    return jsonBody(MeetingMessageType::FileTypeRefused, {{QStringLiteral("file_name"), fileName}});
}

QByteArray remoteControlState(bool allowed)
{
    // The flag is written as a JSON true or false, not as a number or a string.
    return jsonBody(MeetingMessageType::RemoteControlState, {{QStringLiteral("remoteControl"), allowed}});
}

QByteArray fullscreenMaximizeRequest()
{
    return body(MeetingMessageType::FullscreenMaximizeRequest);
}

QByteArray fullscreenMinimizeRequest()
{
    return body(MeetingMessageType::FullscreenMinimizeRequest);
}

QByteArray screenSize(int width, int height)
{
    return jsonBody(MeetingMessageType::ScreenSize, {{QStringLiteral("screenPhysicalWidth"), width},
                                                     {QStringLiteral("screenPhysicalHeight"), height}});
}

QString identityUserName(const QString& configured, const QString& user, const QString& username)
{
    // Pointers avoid copying the three strings. A name made only of spaces is not empty, so it
    // wins and is returned unchanged.
    for (const QString* name : {&configured, &user, &username}) {
        if (!name->isEmpty())
            return *name;
    }
    return QStringLiteral("User");
}

} // namespace MeetingMessages
