// configuration-preview: the preferences window as the client builds it (its code fills the
// screen and language lists and sets its texts and switches), written to a PNG, offscreen, at a
// chosen screen density, number of screens and language. It reads and writes its settings in a
// temporary home folder, never the user's.
//
//   configuration-preview --profile 2 --dpi 72 --qm build/languages/plivoraclient_fr.qm
//       --language Francais --screens 2 --open-screen-list --out advanced.png
#include "PreviewRender.h"
#include "preferences/UiConfigurationWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

#include <memory>

namespace {

// The settings of the pictured user, in a home folder of the tool's own.
bool settleSampleHome(const QTemporaryDir& home, const QString& language)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    const QString folder = home.path() + QStringLiteral("/.local/share/Plivora Client");
    QFile settings(folder + QStringLiteral("/config.json"));
    if (!QDir().mkpath(folder) || !settings.open(QIODevice::WriteOnly))
        return false;
    const QString capture = home.path() + QStringLiteral("/Pictures");
    settings.write(
        QStringLiteral(R"({"CapturePath": "%1", "ConfigIsOnTop": false, "ConfigRemoteControl": true,)"
                       R"( "Langage": "%2", "ScreenId": 0, "UserName": "Alex Martin"})")
            .arg(capture, language)
            .toUtf8());
    return true;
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
    parser.setApplicationDescription(QStringLiteral("Renders the preferences window to a PNG, offscreen."));
    parser.addHelpOption();
    const QCommandLineOption profileOption(
        QStringLiteral("profile"), QStringLiteral("1: opened from the entry window, 2: during a meeting."),
        QStringLiteral("profile"), QStringLiteral("1"));
    const QCommandLineOption dpiOption(QStringLiteral("dpi"),
                                       QStringLiteral("Logical dots per inch of the screens (96 = ratio 1)."),
                                       QStringLiteral("dpi"), QStringLiteral("96"));
    const QCommandLineOption screensOption(QStringLiteral("screens"), QStringLiteral("Number of screens."),
                                           QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption openListOption(QStringLiteral("open-screen-list"),
                                            QStringLiteral("Show the screen list opened."));
    const QCommandLineOption qmOption(
        QStringLiteral("qm"), QStringLiteral("Translation catalogue (.qm) to use."), QStringLiteral("path"));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Stored language: English or Francais."),
                                            QStringLiteral("text"), QStringLiteral("English"));
    const QCommandLineOption backdropOption(
        QStringLiteral("backdrop"), QStringLiteral("Colour behind the window (default: transparent)."),
        QStringLiteral("color"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG to write."),
                                       QStringLiteral("path"), QStringLiteral("configuration.png"));
    parser.addOptions({profileOption, dpiOption, screensOption, openListOption, qmOption, languageOption,
                       backdropOption, outOption});
    parser.process(app);

    bool numbersOk = false;
    const double dpi = parser.value(dpiOption).toDouble(&numbersOk);
    bool screensOk = false;
    const int screens = parser.value(screensOption).toInt(&screensOk);
    if (!numbersOk || dpi < 24 || dpi > 960 || !screensOk || screens < 1 || screens > 8) {
        err << "configuration-preview: --dpi needs a number from 24 to 960, --screens one from 1 to 8\n";
        return 2;
    }

    QTranslator translator;
    if (parser.isSet(qmOption)) {
        if (!translator.load(parser.value(qmOption))) {
            err << "configuration-preview: cannot load the catalogue " << parser.value(qmOption) << '\n';
            return 1;
        }
        QCoreApplication::installTranslator(&translator);
    }
    QTemporaryDir home;
    if (!home.isValid() || !settleSampleHome(home, parser.value(languageOption))) {
        err << "configuration-preview: cannot prepare a temporary home folder\n";
        return 1;
    }
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(dpi, screens));

    Plivora::UiConfigurationWindow window;
    window.setProfile(parser.value(profileOption).toInt());
    // The folder a user sees, not the temporary one (the field only, nothing is made).
    window.setCapturePath(QStringLiteral("/home/alex/Pictures"));
    if (parser.isSet(openListOption)) {
        window.move(0, 0);
        window.show();
        if (auto* list = window.getControl<QComboBox>(QStringLiteral("SelectScreen")))
            list->showPopup();
    }
    const QImage image = grabShownWindow(
        window, parser.isSet(backdropOption) ? QColor(parser.value(backdropOption)) : QColor());
    const QString target = parser.value(outOption);
    if (!image.save(target, "PNG")) {
        err << "configuration-preview: cannot write " << target << '\n';
        return 1;
    }
    out << target << ": " << image.width() << " x " << image.height() << " at " << dpi << " dpi\n";
    return 0;
}
