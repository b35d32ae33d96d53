/*
 * Turns captured 32-bit images into tightly packed buffers: 3-byte blue-green-red rows, or 4-byte
 * rows with padding removed or set to a chosen stride. It also rounds a screen size down to
 * multiples of four. packBgr24 dispatches by format: little-endian 32-bit images go to
 * packBgr24FromBgrx as raw bits, big-endian ones are read pixel by pixel, and any other format is
 * first converted to RGB888. isBgrx32 tells callers when the raw bytes are already blue, green,
 * red, unused, so the copy functions can take them as they are. Callers size out themselves.
 */
#include "streaming/PicturePacking.h"

#include <QSysInfo>

#include <cstring>

QSize pictureSizeFor(const QSize& screenSize)
{
    // Integer division truncates, so 1366 x 769 becomes 1364 x 768, and a side below 4 becomes 0.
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
        // A QRgb is 0xAARRGGBB, which lies in memory as B, G, R, A on little-endian machines, so
        // the raw bits can be packed; on big-endian machines each channel is read from the value
        // instead.
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            packBgr24FromBgrx(image.constBits(), int(image.bytesPerLine()), width, height, out);
            return;
        }
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // Output rows are width * 3 bytes apart whatever the image's bytesPerLine; size_t
            // keeps the offsets of large pictures out of int arithmetic.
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
    // RGB888 holds R, G, B in memory, so the loop below swaps the first and third byte.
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

void packBgr24FromBgrx(const unsigned char* in, int bytesPerLine, int width, int height, char* out)
{
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = in + size_t(y) * size_t(bytesPerLine);
        unsigned char* row = reinterpret_cast<unsigned char*>(out) + size_t(y) * size_t(width) * 3;
        int x = 0;
        // Four pixels (16 bytes) become 12: three 32-bit words, written without byte loops.
        for (; x + 4 <= width; x += 4) {
            quint32 p[4];
            std::memcpy(p, source + 4 * x, sizeof p);
            // The shifts read the memcpy'd words as little-endian, which packBgr24 checks first:
            // word 0 is B0 G0 R0 B1, word 1 is G1 R1 B2 G2, and word 2 is R2 B3 G3 R3. Each
            // pixel's fourth byte is dropped.
            const quint32 words[3] = {(p[0] & 0xffffffu) | (p[1] << 24),
                                      ((p[1] >> 8) & 0xffffu) | (p[2] << 16),
                                      ((p[2] >> 16) & 0xffu) | (p[3] << 8)};
            std::memcpy(row + 3 * x, words, sizeof words);
        }
        // This loop handles the 0 to 3 pixels left over from the groups of four.
        for (; x < width; ++x) {
            row[3 * x] = source[4 * x];
            row[3 * x + 1] = source[4 * x + 1];
            row[3 * x + 2] = source[4 * x + 2];
        }
    }
}

bool isBgrx32(const QImage& image)
{
    // Big-endian memory holds A, R, G, B, so no format qualifies there.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

void copyBgrx32(const unsigned char* in, int bytesPerLine, int width, int height, char* out)
{
    const size_t rowBytes = size_t(width) * 4;
    // With no row padding the picture is contiguous, so one copy does it; for example, width 1920
    // with bytesPerLine 7680.
    if (size_t(bytesPerLine) == rowBytes) {
        std::memcpy(out, in, rowBytes * size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(out + size_t(y) * rowBytes, in + size_t(y) * size_t(bytesPerLine), rowBytes);
}

void copyBgrx32Into(const unsigned char* in, int bytesPerLine, int width, int height, char* out,
                    int outBytesPerLine)
{
    // out needs outBytesPerLine * (height - 1) + width * 4 bytes, and outBytesPerLine should be at
    // least width * 4 or rows overwrite each other.
    for (int y = 0; y < height; ++y)
        std::memcpy(out + size_t(y) * size_t(outBytesPerLine), in + size_t(y) * size_t(bytesPerLine),
                    size_t(width) * 4);
}
