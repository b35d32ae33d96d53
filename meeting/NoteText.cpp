/*
 * The note's length rule: a line feed weighs lineFeedWeight and any other character weighs one,
 * checked against maxCountedLength.
 */
#include "meeting/NoteText.h"

namespace NoteText {

namespace {
constexpr int maxLineFeeds = 6;

int weight(QChar c)
{
    return c == QLatin1Char('\n') ? lineFeedWeight : 1;
}
} // namespace

int lineFeeds(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n')));
}

int countedLength(const QString& text)
{
    // size() already counts each line feed once, so each one adds lineFeedWeight - 1 more.
    // Example: "ab\ncd" is 5 + 19 = 24.
    return static_cast<int>(text.size()) + (lineFeedWeight - 1) * lineFeeds(text);
}

QString fittingStart(const QString& text)
{
    int sum = 0;
    int kept = 0;
    for (const QChar c : text) {
        sum += weight(c);
        // Stops at the first character that overflows. Example: with 90 already counted, a line
        // feed would reach 110, so it ends the kept start even though a letter after it would fit.
        if (sum > maxCountedLength)
            break;
        ++kept;
    }
    return text.left(kept);
}

bool lineFeedRefused(int countedLength, int lineFeeds)
{
    // Example: a counted length of 82 with 2 line feeds gives 82 + 20 = 102, which is not over
    // 102, so the line feed is allowed. At 83 it is refused, and so is any count once there are 7
    // line feeds.
    return lineFeeds > maxLineFeeds || countedLength + lineFeedWeight > maxCountedLength;
}

QString roomText(const QString& colourCode, const QString& tagCode, const QString& text)
{
    return colourCode + QLatin1Char('\n') + tagCode + QLatin1Char('\n') + text;
}

} // namespace NoteText
