#pragma once

#include <QString>

// The length rule of a note and the text that carries it to the room. A line feed takes the room
// as much space as 20 letters, so it counts 20.
namespace NoteText {

constexpr int maxCountedLength = 102;
constexpr int lineFeedWeight = 20;

int lineFeeds(const QString& text);
// The text's length with each line feed counted lineFeedWeight.
int countedLength(const QString& text);
// The longest start of the text that fits in maxCountedLength: what is kept of a paste that
// overflows. A line feed that does not fit ends it, even when letters after it would fit.
QString fittingStart(const QString& text);
// A line feed typed now would overflow: more than 6 line feeds, or no room for 20 more.
bool lineFeedRefused(int countedLength, int lineFeeds);

// The note as the room reads it: the colour's code, the tag's code, then the text, one per line.
QString roomText(const QString& colourCode, const QString& tagCode, const QString& text);

} // namespace NoteText
