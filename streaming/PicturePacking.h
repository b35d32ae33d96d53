#pragma once

#include <QImage>

// Rounds a screen size down to the picture size: multiples of 4, so that rows of 3-byte
// pixels need no padding and both sides stay even for 4:2:0 chroma.
QSize pictureSizeFor(const QSize& screenSize);

// Writes the image as blue-green-red rows without padding into out, which holds
// width * height * 3 bytes. 32-bit images are packed directly, without an intermediate copy.
void packBgr24(const QImage& image, char* out);

// The same from 32-bit pixels in memory order blue, green, red, unused, rows bytesPerLine
// apart (a 32-bit image of the toolkit or a shared-memory capture of the screen).
void packBgr24FromBgrx(const unsigned char* in, int bytesPerLine, int width, int height, char* out);

// Whether the image's memory holds 32-bit pixels in the order blue, green, red, unused (or
// alpha): 32-bit formats of the toolkit on a little-endian machine.
bool isBgrx32(const QImage& image);

// Copies rows of 32-bit pixels, bytesPerLine apart, into out as rows of 4 * width bytes
// without padding.
void copyBgrx32(const unsigned char* in, int bytesPerLine, int width, int height, char* out);
// Copies a rectangle of 32-bit pixels into a larger picture: rows outBytesPerLine apart.
void copyBgrx32Into(const unsigned char* in, int bytesPerLine, int width, int height, char* out,
                    int outBytesPerLine);
