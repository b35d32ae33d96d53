#pragma once

#include <QByteArray>
#include <QList>

// Startup notification on X11: a launcher shows a busy cursor for the id it put in
// DESKTOP_STARTUP_ID until the program started with it sends "remove" for that id. The toolkit does
// it for the first window of the process that got the id; when a second start hands its id to the
// running client instead, that client has to send it.
namespace StartupNotification {

// "remove: ID=<id>", the id quoted as the protocol wants when it holds a space, quote or backslash.
QByteArray removeMessage(const QByteArray& startupId);

// The message as the X server carries it: 20-byte pieces of the text and its closing NUL, the first
// one sent as _NET_STARTUP_INFO_BEGIN and the rest as _NET_STARTUP_INFO.
QList<QByteArray> messagePieces(const QByteArray& message);

// Sends "remove" for the id to the root window of the X display named by DISPLAY; false when there
// is no X display or the id is empty.
bool sendRemove(const QByteArray& startupId);

} // namespace StartupNotification
