#pragma once

#include <QColor>
#include <QCommandLineOption>
#include <QString>
#include <QTranslator>

class QCommandLineParser;
class QTextStream;
class QWidget;

// Before the application exists: offscreen unless a platform is named, and no high-density
// scaling, so that --dpi alone decides the density.
void preparePreviewApplication();

// The options every preview tool takes and what they do: the screens' density (--dpi), a
// translation catalogue (--qm), the colour behind the window (--backdrop) and the PNG to write
// (--out), with the messages prefixed by the tool's name.
class PreviewCommandLine
{
public:
    explicit PreviewCommandLine(QString toolName);

    void addOptionsTo(QCommandLineParser& parser) const;
    // After parsing: checks the density and installs the catalogue. Returns 0, or the exit
    // status (2 for a usage error, 1 for a catalogue that cannot be loaded) after a message.
    int apply(const QCommandLineParser& parser, QTextStream& err);
    double dpi() const { return density; }
    // The --out path, or fallback when it was not given.
    QString outPath(const QCommandLineParser& parser, const QString& fallback = QString()) const;
    // Grabs the shown window on the backdrop and writes it to target. Returns the exit status.
    int grabAndSave(QWidget& window, const QCommandLineParser& parser, const QString& target,
                    QTextStream& out, QTextStream& err) const;

private:
    QString tool;
    QCommandLineOption dpiOption;
    QCommandLineOption qmOption;
    QCommandLineOption backdropOption;
    QCommandLineOption outOption;
    double density = 96;
    QTranslator translator;
};
