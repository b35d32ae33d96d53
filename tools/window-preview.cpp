// window-preview: loads one window of the window description and writes what it shows to a
// PNG, offscreen, at a chosen screen density and in a chosen language.
//
//   window-preview UiCodeWindow --dpi 72 --qm build/languages/plivoraclient_en.qm
//       --hide SplashScreen,ApplyUpdateView --out code.png
//   window-preview --list [--file my-windows.json]
#include "PreviewWindow.h"
#include "ui/InterfaceConfigurator.h"
#include "ui/ScreenLayout.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QTextStream>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// One screen, large enough for any window, at the density asked for.
class PreviewScreen : public ScreenLayout
{
public:
    explicit PreviewScreen(double dpi) : dpi(dpi) {}
    int screenCount() const override { return 1; }
    int screenAt(const QPoint& point) const override
    {
        return QRect(-10000, -10000, 20000, 20000).contains(point) ? 0 : -1;
    }
    double logicalDpi(int) const override { return dpi; }

private:
    double dpi;
};

void registerBundledFonts()
{
    QDirIterator it(QStringLiteral(":/MainWidget"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
}

void setVisibility(PreviewWindow& window, const QString& names, bool visible, QTextStream& err)
{
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QWidget* control = window.getControlByName(name.trimmed());
        if (control)
            control->setVisible(visible);
        else
            err << "window-preview: no control named " << name << " (ignored)\n";
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders one window of the window description to a PNG, offscreen."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("window"), QStringLiteral("The window's \"WindowsName\"."));
    const QCommandLineOption fileOption(QStringLiteral("file"),
                                        QStringLiteral("Description file (default: the embedded one, or "
                                                       "Resources/windows.json in the working folder)."),
                                        QStringLiteral("path"));
    const QCommandLineOption dpiOption(QStringLiteral("dpi"),
                                       QStringLiteral("Logical dots per inch of the screen (96 = ratio 1)."),
                                       QStringLiteral("dpi"), QStringLiteral("96"));
    const QCommandLineOption qmOption(
        QStringLiteral("qm"), QStringLiteral("Translation catalogue (.qm) to use."), QStringLiteral("path"));
    const QCommandLineOption hideOption(QStringLiteral("hide"), QStringLiteral("Controls to hide, by name."),
                                        QStringLiteral("names"));
    const QCommandLineOption showOption(QStringLiteral("show"),
                                        QStringLiteral("Hidden controls to show, by name (after --hide)."),
                                        QStringLiteral("names"));
    const QCommandLineOption backdropOption(
        QStringLiteral("backdrop"), QStringLiteral("Colour behind the window (default: transparent)."),
        QStringLiteral("color"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("PNG to write (default: <window>.png)."),
                                       QStringLiteral("path"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the windows and stop."));
    parser.addOptions(
        {fileOption, dpiOption, qmOption, hideOption, showOption, backdropOption, outOption, listOption});
    parser.process(app);

    const QString file = parser.value(fileOption);
    if (parser.isSet(listOption)) {
        InterfaceConfigurator configurator;
        if (!(file.isEmpty() ? configurator.init() : configurator.initFromFile(file)))
            return 1;
        for (const std::string& name : configurator.windowNames())
            out << QString::fromStdString(name) << '\n';
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        err << "window-preview: name one window (see --list)\n";
        return 2;
    }
    const QString windowName = parser.positionalArguments().constFirst();

    bool dpiOk = false;
    const double dpi = parser.value(dpiOption).toDouble(&dpiOk);
    if (!dpiOk || dpi < 24 || dpi > 960) {
        err << "window-preview: --dpi needs a number from 24 to 960\n";
        return 2;
    }

    QTranslator translator;
    if (parser.isSet(qmOption)) {
        if (!translator.load(parser.value(qmOption))) {
            err << "window-preview: cannot load the catalogue " << parser.value(qmOption) << '\n';
            return 1;
        }
        QCoreApplication::installTranslator(&translator);
    }
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreen>(dpi));

    PreviewWindow window(file, windowName);
    if (window.getWindowInfo().controls.empty()) {
        err << "window-preview: the description has no usable window named " << windowName << '\n';
        return 1;
    }
    setVisibility(window, parser.value(hideOption), false, err);
    setVisibility(window, parser.value(showOption), true, err);

    window.move(0, 0);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();

    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (parser.isSet(backdropOption)) {
        QImage backdrop(image.size(), QImage::Format_ARGB32);
        backdrop.fill(QColor(parser.value(backdropOption)));
        QPainter painter(&backdrop);
        painter.drawImage(0, 0, image);
        painter.end();
        image = backdrop;
    }
    const QString target =
        parser.isSet(outOption) ? parser.value(outOption) : windowName + QStringLiteral(".png");
    if (!image.save(target, "PNG")) {
        err << "window-preview: cannot write " << target << '\n';
        return 1;
    }
    out << target << ": " << image.width() << " x " << image.height() << " at " << dpi << " dpi\n";
    return 0;
}
