// window-preview: loads one window of the window description and writes what it shows to a
// PNG, offscreen, at a chosen screen density and in a chosen language.
//
//   window-preview UiCodeWindow --dpi 72 --qm build/languages/plivoraclient_en.qm
//       --hide SplashScreen,ApplyUpdateView --out code.png
//   window-preview UiCodeWindow --context UiCodeWindow
//       --text 'LabelUserCount=no server found\nNo network connection is up.' --out reason.png
//   window-preview --list [--file my-windows.json]
#include "PreviewCommandLine.h"
#include "PreviewRender.h"
#include "PreviewWindow.h"
#include "ui/InterfaceConfigurator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Names are comma separated, empty pieces dropped and each name trimmed, so "A, B" touches A and
// B. An unknown name is reported untrimmed and skipped, and the run goes on.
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

// "NAME=TEXT": the label NAME shows TEXT as plain text, each line ("\n" as two characters
// separates them) translated in the context, as the window's code would set it.
void setTexts(PreviewWindow& window, const QStringList& assignments, const QString& context, QTextStream& err)
{
    for (const QString& assignment : assignments) {
        // For example, "LabelX=a" gives equals 6 and the name LabelX. With no '=' indexOf gives
        // -1, and a leading '=' gives 0; both are rejected by equals <= 0 even if a label is
        // found.
        const int equals = assignment.indexOf(QLatin1Char('='));
        const QString name = assignment.left(equals);
        auto* label = window.getControl<QLabel>(name);
        if (equals <= 0 || !label) {
            err << "window-preview: no label for " << assignment << " (ignored)\n";
            continue;
        }
        // The split is on a backslash followed by n, as typed inside single quotes, not on a
        // newline character: 'A=one\ntwo' gives the lines one and two, each translated on its own.
        QStringList lines = assignment.mid(equals + 1).split(QStringLiteral("\\n"));
        for (QString& line : lines)
            line = QCoreApplication::translate(context.toUtf8().constData(), line.toUtf8().constData());
        // Plain text, so markup characters in a line show as typed.
        label->setTextFormat(Qt::PlainText);
        label->setText(lines.join(QLatin1Char('\n')));
        // The label is shown even if the description hides it.
        label->show();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    preparePreviewApplication();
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
    const QCommandLineOption hideOption(QStringLiteral("hide"), QStringLiteral("Controls to hide, by name."),
                                        QStringLiteral("names"));
    const QCommandLineOption showOption(QStringLiteral("show"),
                                        QStringLiteral("Hidden controls to show, by name (after --hide)."),
                                        QStringLiteral("names"));
    const QCommandLineOption textOption(
        QStringLiteral("text"),
        QStringLiteral("A label's text, translated line by line (\\n between lines); repeatable."),
        QStringLiteral("name=text"));
    const QCommandLineOption contextOption(
        QStringLiteral("context"), QStringLiteral("Translation context of --text (default UiFreeWindow)."),
        QStringLiteral("context"), QStringLiteral("UiFreeWindow"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the windows and stop."));
    parser.addOptions({fileOption, hideOption, showOption, textOption, contextOption, listOption});
    PreviewCommandLine common(QStringLiteral("window-preview"));
    common.addOptionsTo(parser);
    parser.process(app);

    // An empty --file means the default description: init() for --list, and the same empty path
    // handed to PreviewWindow.
    const QString file = parser.value(fileOption);
    // --list is handled before the window argument and common.apply, so it needs neither; a failed
    // read exits with 1 and no message here.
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

    // apply runs only after the argument checks; a nonzero status is returned as the exit status.
    if (const int status = common.apply(parser, err))
        return status;
    // Fonts and the screen must be in place before PreviewWindow is constructed, because its
    // constructor already calls loadUi.
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(common.dpi(), 1));

    PreviewWindow window(file, windowName);
    // An unknown window name and a window without controls both end here with status 1.
    if (window.getWindowInfo().controls.empty()) {
        err << "window-preview: the description has no usable window named " << windowName << '\n';
        return 1;
    }
    // --hide runs before --show, so a name in both ends up shown; texts come last and show their
    // labels again.
    setVisibility(window, parser.value(hideOption), false, err);
    setVisibility(window, parser.value(showOption), true, err);
    setTexts(window, parser.values(textOption), parser.value(contextOption), err);

    // The window name plus .png, such as UiCodeWindow.png, is passed as the fallback name.
    return common.grabAndSave(window, parser, common.outPath(parser, windowName + QStringLiteral(".png")),
                              out, err);
}
