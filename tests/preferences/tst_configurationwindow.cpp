// The preferences window against the settings file of a temporary home: what it shows, what
// closing it writes and which signals tell the toolbar.
#include "ConfigurationFixture.h"
#include "support/UnprivilegedFileAccess.h"
#include "ui/FakeScreenLayout.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTranslator>
#include <QtTest>

using Plivora::UiConfigurationWindow;

namespace {

// Two screens side by side, both at 96 dpi. With this layout the screen list holds exactly two
// entries, so a stored index of 0 or 1 is valid and 2, 3 or -1 is not.
const QVector<FakeScreenLayout::Screen> kTwoScreens = {{QRect(0, 0, 1920, 1080), 96.0},
                                                       {QRect(1920, 0, 1280, 1024), 96.0}};

// The edits of one table row, made while the window is open.
enum class Edit
{
    // Each value picks one branch of the switch in closingAfterAChange. It names the single
    // control a row changes, so every other stored value must come back unchanged.
    Language,
    UserName,
    CaptureFolder,
    OnTopSwitch,
    RemoteControlSwitch,
    Screen,
};

// Item texts in list order, from index 0 to count()-1. An empty combo box gives an empty list,
// which would fail the comparisons against the expected screen and language names.
QStringList items(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace

// Registers Edit with Qt's meta-type system. Without it, QTest::addColumn<Edit> and QFETCH(Edit,
// ...) in closingAfterAChange do not compile.
Q_DECLARE_METATYPE(Edit)

class TestConfigurationWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each slot named X_data before X and feeds X one call per row. The data and test
    // slots must therefore keep matching names.
    void screenList_data();
    void screenList();
    void desktopChoosesScreen_data();
    void desktopChoosesScreen();
    void profiles_data();
    void profiles();
    void closingWithoutChangeWritesNothing_data();
    void closingWithoutChangeWritesNothing();
    void unreadableSettingsStayAsTheyAre();
    void closingAfterAChange_data();
    void closingAfterAChange();
    void languageBackBeforeClosing();
    void languageWarningWaitsForTheNextStart();
    void setLangage_data();
    void setLangage();
    void frenchCatalogueShowsNamesAndStoresKeys();
    void captureFolderChooser_data();
    void captureFolderChooser();
    void settersForTheToolbar();
    void editsWaitForTheClose();
};

// Rows for two screens: a stored index outside 0..1 is expected to select index 0. For example, a
// stored 2 (an unplugged third screen) and a stored -1 both give 0.
void TestConfigurationWindow::screenList_data()
{
    QTest::addColumn<int>("storedScreen");
    QTest::addColumn<int>("expectedIndex");

    QTest::newRow("first screen") << 0 << 0;
    QTest::newRow("second screen") << 1 << 1;
    QTest::newRow("unplugged third screen falls back to the first") << 2 << 0;
    QTest::newRow("negative index") << -1 << 0;
}

void TestConfigurationWindow::screenList()
{
    QFETCH(int, storedScreen);
    QFETCH(int, expectedIndex);
    // The layout is set before the fixture builds the window. C++ destroys locals in reverse
    // order, so the window goes before the layout is restored.
    ScopedScreenLayout screens(kTwoScreens);
    ConfigurationFixture f(englishSettings(storedScreen));
    f.open();

    auto* list = f.window->getControl<QComboBox>("SelectScreen");
    QVERIFY(list);
    QCOMPARE(items(list), QStringList({"Screen 1", "Screen 2"}));
    QVERIFY(list->isEnabled());
    QCOMPARE(f.window->getScreen(), expectedIndex);

    // 1 - expectedIndex selects the other entry (0 becomes 1, 1 becomes 0). This checks that
    // getScreen follows the list while the window is open, not only the stored value.
    list->setCurrentIndex(1 - expectedIndex);
    QCOMPARE(f.window->getScreen(), 1 - expectedIndex);
}

// Where the desktop asks which screen to share, a note beside the list says so (the list stays:
// its screen is the one offered first where the desktop can); elsewhere there is none.
void TestConfigurationWindow::desktopChoosesScreen_data()
{
    QTest::addColumn<bool>("desktopAsks");
    QTest::newRow("Wayland portal") << true;
    QTest::newRow("X11") << false;
}

// The fixture's fourth argument sets the desktop-chooses flag. The stored screen is 1, so the list
// must keep that selection whether or not the note exists.
void TestConfigurationWindow::desktopChoosesScreen()
{
    QFETCH(bool, desktopAsks);
    ScopedScreenLayout screens(kTwoScreens);
    // Screen sharing stays on. The empty policy means no policy.json is written, so only the
    // desktop flag differs between the two rows.
    ConfigurationFixture f(englishSettings(1), true, QByteArray(), desktopAsks);
    f.open();
    auto* list = f.window->getControl<QComboBox>("SelectScreen");
    QVERIFY(list);
    QCOMPARE(items(list), QStringList({"Screen 1", "Screen 2"}));
    QCOMPARE(f.window->getScreen(), 1);
    auto* note = f.window->findChild<QLabel*>("SelectScreenDesktopNote");
    // The note is looked up by object name. It must exist exactly when the desktop asks and be
    // absent otherwise, not merely hidden.
    QCOMPARE(note != nullptr, desktopAsks);
    if (!desktopAsks) {
        QCOMPARE(list->toolTip(), QString());
        return;
    }
    // No catalogue is installed, so the note shows its key. The list's tooltip must repeat the
    // same text.
    QCOMPARE(note->text(), QString("SelectScreenDesktopNote"));
    QCOMPARE(list->toolTip(), note->text());
    QVERIFY(!note->isHidden());
    // Beside the list, not over it, and inside the window.
    const QRect noteArea(note->mapTo(f.window.get(), QPoint()), note->size());
    const QRect listArea(list->mapTo(f.window.get(), QPoint()), list->size());
    QVERIFY(!noteArea.intersects(listArea));
    QVERIFY(f.window->rect().contains(noteArea));
    // A second profile's load keeps one note.
    f.window->setProfile(Plivora::UiConfigurationWindow::AdvancedProfile);
    QCOMPARE(f.window->findChildren<QLabel*>("SelectScreenDesktopNote").size(), 1);
}

void TestConfigurationWindow::profiles_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("import");

