/*
 * Screens JSON text in one linear pass before the toolkit reads it, refusing text in which one
 * object repeats a key or brackets nest deeper than kMaxDepth. scan() keeps a stack of open
 * levels. For objects, it notes when the next string is a key and keeps the keys already seen at
 * that level. readString() decodes escapes so that keys spelled differently but equal compare
 * equal. parse() hands the text to the toolkit only on a Readable verdict.
 */
#include "platform/JsonText.h"

#include <QString>

#include <cstring>

#include <set>
#include <vector>

namespace JsonText {

namespace {

// Gives -1 for any character that is not a hexadecimal digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the string whose opening quote is at text[at]; returns the index of its closing quote
// (text.size() when it has none) and the decoded text in *decoded.
int readString(const QByteArray& text, int at, QString* decoded)
{
    QByteArray raw; // UTF-8 bytes not yet decoded
    int i = at + 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        // A backslash as the last byte is kept as a plain byte; plain bytes are buffered so
        // multi-byte UTF-8 characters decode whole.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            raw.append(text[i]);
            continue;
        }
        *decoded += QString::fromUtf8(raw);
        raw.clear();
        const char escaped = text[++i];
        static const char plain[] = "\"\\/bfnrt";
        static const char meant[] = "\"\\/\b\f\n\r\t";
        if (escaped == 'u' && i + 4 < text.size()) {
            int unit = 0;
            bool valid = true;
            for (int k = 1; k <= 4; ++k) {
                const int digit = hexValue(text[i + k]);
                valid = valid && digit >= 0;
                unit = unit * 16 + digit;
            }
            // With a non-hex digit the code falls through, and the u is taken as a plain
            // character.
            if (valid) {
                decoded->append(QChar(char16_t(unit)));
                i += 4;
                continue;
            }
        }
        // A zero byte is checked first because strchr would match the terminator; known escapes
        // map by position ('n' is index 5, meant[5] a newline), and any other byte stands for
        // itself.
        const char* known = escaped ? strchr(plain, escaped) : nullptr;
        decoded->append(QLatin1Char(known ? meant[known - plain] : escaped));
    }
    *decoded += QString::fromUtf8(raw);
    return i;
}

} // namespace

namespace {

enum class Verdict
{
    Readable,
    RepeatedKey,
    TooDeep,
};

Verdict scan(const QByteArray& text)
{
    struct Level
    {
        bool object = false;
        bool expectingKey = false;
        std::set<QString> keys;
    };
    std::vector<Level> levels;
    for (int i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '"': {
            QString string;
            i = readString(text, i, &string);
            // A string is a key only right after '{' or after ',' inside an object; values and
            // strings in arrays are not recorded.
            if (!levels.empty() && levels.back().object && levels.back().expectingKey) {
                if (!levels.back().keys.insert(string).second)
                    return Verdict::RepeatedKey;
                levels.back().expectingKey = false;
            }
            break;
        }
        case '{':
        case '[':
            // Checked before the level is kept: the scan's memory stays bounded whatever the text.
            if (int(levels.size()) >= kMaxDepth)
                return Verdict::TooDeep;
            // Object levels start out expecting a key; array levels never do.
            levels.push_back({text[i] == '{', text[i] == '{', {}});
            break;
        case '}':
        case ']':
            // Unbalanced closers are ignored, so text that is not JSON still gets a verdict.
            if (!levels.empty())
                levels.pop_back();
            break;
        case ',':
            if (!levels.empty() && levels.back().object)
                levels.back().expectingKey = true;
            break;
        default:
            break;
        }
    }
    return Verdict::Readable;
}

} // namespace

bool hasRepeatedKey(const QByteArray& text)
{
    return scan(text) == Verdict::RepeatedKey;
}

bool isTooDeep(const QByteArray& text)
{
    return scan(text) == Verdict::TooDeep;
}

QJsonDocument parse(const QByteArray& text)
{
    if (scan(text) != Verdict::Readable)
        return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

} // namespace JsonText
