#pragma once

#include <QString>

// The "connection_type" values that open TCP connections to a room.
namespace ConnectionTypes {

inline const QString codeTest = QStringLiteral("CODE_TEST");
inline const QString client = QStringLiteral("CLIENT");
inline const QString fileTransfer = QStringLiteral("FILE_TRANSFER");
inline const QString clientUpdate = QStringLiteral("CLIENT_UPDATE");
inline const QString streamVideo = QStringLiteral("STREAM_VIDEO"); // on the stream port

} // namespace ConnectionTypes