    // Profile 7 matches no known profile. The row expects the entry-window description and the
    // import controls, like profile 1.
    QTest::newRow("entry window") << 1 << "UiConfigurationWindow" << true;
    QTest::newRow("meeting") << 2 << "UiConfigurationWindowAdvanced" << false;
    QTest::newRow("unknown value behaves like the entry window") << 7 << "UiConfigurationWindow" << true;
}

void TestConfigurationWindow::profiles()
{
    QFETCH(int, profile);
    QFETCH(QString, description);
    QFETCH(bool, import);
    ConfigurationFixture f(englishSettings());
    f.open(profile);

    QCOMPARE(f.window->getUiName(), description);
    QCOMPARE(int(f.window->getCurrentProfileType()), profile);
    QVERIFY(f.window->getProfile());
    // Whichever profile is loaded, the window keeps the same object name.
    QCOMPARE(f.window->objectName(), QString("PlivoraWidgetForm"));
    // Without a catalogue the keys show: the description's French defaults are replaced.
    QCOMPARE(f.text("TitleText"), QString("TitleText"));
    QCOMPARE(f.text("SelectScreenText"), QString("SelectScreenText"));
    QCOMPARE(f.text("RemoteControlText"), QString("RemoteControlText"));
    // The on-top label must wrap its text rather than widen the window.
    QVERIFY(f.window->getControl<QLabel>("WidgetOnTopText")->wordWrap());
    QVERIFY(!f.shown("LanguageChangeWarningText"));

    // The import text and button show only where the import column is true, that is, for the entry
    // window and the unknown value.
    QCOMPARE(f.shown("NetworkFileImportText"), import);
    QCOMPARE(f.shown("ButtonNetworkFileImport"), import);
    // On opening, these import feedback and admin controls are hidden for every profile. QVERIFY2
    // reports the name of the one that shows.
    for (const char* hidden :
         {"NetworkFileImportInfoText", "NetworkFileImportAlertText", "NetworkFileImportAdminAlertText",
          "ButtonNetworkFileImportAdmin", "ButtonNetworkFileImportAdminText"})
        QVERIFY2(!f.shown(hidden), hidden);
    // Unlike TitleText and the other labels, these texts are expected as English sentences even
    // without a catalogue. They are checked only where the import controls exist.
    if (import) {
        QCOMPARE(f.text("NetworkFileImportText"), QString("Import the network configuration file"));
        QCOMPARE(f.text("NetworkFileImportInfoText"), QString("File successfully deployed"));
        QCOMPARE(f.text("NetworkFileImportAlertText"), QString("File failed to deploy"));
        QVERIFY(f.window->getControl<QLabel>("NetworkFileImportAlertText")->wordWrap());
        auto* confirm = f.window->getControl<UiCustomButton>("ButtonNetworkFileImportAdminText");
        QCOMPARE(confirm->getContent(), QString("Confirm"));
        // The confirm button's caption is centred inside the button.
        QCOMPARE(confirm->captionLabel()->alignment(), Qt::AlignCenter);
    }
}

