// configuration-preview: the preferences window as the client builds it (its code fills the
// screen and language lists and sets its texts and switches), written to a PNG, offscreen, at a
// chosen screen density, number of screens and language. It reads and writes its settings in a
// temporary home folder, never the user's.
//
//   configuration-preview --profile 2 --dpi 72 --qm build/languages/plivoraclient_fr.qm
//       --language Francais --screens 2 --open-screen-list --out advanced.png
//   configuration-preview --policy '{"remoteControl": false, "userNameFromLogin": true}' --out locked.png
//   configuration-preview --portal --screens 2 --out wayland.png
#include "PreviewCommandLine.h"
#include "PreviewRender.h"
#include "app/MachinePolicy.h"
#include "platform/MachineFolders.h"
#include "preferences/UiConfigurationWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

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
    preparePreviewApplication();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the preferences window to a PNG, offscreen."));
    parser.addHelpOption();
    const QCommandLineOption profileOption(
        QStringLiteral("profile"), QStringLiteral("1: opened from the entry window, 2: during a meeting."),
        QStringLiteral("profile"), QStringLiteral("1"));
    const QCommandLineOption screensOption(QStringLiteral("screens"), QStringLiteral("Number of screens."),
                                           QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption openListOption(QStringLiteral("open-screen-list"),
                                            QStringLiteral("Show the screen list opened."));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Stored language: English or Francais."),
                                            QStringLiteral("text"), QStringLiteral("English"));
    const QCommandLineOption policyOption(
        QStringLiteral("policy"), QStringLiteral("The administrator's policy, as the JSON of its file."),
        QStringLiteral("json"));
    const QCommandLineOption portalOption(
        QStringLiteral("portal"),
        QStringLiteral("A Wayland session: the desktop asks which screen to share."));
    parser.addOptions(
        {profileOption, screensOption, openListOption, languageOption, policyOption, portalOption});
    PreviewCommandLine common(QStringLiteral("configuration-preview"));
    common.addOptionsTo(parser);
    parser.process(app);

    bool screensOk = false;
    const int screens = parser.value(screensOption).toInt(&screensOk);
    if (!screensOk || screens < 1 || screens > 8) {
        err << "configuration-preview: --screens needs a number from 1 to 8\n";
        return 2;
    }
    if (const int status = common.apply(parser, err))
        return status;
    QTemporaryDir home;
    if (!home.isValid() || !settleSampleHome(home, parser.value(languageOption))) {
        err << "configuration-preview: cannot prepare a temporary home folder\n";
        return 1;
    }
    // The machine's own policy stays out of the picture.
    MachineFolders::setConfigFolder(home.path() + QStringLiteral("/etc"));
    MachinePolicy policy;
    if (parser.isSet(policyOption)) {
        const MachinePolicyReading reading = parseMachinePolicy(parser.value(policyOption).toUtf8());
        if (!reading.problem.isEmpty()) {
            err << "configuration-preview: --policy: " << reading.problem << "\n";
            return 2;
        }
        policy = reading.policy;
    }
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(common.dpi(), screens));

    Plivora::UiConfigurationWindow window(nullptr, true, parser.isSet(portalOption));
    window.setMachinePolicy(policy);
    window.setProfile(parser.value(profileOption).toInt());
    // The folder a user sees, not the temporary one (the field only, nothing is made).
    window.setCapturePath(QStringLiteral("/home/alex/Pictures"));
    if (parser.isSet(openListOption)) {
        window.move(0, 0);
        window.show();
        if (auto* list = window.getControl<QComboBox>(QStringLiteral("SelectScreen")))
            list->showPopup();
    }
    return common.grabAndSave(window, parser, common.outPath(parser, QStringLiteral("configuration.png")),
                              out, err);
}
