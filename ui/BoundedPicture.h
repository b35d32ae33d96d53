#pragma once

#include <QImage>
#include <QMovie>
#include <QSize>
#include <QString>
#include <QtGlobal>

// Pictures named by a window description, which may come from any working folder. A picture
// file is read only when it is a regular file (or embedded) of at most kMaxFileBytes, and a
// picture is never drawn larger than kMaxPixels: a larger size is shrunk, keeping its
// proportions (the controls stretch their picture to their size anyway). GUI thread only;
// failures give a null image, nothing throws.
namespace BoundedPicture {

constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxPixels = 4096LL * 4096; // 64 MiB in 32-bit pixels

// The size itself when within kMaxPixels, else the largest size of the same proportions
// within it (each side at least 1).
QSize boundedSize(const QSize& size);

// SVG drawn over a transparent image of the asked size (bounded); null for an empty size.
QImage svgPicture(const QString& path, const QSize& size);

// Any picture format at its own size (bounded); null when its format does not tell its size.
QImage naturalPicture(const QString& path);

// An animation playing from a copy of the file in memory, its frames shrunk to the bound;
// null when the file cannot be read or its format does not tell its frame size.
QMovie* animation(const QString& path, QObject* parent);

// The bytes of a picture file: an embedded one, or a regular file within kMaxFileBytes.
QByteArray readPictureFile(const QString& path);

} // namespace BoundedPicture