// Opening and closing, whatever the file held, leaves the file as it was (content and time)
// and tells the toolbar nothing.
void TestConfigurationWindow::closingWithoutChangeWritesNothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("profile");

    QTest::newRow("English, entry window") << englishSettings() << 1;
    QTest::newRow("English, meeting") << englishSettings() << 2;
    // "Francais", a hand-written "fr_FR" and an empty language are all left as written. Closing
    // without an edit must not normalise them to a key.
    QTest::newRow("Francais") << englishSettings().replace("English", "Francais") << 1;
    QTest::newRow("fr_FR written by hand") << englishSettings().replace("English", "fr_FR") << 1;
    QTest::newRow("no language chosen") << englishSettings().replace("English", "") << 1;
    // Stored screen 3 stays in the file even though no layout here can select it.
    QTest::newRow("screen unplugged since") << englishSettings(3) << 1;
}

void TestConfigurationWindow::closingWithoutChangeWritesNothing()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, profile);
    ConfigurationFixture f(settings);
    // The file is dated two days back. A rewrite with identical content would still change the
    // modification time, which equal content alone could not reveal.
    const QDateTime past = QDateTime::currentDateTime().addDays(-2);
    QFile file(SettingsFile::filePath());
    // setFileTime needs an open file, so the file is opened, dated and closed before the window
    // reads it.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    file.close();

    f.open(profile);
    f.close();

    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.signalLog, QStringList());
    QCOMPARE(ConfigurationFixture::settingsText(), settings);
    QCOMPARE(QFileInfo(SettingsFile::filePath()).lastModified(), past);
}

// A file that exists but cannot be read may hold the user's values: the window reads nothing
// from it and, closed without a change, leaves it alone.
void TestConfigurationWindow::unreadableSettingsStayAsTheyAre()
{
    ConfigurationFixture f(englishSettings());
    // With only the owner's write bit set, reading fails for a process that permission checks
    // apply to. The test asserts that they apply, so the case is really exercised.
    QVERIFY(QFile::setPermissions(SettingsFile::filePath(), QFile::WriteOwner));
    {
        UnprivilegedFileAccess user(f.home.path());
        QVERIFY(user.permissionChecksApply());
        f.open(); // reads the file again
        // An empty user name shows that nothing from the file's "Ann" reached the window.
        QCOMPARE(f.window->getUserName(), QString());
        f.close();
    }
    QCOMPARE(f.signalLog, QStringList());
    // The file keeps the exact bytes it had before the window was opened.
    QCOMPARE(ConfigurationFixture::settingsText(), englishSettings());
}

