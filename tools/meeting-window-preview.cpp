// meeting-window-preview: the note and web link windows as their own classes draw them (the
// window-preview tool shows only what the description builds), written to a PNG offscreen.
//
//   meeting-window-preview note --color GRAY --text "Hello" --out note-gray.png
//   meeting-window-preview note --tag STAR --out note-tags.png      (the tag view, star chosen)
//   meeting-window-preview web --text "htp://x" --qm build/languages/plivoraclient_fr.qm --out web.png
#include "PreviewRender.h"
#include "meeting/NoteLook.h"
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"
#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextEdit>
#include <QTextStream>
#include <QTranslator>

#include <memory>

namespace {

// A button pressed the way a click presses it: through its own signal and the window's slot.
bool press(UiFreeWindow& window, const char* name)
{
    auto* button = window.getControl<UiCustomButton>(QLatin1String(name));
    if (button)
        button->onClick();
    return button != nullptr;
}

std::unique_ptr<UiFreeWindow> noteWindow(const QString& colour, const QString& tag, const QString& text,
                                         QTextStream& err)
{
    auto window = std::make_unique<Plivora::Advanced::UiNoteWindowAdvanced>();
    const NoteLook::Colour* chosenColour = NoteLook::colour(colour.toUpper());
    if (!chosenColour) {
        err << "meeting-window-preview: no colour " << colour << '\n';
        return nullptr;
    }
    press(*window, chosenColour->button);
    window->getControl<QTextEdit>(QStringLiteral("MainText"))->setPlainText(text);
    if (!tag.isEmpty()) {
        const NoteLook::Tag* chosenTag = NoteLook::tag(tag.toUpper());
        if (!chosenTag) {
            err << "meeting-window-preview: no tag " << tag << '\n';
            return nullptr;
        }
        press(*window, "TagButton");
        press(*window, chosenTag->button);
    }
    return window;
}

std::unique_ptr<UiFreeWindow> webWindow(const QString& text)
{
    auto window = std::make_unique<Plivora::Advanced::UiWebWindowAdvanced>();
    window->reset();
    window->getControl<UiCustomLineEdit>(QStringLiteral("UrlText"))->setText(text);
    return window;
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
        QStringLiteral("Renders the note or the web link window, as its class draws it, to a PNG."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("window"), QStringLiteral("\"note\" or \"web\"."));
    const QCommandLineOption colorOption(QStringLiteral("color"),
                                         QStringLiteral("Note colour, such as YELLOW or GRAY."),
                                         QStringLiteral("name"), QStringLiteral("YELLOW"));
    const QCommandLineOption tagOption(QStringLiteral("tag"),
                                       QStringLiteral("Show the tag view of the note with this tag chosen."),
                                       QStringLiteral("name"));
    const QCommandLineOption textOption(
        QStringLiteral("text"), QStringLiteral("The note's text or the link."), QStringLiteral("text"));
    const QCommandLineOption dpiOption(QStringLiteral("dpi"),
                                       QStringLiteral("Logical dots per inch of the screen (96 = ratio 1)."),
                                       QStringLiteral("dpi"), QStringLiteral("96"));
    const QCommandLineOption qmOption(
        QStringLiteral("qm"), QStringLiteral("Translation catalogue (.qm) to use."), QStringLiteral("path"));
    const QCommandLineOption backdropOption(
        QStringLiteral("backdrop"), QStringLiteral("Colour behind the window (default: transparent)."),
        QStringLiteral("color"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG to write."),
                                       QStringLiteral("path"));
    parser.addOptions({colorOption, tagOption, textOption, dpiOption, qmOption, backdropOption, outOption});
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || (positional.constFirst() != QLatin1String("note") &&
                                   positional.constFirst() != QLatin1String("web"))) {
        err << "meeting-window-preview: name the window, note or web\n";
        return 2;
    }
    if (!parser.isSet(outOption)) {
        err << "meeting-window-preview: --out is needed\n";
        return 2;
    }
    bool dpiOk = false;
    const double dpi = parser.value(dpiOption).toDouble(&dpiOk);
    if (!dpiOk || dpi < 24 || dpi > 960) {
        err << "meeting-window-preview: --dpi needs a number from 24 to 960\n";
        return 2;
    }
    QTranslator translator;
    if (parser.isSet(qmOption)) {
        if (!translator.load(parser.value(qmOption))) {
            err << "meeting-window-preview: cannot load the catalogue " << parser.value(qmOption) << '\n';
            return 1;
        }
        QCoreApplication::installTranslator(&translator);
    }
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(dpi, 1));

    const std::unique_ptr<UiFreeWindow> window =
        positional.constFirst() == QLatin1String("note")
            ? noteWindow(parser.value(colorOption), parser.value(tagOption), parser.value(textOption), err)
            : webWindow(parser.value(textOption));
    if (!window)
        return 2;
    const QImage image = grabShownWindow(*window, QColor(parser.value(backdropOption)));
    const QString target = parser.value(outOption);
    if (!image.save(target, "PNG")) {
        err << "meeting-window-preview: cannot write " << target << '\n';
        return 1;
    }
    out << target << ": " << image.width() << " x " << image.height() << " at " << dpi << " dpi\n";
    return 0;
}
