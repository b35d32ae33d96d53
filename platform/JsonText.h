#pragma once

#include <QByteArray>
#include <QJsonDocument>

// The one way to read JSON that comes from outside (a room, a file a user or an administrator
// hands over). The toolkit's reader keeps the memory of a value that a later, equal key replaces,
// so a peer repeating keys in every message could grow the client's memory without end: a text
// that names a key twice in one object is refused (a null document), everything else reads as
// QJsonDocument::fromJson reads it.
namespace JsonText {

QJsonDocument parse(const QByteArray& text);

// True when some object of the text names a key twice (keys compared after their escapes are
// decoded). The text need not be valid JSON; the scan is linear and holds no recursion.
bool hasRepeatedKey(const QByteArray& text);

} // namespace JsonText