void TestConfigurationWindow::closingAfterAChange_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("written");
    QTest::addColumn<QStringList>("expectedSignals");

    // Most edits produce only configurationUpdated. The user name and the remote-control switch
    // emit their own signal first, in that order.
    const QStringList updated{"configurationUpdated"};
    QTest::newRow("language only") << Edit::Language << "Langage" << QJsonValue("Francais") << updated;
    QTest::newRow("user name") << Edit::UserName << "UserName" << QJsonValue("Zoe")
                               << QStringList({"userNameChanged Zoe", "configurationUpdated"});
    QTest::newRow("capture folder") << Edit::CaptureFolder << "CapturePath" << QJsonValue("/var/tmp")
                                    << updated;
    QTest::newRow("on-top switch") << Edit::OnTopSwitch << "ConfigIsOnTop" << QJsonValue(true) << updated;
    // Permission is granted by the fixture's default, so switching remote control off goes
    // straight to the stored value on close.
    QTest::newRow("remote control switch, permission granted")
        << Edit::RemoteControlSwitch << "ConfigRemoteControl" << QJsonValue(false)
        << QStringList({"remoteControlAuthorizationChanged false", "configurationUpdated"});
    QTest::newRow("screen") << Edit::Screen << "ScreenId" << QJsonValue(1) << updated;
}

void TestConfigurationWindow::closingAfterAChange()
{
    QFETCH(Edit, edit);
    QFETCH(QString, key);
    QFETCH(QJsonValue, written);
    QFETCH(QStringList, expectedSignals);
    ScopedScreenLayout screens(kTwoScreens);
    ConfigurationFixture f(englishSettings());
    f.open();
    bool warnedWhileOpen = false;

    switch (edit) {
    case Edit::Language:
        // Index 1 is the French entry, so the edit writes the key "Francais" on close.
        f.window->getControl<QComboBox>("SelectLanguage")->setCurrentIndex(1);
        warnedWhileOpen = f.shown("LanguageChangeWarningText");
        break;
    case Edit::UserName:
        f.window->getControl<QLineEdit>("UserName")->setText("Zoe");
        break;
    case Edit::CaptureFolder:
        f.window->getControl<QLineEdit>("CaptureDestination")->setText("/var/tmp");
        break;
    case Edit::OnTopSwitch:
        // The file has ConfigIsOnTop false, so the switch starts on the off image. One click only
        // changes the image.
        QCOMPARE(f.switchImage("WidgetOnTop"), QString(UiConfigurationWindow::kSwitchOffImage));
        f.click("WidgetOnTop");
        QCOMPARE(f.switchImage("WidgetOnTop"), QString(UiConfigurationWindow::kSwitchOnImage));
        QVERIFY(!f.window->getConfigIsOnTop()); // stored only when the window closes
        break;
    case Edit::RemoteControlSwitch:
        QCOMPARE(f.switchImage("RemoteControl"), QString(UiConfigurationWindow::kSwitchOnImage));
        f.click("RemoteControl");
        QCOMPARE(f.switchImage("RemoteControl"), QString(UiConfigurationWindow::kSwitchOffImage));
        // The getter still reports true after the click: like the on-top switch, remote control is
        // stored only on close.
        QVERIFY(f.window->getConfigRemoteControl());
        break;
    case Edit::Screen:
        f.window->getControl<QComboBox>("SelectScreen")->setCurrentIndex(1);
        break;
    }
    // No signal fires for any edit before the close button.
    QCOMPARE(f.signalLog, QStringList()); // nothing before closing
    f.close();

    QCOMPARE(f.signalLog, expectedSignals);
    // The expected object is the original file with just the edited key replaced. Any other key
    // that moved on close fails the comparison.
    QJsonObject expected = QJsonDocument::fromJson(englishSettings()).object();
    expected.insert(key, written);
    QCOMPARE(ConfigurationFixture::settings(), expected);
    QCOMPARE(warnedWhileOpen, edit == Edit::Language);
    // The stay-on-top window flag follows the stored on-top value after closing, and only for the
    // on-top row.
    QCOMPARE(f.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), edit == Edit::OnTopSwitch);
    QCOMPARE(f.window->getConfigIsOnTop(), edit == Edit::OnTopSwitch);
    QCOMPARE(f.window->getConfigRemoteControl(), edit != Edit::RemoteControlSwitch);
}

