/*
 * Turns the extension list a room accepts into a file dialog filter and into decisions on dragged
 * and dropped URLs, and builds the names and contents of the link and screenshot files the toolbar
 * sends. Each function works only on its arguments. dragQualifies and planDrop share the same URL
 * tests and the same cap of kMaxDropUrls examined entries, so a drag that qualifies is judged
 * exactly as its drop will be planned.
 */
#include "meeting/FileSendRules.h"

#include <QDir>
#include <QFileInfo>

namespace FileSendRules {

QString dialogFilter(const QString& translatedText, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    QString pattern = patterns.join(QLatin1Char(' '));
    // With text "Files" and extensions pdf and png the result is "Files (*.pdf *.png)"; with no
    // extensions it is "Files " with a trailing blank, since the blank is added either way.
    if (!pattern.isEmpty())
        pattern = QLatin1Char('(') + pattern + QLatin1Char(')');
    return translatedText + QLatin1Char(' ') + pattern;
}

bool hasAcceptedExtension(const QString& localPath, const QStringList& extensions)
{
    // Only the file's suffix is lowered, not the entries, so "report.PDF" matches the entry "pdf"
    // but an upper-case entry never matches anything.
    return extensions.contains(QFileInfo(localPath).suffix().toLower());
}

bool isWebLink(const QUrl& url)
{
    // The test is a text prefix, so https counts as well as http, while ftp or mailto URLs do not.
    return !url.isLocalFile() && url.toString().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

bool dragQualifies(const QList<QUrl>& urls, const QStringList& extensions)
{
    // A URL past the 256th never qualifies a drag, even when it would pass the tests.
    const int examined = qMin(urls.size(), kMaxDropUrls);
    for (int i = 0; i < examined; ++i) {
        const QUrl& url = urls.at(i);
        if (isWebLink(url) || (url.isLocalFile() && hasAcceptedExtension(url.toLocalFile(), extensions)))
            return true;
    }
    return false;
}

QList<DropItem> planDrop(const QList<QUrl>& urls, const QStringList& extensions)
{
    QList<DropItem> items;
    const int examined = qMin(urls.size(), kMaxDropUrls);
    for (int i = 0; i < examined; ++i) {
        const QUrl& url = urls.at(i);
        // A local file with another extension still yields an item, Refused, carrying only its
        // file name rather than the local path.
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (hasAcceptedExtension(path, extensions))
                items.append({DropItem::Kind::File, path});
            else
                items.append({DropItem::Kind::Refused, QFileInfo(path).fileName()});
        } else if (isWebLink(url)) {
            const QString link = url.toString();
            // A link over kMaxLinkChars yields no item at all, unlike a refused file.
            if (link.size() <= kMaxLinkChars)
                items.append({DropItem::Kind::Link, link});
        }
    }
    return items;
}

QByteArray linkFileContent(const QString& link)
{
    return QByteArrayLiteral("[InternetShortcut]\n") + "URL=" + link.toUtf8() + '\n';
}

QString linkFileName(const QDateTime& time, int attempt)
{
    QString name = QStringLiteral("url_") + time.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    // Attempt 1, and also 0 or any negative number, adds no suffix; attempt 3 adds "_3" before
    // ".url".
    if (attempt > 1)
        name += QStringLiteral("_%1").arg(attempt);
    return name + QStringLiteral(".url");
}

QString localCaptureFileName(const QDateTime& time, const QString& translatedSuffix)
{
    return time.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QLatin1Char(' ') + translatedSuffix +
           QStringLiteral(".png");
}

QString roomCaptureProposal(const QString& folder, const QDate& date, const QString& translatedSuffix)
{
    // cleanPath removes doubled separators and turns native separators into "/", so an empty
    // folder gives a path that starts at "/".
    return QDir::cleanPath(folder + QDir::separator() + date.toString(QStringLiteral("yyyyMMdd")) +
                           QLatin1Char(' ') + translatedSuffix + QStringLiteral(".png"));
}

} // namespace FileSendRules
