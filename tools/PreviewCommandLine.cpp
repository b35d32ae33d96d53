/*
 * Sets up and reads the options every preview tool shares. A tool calls preparePreviewApplication
 * before its application object exists, adds the options to its parser with addOptionsTo, and
 * after parsing calls apply, which stores the density and installs the catalogue. At the end,
 * grabAndSave renders the shown window through grabShownWindow and reports its size at that
 * density. The translator is a member, so the object must outlive the use of the installed
 * catalogue.
 */
#include "PreviewCommandLine.h"

#include "PreviewRender.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QTextStream>

void preparePreviewApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
}

PreviewCommandLine::PreviewCommandLine(QString toolName)
    : tool(std::move(toolName)),
      dpiOption(QStringLiteral("dpi"), QStringLiteral("Logical dots per inch of the screens (96 = ratio 1)."),
                QStringLiteral("dpi"), QStringLiteral("96")),
      qmOption(QStringLiteral("qm"), QStringLiteral("Translation catalogue (.qm) to use."),
               QStringLiteral("path")),
      backdropOption(QStringLiteral("backdrop"),
                     QStringLiteral("Colour behind the window (default: transparent)."),
                     QStringLiteral("color")),
      outOption(QStringLiteral("out"), QStringLiteral("PNG to write."), QStringLiteral("path"))
{
}

void PreviewCommandLine::addOptionsTo(QCommandLineParser& parser) const
{
    parser.addOptions({dpiOption, qmOption, backdropOption, outOption});
}

int PreviewCommandLine::apply(const QCommandLineParser& parser, QTextStream& err)
{
    bool dpiOk = false;
    // Without --dpi the default "96" parses and passes. A value that is not a number sets dpiOk to
    // false, so "--dpi abc" and "--dpi 10" both end with status 2, while "--dpi 192" passes.
    density = parser.value(dpiOption).toDouble(&dpiOk);
    if (!dpiOk || density < 24 || density > 960) {
        err << tool << ": --dpi needs a number from 24 to 960\n";
        return 2;
    }
    if (parser.isSet(qmOption)) {
        // A catalogue that fails to load returns 1 before installTranslator, so no translator is
        // installed in that case.
        if (!translator.load(parser.value(qmOption))) {
            err << tool << ": cannot load the catalogue " << parser.value(qmOption) << '\n';
            return 1;
        }
        QCoreApplication::installTranslator(&translator);
    }
    return 0;
}

QString PreviewCommandLine::outPath(const QCommandLineParser& parser, const QString& fallback) const
{
    return parser.isSet(outOption) ? parser.value(outOption) : fallback;
}

int PreviewCommandLine::grabAndSave(QWidget& window, const QCommandLineParser& parser, const QString& target,
                                    QTextStream& out, QTextStream& err) const
{
    // Without --backdrop, or with a colour name QColor cannot parse, the colour is invalid and the
    // picture keeps its transparency.
    const QImage image = grabShownWindow(
        window, parser.isSet(backdropOption) ? QColor(parser.value(backdropOption)) : QColor());
    if (!image.save(target, "PNG")) {
        err << tool << ": cannot write " << target << '\n';
        return 1;
    }
    // The density is printed as stored, so --dpi 192 reports "at 192 dpi" next to the grabbed
    // pixel size.
    out << target << ": " << image.width() << " x " << image.height() << " at " << density << " dpi\n";
    return 0;
}