// A language changed and then changed back counts as no edit: the warning disappears, no signal
// fires and the file stays byte for byte.
void TestConfigurationWindow::languageBackBeforeClosing()
{
    ConfigurationFixture f(englishSettings());
    f.open();
    auto* languages = f.window->getControl<QComboBox>("SelectLanguage");
    QVERIFY(!f.shown("LanguageChangeWarningText"));
    languages->setCurrentIndex(1);
    QVERIFY(f.shown("LanguageChangeWarningText"));
    languages->setCurrentIndex(0);
    QVERIFY(!f.shown("LanguageChangeWarningText"));

    f.close();
    QCOMPARE(f.signalLog, QStringList());
    QCOMPARE(ConfigurationFixture::settingsText(), englishSettings());
}

// This run shows its texts in the language it started with: after a change was saved, the
// window opened again still says that a restart is needed, and choosing the first language
// again takes the warning away.
void TestConfigurationWindow::languageWarningWaitsForTheNextStart()
{
    ConfigurationFixture f(englishSettings().replace("English", "Francais"));
    f.open();
    // Index 0 is English. Saving it makes the stored language differ from the one this run started
    // in.
    f.window->getControl<QComboBox>("SelectLanguage")->setCurrentIndex(0);
    f.close();
    QCOMPARE(ConfigurationFixture::settings().value("Langage").toString(), QString("English"));

    // English is the first entry of the new list: the selection does not move.
    f.open(UiConfigurationWindow::AdvancedProfile);
    // The stored key is English and index 0 is still selected. The warning remains because it
    // compares against French, the start language, not the stored one.
    QCOMPARE(f.window->getLangage(), QString("English"));
    QVERIFY(f.shown("LanguageChangeWarningText"));
    // Choosing French again matches the start language, so the warning goes.
    f.window->getControl<QComboBox>("SelectLanguage")->setCurrentIndex(1);
    QVERIFY(!f.shown("LanguageChangeWarningText"));
}

void TestConfigurationWindow::setLangage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");

    // An upper-case name, a locale code and the accented shown name all map to index 1 and the key
    // "Francais". German, English and an empty string all give index 0 and "English".
    QTest::newRow("FRANCAIS") << "FRANCAIS" << 1 << "Francais";
    QTest::newRow("fr_FR") << "fr_FR" << 1 << "Francais";
    QTest::newRow("Français as shown") << "Français" << 1 << "Francais";
    QTest::newRow("English") << "English" << 0 << "English";
    QTest::newRow("de") << "de" << 0 << "English";
    QTest::newRow("empty") << "" << 0 << "English";
}

void TestConfigurationWindow::setLangage()
{
    QFETCH(QString, language);
    QFETCH(int, index);
    QFETCH(QString, key);
    ConfigurationFixture f(englishSettings().replace("English", "Francais"));
    f.open();
    // setLangage maps the given text to a list entry and a key. The warning then depends only on
    // whether that entry differs from French, the start language.
    f.window->setLangage(language);
    QCOMPARE(f.window->getControl<QComboBox>("SelectLanguage")->currentIndex(), index);
    QCOMPARE(f.window->getLangage(), key);
    // This run started in French.
    QCOMPARE(f.shown("LanguageChangeWarningText"), index != 1);
}

