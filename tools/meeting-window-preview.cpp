// meeting-window-preview: the note and web link windows as their own classes draw them (the
// window-preview tool shows only what the description builds), written to a PNG offscreen.
//
//   meeting-window-preview note --color GRAY --text "Hello" --out note-gray.png
//   meeting-window-preview note --tag STAR --out note-tags.png      (the tag view, star chosen)
//   meeting-window-preview web --text "htp://x" --qm build/languages/plivoraclient_fr.qm --out web.png
#include "PreviewCommandLine.h"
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

#include <memory>

namespace {

// A button pressed the way a click presses it: through its own signal and the window's slot.
bool press(UiFreeWindow& window, const char* name)
{
    // With no such button nothing is pressed and false comes back; the callers below ignore it, so
    // a missing colour or tag button just leaves the note as it was.
    auto* button = window.getControl<UiCustomButton>(QLatin1String(name));
    if (button)
        button->onClick();
    return button != nullptr;
}

// The steps follow a user's order: colour, then text, then the tag view. Names are upper-cased
// before lookup, so --color gray finds GRAY.
std::unique_ptr<UiFreeWindow> noteWindow(const QString& colour, const QString& tag, const QString& text,
                                         QTextStream& err)
{
    auto window = std::make_unique<Plivora::Advanced::UiNoteWindowAdvanced>();
    const NoteLook::Colour* chosenColour = NoteLook::colour(colour.toUpper());
    // An unknown name is reported on err and gives null, which main turns into exit status 2.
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
        // TagButton opens the tag view first, and then the chosen tag's button is pressed inside
        // it.
        press(*window, "TagButton");
        press(*window, chosenTag->button);
    }
    return window;
}

std::unique_ptr<UiFreeWindow> webWindow(const QString& text)
{
    auto window = std::make_unique<Plivora::Advanced::UiWebWindowAdvanced>();
    // reset runs before the link field is set; without --text the field gets an empty string.
    window->reset();
    window->getControl<UiCustomLineEdit>(QStringLiteral("UrlText"))->setText(text);
    return window;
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
    parser.addOptions({colorOption, tagOption, textOption});
    PreviewCommandLine common(QStringLiteral("meeting-window-preview"));
    common.addOptionsTo(parser);
    parser.process(app);

    // Exactly one positional word is accepted, note or web; none, two or any other word is usage
    // error 2.
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || (positional.constFirst() != QLatin1String("note") &&
                                   positional.constFirst() != QLatin1String("web"))) {
        err << "meeting-window-preview: name the window, note or web\n";
        return 2;
    }
    // outPath gets no fallback name here, so an empty result is taken to mean --out is missing.
    const QString target = common.outPath(parser);
    if (target.isEmpty()) {
        err << "meeting-window-preview: --out is needed\n";
        return 2;
    }
    // A nonzero status from apply is returned as it stands.
    if (const int status = common.apply(parser, err))
        return status;
    // Fonts and one screen at the requested dpi are in place before either window class is
    // constructed.
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(common.dpi(), 1));

    // --color and --tag are read only for note; web uses --text alone.
    const std::unique_ptr<UiFreeWindow> window =
        positional.constFirst() == QLatin1String("note")
            ? noteWindow(parser.value(colorOption), parser.value(tagOption), parser.value(textOption), err)
            : webWindow(parser.value(textOption));
    // Null comes only from noteWindow's unknown colour or tag.
    if (!window)
        return 2;
    return common.grabAndSave(*window, parser, target, out, err);
}
