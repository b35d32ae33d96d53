#pragma once

#include "meeting/MeetingMessageType.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The bodies that the client sends on the control channel, as pure functions: the 4-byte
// little-endian type, then the payload. JSON payloads are one object in the indented form of
// Qt's writer (keys in ascending order, four-space indentation, a line break after the closing
// brace), UTF-8, without a zero byte after it.
namespace MeetingMessages {

// The first body on a new connection, alone and without a type: { "connection_type" : "CLIENT"}
QByteArray openingLine();

QByteArray body(MeetingMessageType type, const QByteArray& payload = QByteArray());
QByteArray jsonBody(MeetingMessageType type, const QJsonObject& payload);

QByteArray clientIdentity(const QString& computerName, const QString& userName);
QByteArray streamRequest();
QByteArray fileRequest(const QString& fileName);
QByteArray captureRequest();
QByteArray noteMessage(const QString& noteText);
QByteArray webLinkMessage(const QString& url);
QByteArray userNameChanged(const QString& userName);
QByteArray fileTypeRefused(const QString& fileName);
QByteArray remoteControlState(bool allowed);
QByteArray fullscreenMaximizeRequest();
QByteArray fullscreenMinimizeRequest();
QByteArray screenSize(int width, int height);

// The "userName" of the identity: the configured name, else USER, else USERNAME (each only when
// not empty), else "User".
QString identityUserName(const QString& configured, const QString& user, const QString& username);

} // namespace MeetingMessages