// The list shows the names in the current language; the file keeps the texts that start-up and
// older files know.
void TestConfigurationWindow::frenchCatalogueShowsNamesAndStoresKeys()
{
    // The translator is installed before the fixture, so the window builds its texts in French. It
    // is removed after the close, while the local QTranslator still exists.
    QTranslator french;
    // PLIVORA_CATALOGUE_DIR must name a folder holding the compiled French catalogue. Otherwise
    // load fails and the test stops here.
    QVERIFY(french.load(QStringLiteral(PLIVORA_CATALOGUE_DIR "/plivoraclient_fr.qm")));
    QCoreApplication::installTranslator(&french);
    ScopedScreenLayout screens(kTwoScreens);
    ConfigurationFixture f(englishSettings());
    f.open();

    auto* languages = f.window->getControl<QComboBox>("SelectLanguage");
    QCOMPARE(items(languages), QStringList({"English", "Français"}));
    QCOMPARE(items(f.window->getControl<QComboBox>("SelectScreen")), QStringList({"Écran 1", "Écran 2"}));
    QCOMPARE(f.text("TitleText"), QString("Réglages"));
    languages->setCurrentIndex(1);
    QCOMPARE(f.window->getLangage(), QString("Francais"));
    f.close();
    QCoreApplication::removeTranslator(&french);

    QCOMPARE(ConfigurationFixture::settings().value("Langage").toString(), QString("Francais"));
    // English was stored and French chosen, so closing writes the key and sends one
    // configurationUpdated.
    QCOMPARE(f.signalLog, QStringList({"configurationUpdated"}));
}

void TestConfigurationWindow::captureFolderChooser_data()
{
    // The "<home>" marker is swapped for the real temporary path in the test itself, because the
    // path is known only once the fixture exists.
    QTest::addColumn<QString>("answer"); // "<home>" stands for the temporary home
    QTest::addColumn<bool>("taken");

    QTest::newRow("existing folder") << "<home>" << true;
    // A chosen folder that does not exist is not taken, and neither is a cancel, which answers
    // with an empty string. Both keep "/tmp".
    QTest::newRow("folder that does not exist") << "<home>/gone" << false;
    QTest::newRow("cancelled") << "" << false;
}

void TestConfigurationWindow::captureFolderChooser()
{
    QFETCH(QString, answer);
    QFETCH(bool, taken);
    ConfigurationFixture f(englishSettings());
    // QString::replace changes answer in place. The later comparisons therefore use the real path
    // the dialog returned.
    f.dialogs.folder = answer.replace("<home>", f.home.path());
    f.open();
    f.click("ButtonCaptureDestination");

    // The chooser opens exactly once with the same title, whatever the answer.
    QCOMPARE(f.dialogs.opened, QStringList({"folder: Open Directory"}));
    QCOMPARE(f.window->getCapturePath(), taken ? answer : QString("/tmp"));
    f.close();
    QCOMPARE(ConfigurationFixture::settings().value("CapturePath").toString(),
             taken ? answer : QString("/tmp"));
}

