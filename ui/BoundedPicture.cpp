/*
 * Reads picture files through size-limited readers and turns them into images or animations whose
 * pixel count stays within kMaxPixels. Each function reads the bytes with readPictureFile and
 * finds a size, either declared by the format or asked for by the caller. boundedSize then shrinks
 * that size before drawing or decoding. Failures are logged with the window description prefix.
 */
#include "ui/BoundedPicture.h"

#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace BoundedPicture {

namespace {

const char* kLog = "window description:";

// The size that the picture's own format tells; invalid when it tells none.
QSize declaredSize(const QByteArray& data, const QString& path)
{
    QBuffer buffer;
    buffer.setData(data);
    if (data.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QSize();
    // Only the header is consulted, with the format taken from the lower-cased suffix, so
    // photo.PNG is read as png.
    return QImageReader(&buffer, QFileInfo(path).suffix().toLower().toLatin1()).size();
}

} // namespace

QSize boundedSize(const QSize& size)
{
    // The product is computed in 64 bits, so 100000x100000 cannot overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() <= 0 || size.height() <= 0 || pixels <= kMaxPixels)
        return size;
    // For example, 8192x8192 is four times kMaxPixels, so shrink is 0.5 and the result is
    // 4096x4096. floor keeps the new product at or under the limit.
    const double shrink = std::sqrt(double(kMaxPixels) / double(pixels));
    return QSize(std::max(1, int(std::floor(size.width() * shrink))),
                 std::max(1, int(std::floor(size.height() * shrink))));
}

QByteArray readPictureFile(const QString& path)
{
    const bool embedded = path.startsWith(QLatin1Char(':')); // in the program itself
    RegularFileContent file =
        embedded ? readEmbeddedFile(path, kMaxFileBytes) : readRegularFile(path, kMaxFileBytes);
    // A missing file gives no warning; every other status except Read warns.
    if (file.status != RegularFileStatus::Read && file.status != RegularFileStatus::Missing)
        qWarning() << kLog << "picture" << path << regularFileStatusText(file.status) << "; left empty";
    return file.content;
}

QImage svgPicture(const QString& path, const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QSvgRenderer renderer(readPictureFile(path));
    if (!renderer.isValid())
        return QImage();
    const QSize drawn = boundedSize(size);
    if (drawn != size)
        qWarning() << kLog << "picture" << path << "drawn at" << drawn << "instead of" << size;
    QImage image(drawn, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), drawn));
    painter.end();
    return image;
}

QImage naturalPicture(const QString& path)
{
    const QByteArray data = readPictureFile(path);
    const QSize size = declaredSize(data, path);
    if (!size.isValid()) {
        if (!data.isEmpty())
            qWarning() << kLog << "picture" << path << "does not tell its size; left empty";
        return QImage();
    }
    // declaredSize's buffer and reader are gone, so a new buffer is opened over the same bytes.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    // The reader then returns the bounded size, not the declared one.
    if (boundedSize(size) != size)
        reader.setScaledSize(boundedSize(size));
    return reader.read();
}

QMovie* animation(const QString& path, QObject* parent)
{
    const QByteArray data = readPictureFile(path);
    const QSize frame = declaredSize(data, path);
    if (!frame.isValid()) {
        qWarning() << kLog << "animation" << path << "cannot be read; left out";
        return nullptr;
    }
    // The movie owns the buffer, which holds its own copy of the bytes, so playing never reopens
    // the file; parent owns the movie.
    auto* movie = new QMovie(parent);
    auto* buffer = new QBuffer(movie);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    if (boundedSize(frame) != frame)
        movie->setScaledSize(boundedSize(frame));
    return movie;
}

} // namespace BoundedPicture
