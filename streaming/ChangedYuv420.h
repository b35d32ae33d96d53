#pragma once

#include "streaming/PictureToYuv420.h"

#include <QRegion>

// Brings planes that hold the YUV 4:2:0 of a previous picture up to date with the current one
// (blue, green, red, unused pixels), converting only the changed parts. Each part is widened to
// even coordinates first, so that every chroma sample it touches is computed from all of its
// 2 x 2 pixels, and the result equals the whole conversion (convertBgr0ToYuv420) exactly.
// Parts outside the picture are ignored.
void convertChangedBgr0ToYuv420(const uint8_t* pixels, int bytesPerLine, int width, int height,
                                const QRegion& changed, const Yuv420Planes& out);
