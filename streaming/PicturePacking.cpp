#include "streaming/PicturePacking.h"

QSize pictureSizeFor(const QSize& screenSize)
{
    return QSize(screenSize.width() / 4 * 4, screenSize.height() / 4 * 4);
}

void packBgr24(const QImage& image, char* out)
{
    const int width = image.width();
    const int height = image.height();
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            unsigned char* row = reinterpret_cast<unsigned char*>(out) + size_t(y) * size_t(width) * 3;
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = in[x];
                row[3 * x] = static_cast<unsigned char>(qBlue(pixel));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(pixel));
                row[3 * x + 2] = static_cast<unsigned char>(qRed(pixel));
            }
        }
        return;
    default:
        break;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = rgb.constScanLine(y);
        unsigned char* row = reinterpret_cast<unsigned char*>(out) + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = in[3 * x + 2];
            row[3 * x + 1] = in[3 * x + 1];
            row[3 * x + 2] = in[3 * x];
        }
    }
}