// What the toolbar sets is stored at once: closing afterwards writes nothing.
void TestConfigurationWindow::settersForTheToolbar()
{
    ScopedScreenLayout screens(kTwoScreens);
    ConfigurationFixture f(englishSettings());
    f.open(UiConfigurationWindow::AdvancedProfile);
    // The list is rebuilt under the two-screen layout before setScreen(1) and the other toolbar
    // setters run.
    f.window->resetScreenList();
    f.window->setScreen(1);
    f.window->setUserName("Bea");
    f.window->setCapturePath("/srv");
    f.window->setConfigIsOnTop(true);
    f.window->setConfigRemoteControl(false);
    f.window->setLangage("Francais");

    QCOMPARE(f.window->getScreen(), 1);
    QCOMPARE(f.window->getUserName(), QString("Bea"));
    QCOMPARE(f.window->getCapturePath(), QString("/srv"));
    QVERIFY(f.window->getConfigIsOnTop());
    QVERIFY(!f.window->getConfigRemoteControl());
    // The setters also move the switch images, not only the stored values.
    QCOMPARE(f.switchImage("WidgetOnTop"), QString(UiConfigurationWindow::kSwitchOnImage));
    QCOMPARE(f.switchImage("RemoteControl"), QString(UiConfigurationWindow::kSwitchOffImage));
    // updateConfiguration applies the stored on-top value to the window flags.
    f.window->updateConfiguration();
    QVERIFY(f.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    f.close();
    // Only the language counts as a change: it differs from the stored key.
    QCOMPARE(f.signalLog, QStringList({"configurationUpdated"}));
    const QJsonObject written = ConfigurationFixture::settings();
    QCOMPARE(written.value("ScreenId").toInt(), 1);
    QCOMPARE(written.value("UserName").toString(), QString("Bea"));
    QCOMPARE(written.value("Langage").toString(), QString("Francais"));
}

// The toolbar reads the stored values while the window is open; opening it again drops the edits
// of a window that was not closed through its close button.
void TestConfigurationWindow::editsWaitForTheClose()
{
    ScopedScreenLayout screens(kTwoScreens);
    ConfigurationFixture f(englishSettings());
    f.open(UiConfigurationWindow::AdvancedProfile);
    // A copy of the stored values is taken before any edit, to compare against after the edits and
    // after reverting.
    const UserSettings stored = f.window->preferences().stored();
    f.window->getControl<QComboBox>("SelectScreen")->setCurrentIndex(1);
    f.window->getControl<QLineEdit>("UserName")->setText("Zoe");
    f.window->getControl<QLineEdit>("CaptureDestination")->setText("/var/tmp");
    f.window->getControl<QComboBox>("SelectLanguage")->setCurrentIndex(1);
    f.click("WidgetOnTop");
    f.click("RemoteControl");

    // One flag for each of the six edits made above. The changes must report all of them together.
    const PreferenceChanges all = PreferenceChange::Screen | PreferenceChange::UserName |
                                  PreferenceChange::CapturePath | PreferenceChange::Language |
                                  PreferenceChange::KeepOnTop | PreferenceChange::RemoteControl;
    // Both sides are cast to int so QCOMPARE compares the flag bits.
    QCOMPARE(int(f.window->preferences().changes()), int(all));
    // Edits stay pending: stored values remain as they were until the window is closed.
    QCOMPARE(f.window->preferences().stored(), stored);

    // revertEdits sets the pending values back to the stored ones and moves every control to
    // match.
    f.window->revertEdits();
    QCOMPARE(f.window->preferences().pending(), stored);
    QCOMPARE(f.window->getControl<QComboBox>("SelectScreen")->currentIndex(), stored.screenId);
    QCOMPARE(f.window->getControl<QLineEdit>("UserName")->text(), stored.userName);
    QCOMPARE(f.window->getControl<QLineEdit>("CaptureDestination")->text(), stored.capturePath);
    // Index 0 is English, the stored language, so the restart warning is hidden again.
    QCOMPARE(f.window->getControl<QComboBox>("SelectLanguage")->currentIndex(), 0);
    QVERIFY(!f.shown("LanguageChangeWarningText"));
    QCOMPARE(f.switchImage("WidgetOnTop"), QString(UiConfigurationWindow::kSwitchOffImage));
    QCOMPARE(f.switchImage("RemoteControl"), QString(UiConfigurationWindow::kSwitchOnImage));

    f.close();
    // After reverting there is nothing to save: closing sends no signal and leaves the file as
    // written.
    QCOMPARE(f.signalLog, QStringList());
    QCOMPARE(ConfigurationFixture::settingsText(), englishSettings());
}

// The test class is declared in this .cpp, so the moc output for its Q_OBJECT must be included
// here.
QTEST_MAIN(TestConfigurationWindow)
#include "tst_configurationwindow.moc"
