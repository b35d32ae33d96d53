#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the meeting toolbar appears at a join: centred on the entry window (each half by integer
// division), then moved the least that keeps it whole within the screen's available area, so that
// an entry window near an edge leaves no button out of reach. A toolbar larger than the area
// keeps its top-left corner in it. An empty area leaves the centred position.
QPoint toolbarPosition(const QRect& entryWindow, const QSize& toolbar, const QRect& available);
