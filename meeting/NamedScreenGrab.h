#pragma once

#include <QImage>
#include <QString>

// A picture of the whole system screen with that name (the last one when several share it); a
// null image when no screen has that name or the grab fails. GUI thread only.
QImage grabNamedScreen(const QString& screenName);
