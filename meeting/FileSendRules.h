#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the meeting toolbar sends for a drag, a drop, a dialog choice or a screenshot, as pure
// functions on texts and URLs (no widgets, no files).
namespace FileSendRules {

// A drop holds at most this many URLs that are looked at; the rest is left alone, so that a drop
// costs a bounded amount of work and link files.
constexpr int kMaxDropUrls = 256;
// A longer dropped link is no link a room opens: it is skipped.
constexpr int kMaxLinkChars = 8192;

// "*.a *.b" in list order, in one pair of parentheses (empty without extensions), after the
// translated text and a blank.
QString dialogFilter(const QString& translatedText, const QStringList& extensions);

// The local file's extension, in lower case, equals an entry of the list (entries as sent).
bool hasAcceptedExtension(const QString& localPath, const QStringList& extensions);

// Not a local file, and its text begins with "http" in any case.
bool isWebLink(const QUrl& url);

// A drag is taken when one of its URLs is a web link or an accepted local file.
bool dragQualifies(const QList<QUrl>& urls, const QStringList& extensions);

struct DropItem
{
    enum class Kind
    {
        File,    // text: the local path, to send
        Link,    // text: the link, to send as a link file
        Refused, // text: the file name, to report to the room (FileTypeRefused)
    };
    Kind kind;
    QString text;

    bool operator==(const DropItem& other) const { return kind == other.kind && text == other.text; }
};

// What a drop sends, in URL order; other URLs (ftp, mail, ...) are skipped.
QList<DropItem> planDrop(const QList<QUrl>& urls, const QStringList& extensions);

// The two lines of a link file, each ended by a line feed, in UTF-8.
QByteArray linkFileContent(const QString& link);
// "url_yyyyMMdd_hhmmss", then "_2", "_3"... for the later links of the same second (attempt 1
// has no suffix), then ".url".
QString linkFileName(const QDateTime& time, int attempt);

// "yyyyMMdd_hhmmss", a blank, the translated suffix, ".png".
QString localCaptureFileName(const QDateTime& time, const QString& translatedSuffix);
// The folder, the separator, "yyyyMMdd", a blank, the translated suffix and ".png", cleaned:
// at the root of the file system when the folder is empty.
QString roomCaptureProposal(const QString& folder, const QDate& date, const QString& translatedSuffix);

} // namespace FileSendRules
