#pragma once

#include <QString>

// Peer-supplied text made safe for a log line: control characters (terminal escapes, line
// breaks, zero bytes) become '?', and long texts are cut.
inline QString printableText(const QString& text, int maxChars = 64)
{
    QString shown = text.left(maxChars);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return text.size() > maxChars ? shown + QStringLiteral("...") : shown;
}
