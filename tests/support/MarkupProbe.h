#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>

// A text that a label would take as markup: an image element naming a large picture file. A
// label that treats the text as markup reads that file and grows to the picture's height; one
// that shows the text as written stays one line high.
class MarkupProbe
{
public:
    static constexpr int kPictureSide = 400;

    MarkupProbe()
    {
        QImage picture(kPictureSide, kPictureSide, QImage::Format_RGB32);
        picture.fill(Qt::green);
        picture.save(dir.filePath("picture.png"));
    }
    QString text() const { return QStringLiteral("<img src=\"%1\">").arg(dir.filePath("picture.png")); }

    // True when the label lays out the picture: it took the text as markup and read the file.
    static bool drawsThePicture(const QLabel* label)
    {
        return label->sizeHint().height() >= kPictureSide / 2;
    }
    // True when the label shows the probe's text as written.
    static bool showsPlainText(const QLabel* label, const QString& text)
    {
        return label->text() == text && !drawsThePicture(label);
    }

private:
    QTemporaryDir dir;
};
