#pragma once

#include <QByteArray>
#include <QJsonDocument>

// The one way to read JSON that comes from outside (a room, a file a user or an administrator
// hands over). The toolkit's reader keeps the memory of a value that a later, equal key replaces,
// so a peer repeating keys in every message could grow the client's memory without end: a text
// that names a key twice in one object is refused (a null document), and so is one nested deeper
// than the toolkit's reader takes (its check comes after the scan, which would set memory aside
// for every level of a text of brackets); everything else reads as QJsonDocument::fromJson reads it.
namespace JsonText {

// Objects and arrays nested deeper than this never parse (the toolkit's reader refuses them too).
constexpr int kMaxDepth = 1024;

QJsonDocument parse(const QByteArray& text);

// True when some object of the text names a key twice (keys compared after their escapes are
// decoded). The text need not be valid JSON; the scan is linear and holds no recursion.
bool hasRepeatedKey(const QByteArray& text);

// True when objects and arrays open more than kMaxDepth levels deep somewhere in the text.
bool isTooDeep(const QByteArray& text);

} // namespace JsonText
