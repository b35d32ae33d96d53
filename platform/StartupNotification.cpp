/*
 * Builds the startup-notification remove message and cuts it into zero-padded 20-byte pieces for X
 * client messages.
 */
#include "platform/StartupNotification.h"

namespace StartupNotification {

namespace {
constexpr int kPieceBytes = 20; // the data of one 8-bit client message
}

QByteArray removeMessage(const QByteArray& startupId)
{
    // Quoting is used only when needed: id abc gives remove: ID=abc, and id a b gives remove:
    // ID="a b".
    const bool plain = !startupId.isEmpty() && !startupId.contains(' ') && !startupId.contains('"') &&
                       !startupId.contains('\\');
    if (plain)
        return "remove: ID=" + startupId;
    QByteArray quoted;
    for (const char c : startupId) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "remove: ID=\"" + quoted + '"';
}

QList<QByteArray> messagePieces(const QByteArray& message)
{
    QByteArray bytes = message;
    bytes.append('\0'); // the receiver reads up to the NUL
    QList<QByteArray> pieces;
    // The 14-byte text "remove: ID=abc" plus its NUL makes 15 bytes, so one piece padded with five
    // NULs. A 20-byte text makes two pieces.
    for (int start = 0; start < bytes.size(); start += kPieceBytes) {
        QByteArray piece = bytes.mid(start, kPieceBytes);
        piece.append(QByteArray(kPieceBytes - piece.size(), '\0'));
        pieces.append(piece);
    }
    return pieces;
}

} // namespace StartupNotification
