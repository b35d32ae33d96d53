#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Puts bytes on the device being saved; returns how many it wrote, -1 on an error (the
// device's own write). Tests give one that fails part-way, as a full disk does.
using SaveWrite = std::function<qint64(QIODevice& device, const QByteArray& bytes)>;

// Replaces the file at path with content, whole or not at all: the bytes go to a temporary file
// beside it, which takes the file's place only once all of them are written (QSaveFile). A write
// error, a full disk or a crash on the way leaves the previous file as it was, and no temporary
// file behind. The folder must exist. Returns false when the file was not replaced.
bool saveFileWhole(const QString& path, const QByteArray& content, const SaveWrite& write = {});
