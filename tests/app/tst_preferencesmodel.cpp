// The preferences being edited, without a window: which preferences an edit changes, what a
// commit writes, what a revert or a failed save leaves, and the administrator's locks.
#include "app/PreferencesModel.h"
#include "app/SettingsFile.h"
#include "support/TemporaryHome.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using Edit = std::function<void(PreferencesModel&)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(UserSettings)
Q_DECLARE_METATYPE(MachinePolicy)

namespace {

UserSettings annsSettings()
{
    UserSettings settings;
    settings.screenId = 1;
    settings.userName = "Ann";
    settings.capturePath = "/home/ann/Pictures";
    settings.configIsOnTop = false;
    settings.configRemoteControl = true;
    settings.langage = "English";
    return settings;
}

// What the file holds now; all-absent values when there is none.
UserSettings fileValues()
{
    return SettingsFile::fromJson(QJsonDocument::fromJson(SettingsFile::readFile().content).object());
}

// A write that puts nothing on the file and fails, as a full disk does.
qint64 failingWrite(QIODevice&, const QByteArray&)
{
    return -1;
}

} // namespace

class TestPreferencesModel : public QObject
{
    Q_OBJECT

private slots:
    void changedPreferences_data()
    {
        QTest::addColumn<UserSettings>("after");
        QTest::addColumn<int>("expected");
        const UserSettings before = annsSettings();
        const auto changed = [&before](const std::function<void(UserSettings&)>& change) {
            UserSettings after = before;
            change(after);
            return after;
        };
        QTest::newRow("nothing") << before << 0;
        QTest::newRow("screen") << changed([](UserSettings& s) { s.screenId = 0; })
                                << int(PreferenceChange::Screen);
        QTest::newRow("name") << changed([](UserSettings& s) { s.userName = "Bob"; })
                              << int(PreferenceChange::UserName);
        QTest::newRow("name in another case")
            << changed([](UserSettings& s) { s.userName = "ann"; }) << int(PreferenceChange::UserName);
        QTest::newRow("capture folder")
            << changed([](UserSettings& s) { s.capturePath = "/tmp"; }) << int(PreferenceChange::CapturePath);
        QTest::newRow("keep on top") << changed([](UserSettings& s) { s.configIsOnTop = true; })
                                     << int(PreferenceChange::KeepOnTop);
        QTest::newRow("remote control") << changed([](UserSettings& s) { s.configRemoteControl = false; })
                                        << int(PreferenceChange::RemoteControl);
        QTest::newRow("language") << changed([](UserSettings& s) { s.langage = "Francais"; })
                                  << int(PreferenceChange::Language);
        QTest::newRow("language to no choice")
            << changed([](UserSettings& s) { s.langage.clear(); }) << int(PreferenceChange::Language);
        QTest::newRow("name and remote control") << changed([](UserSettings& s) {
            s.userName = "Bob";
            s.configRemoteControl = false;
        }) << int(PreferenceChange::UserName | PreferenceChange::RemoteControl);
        QTest::newRow("all six") << changed([](UserSettings& s) {
            s.screenId = 2;
            s.userName = "Bob";
            s.capturePath = "/tmp";
            s.configIsOnTop = true;
            s.configRemoteControl = false;
            s.langage = "Francais";
        }) << 0x3f;
    }
    void changedPreferences()
    {
        QFETCH(UserSettings, after);
        QFETCH(int, expected);
        QCOMPARE(int(::changedPreferences(annsSettings(), after)), expected);
        // Which values are the earlier ones does not matter to what changed.
        QCOMPARE(int(::changedPreferences(after, annsSettings())), expected);
    }

    // Edits stay pending until the commit, which makes them the stored values and writes exactly
    // them; an edit that comes back to the stored value is no change, and nothing is written.
    void commitSavesThePendingValues_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<UserSettings>("expected");
        QTest::addColumn<int>("changes");
        UserSettings values = annsSettings();
        QTest::newRow("no edit") << Edit([](PreferencesModel&) {}) << values << 0;
        QTest::newRow("edited back") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::userName, "Bob");
            model.edit(&UserSettings::userName, "Ann");
        }) << values << 0;
        values = annsSettings();
        values.screenId = 0;
        QTest::newRow("screen") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::screenId, 0);
        }) << values << int(PreferenceChange::Screen);
        values = annsSettings();
        values.userName = "Bob";
        QTest::newRow("name") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::userName, "Bob");
        }) << values << int(PreferenceChange::UserName);
        values = annsSettings();
        values.capturePath = "/srv/shots";
        QTest::newRow("capture folder")
            << Edit([](PreferencesModel& model) { model.edit(&UserSettings::capturePath, "/srv/shots"); })
            << values << int(PreferenceChange::CapturePath);
        values = annsSettings();
        values.configIsOnTop = true;
        QTest::newRow("keep on top") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::configIsOnTop, true);
        }) << values << int(PreferenceChange::KeepOnTop);
        values = annsSettings();
        values.configRemoteControl = false;
        QTest::newRow("remote control")
            << Edit([](PreferencesModel& model) { model.edit(&UserSettings::configRemoteControl, false); })
            << values << int(PreferenceChange::RemoteControl);
        values = annsSettings();
        values.langage = "Francais";
        QTest::newRow("language") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::langage, "Francais");
        }) << values << int(PreferenceChange::Language);
        values = annsSettings();
        values.userName = "Bob";
        values.configIsOnTop = true;
        QTest::newRow("name and keep on top") << Edit([](PreferencesModel& model) {
            model.edit(&UserSettings::configIsOnTop, true);
            model.edit(&UserSettings::userName, "Bob");
        }) << values << int(PreferenceChange::UserName | PreferenceChange::KeepOnTop);
        // Settled values are what the program runs with already: saved with the next change.
        values = annsSettings();
        values.screenId = 0;
        values.capturePath = "/srv/shots";
        QTest::newRow("settled screen, edited folder") << Edit([](PreferencesModel& model) {
            model.settle(&UserSettings::screenId, 0);
            model.edit(&UserSettings::capturePath, "/srv/shots");
        }) << values << int(PreferenceChange::CapturePath);
    }
    void commitSavesThePendingValues()
    {
        QFETCH(Edit, edit);
        QFETCH(UserSettings, expected);
        QFETCH(int, changes);
        TemporaryHome home;
        PreferencesModel model;
        model.load(annsSettings());
        edit(model);
        QCOMPARE(int(model.changes()), changes);
        // The edited preferences are not stored before the commit.
        QCOMPARE(int(::changedPreferences(annsSettings(), model.stored()) & PreferenceChanges(changes)), 0);

        const PreferencesModel::Commit commit = model.commit();
        QCOMPARE(int(commit.changes), changes);
        QCOMPARE(commit.saved, changes != 0);
        QCOMPARE(model.stored(), expected);
        QCOMPARE(model.pending(), expected);
        QCOMPARE(int(model.changes()), 0);
        if (changes != 0)
            QCOMPARE(fileValues(), expected);
        else
            QVERIFY(!QFileInfo::exists(SettingsFile::filePath()));
    }

    void revertDropsTheEdits()
    {
        TemporaryHome home;
        PreferencesModel model;
        model.load(annsSettings());
        model.edit(&UserSettings::userName, "Bob");
        model.edit(&UserSettings::configIsOnTop, true);
        model.edit(&UserSettings::langage, "Francais");
        model.revert();
        QCOMPARE(model.pending(), annsSettings());
        QCOMPARE(int(model.changes()), 0);
        QCOMPARE(int(model.commit().changes), 0);
        QVERIFY(!QFileInfo::exists(SettingsFile::filePath()));
    }

    // The desktop's restore token is saved at once, beside the stored preferences and without
    // the pending edits, which stay pending; and it comes back from the file.
    void restoreTokenSavedAtOnce()
    {
        TemporaryHome home;
        PreferencesModel model;
        model.load(annsSettings());
        model.edit(&UserSettings::userName, "Bob");
        QVERIFY(model.setRestoreToken("token-1"));
        UserSettings expected = annsSettings();
        expected.screenCastRestoreToken = "token-1";
        QCOMPARE(fileValues(), expected);
        QCOMPARE(model.restoreToken(), QString("token-1"));
        QCOMPARE(int(model.changes()), int(PreferenceChange::UserName));

        // The commit of the edit keeps the token; a revert does not drop it.
        QVERIFY(model.commit().saved);
        QCOMPARE(fileValues().screenCastRestoreToken, QString("token-1"));
        model.revert();
        QCOMPARE(model.restoreToken(), QString("token-1"));

        PreferencesModel next;
        next.load(SettingsFile::loadConfiguration());
        QCOMPARE(next.restoreToken(), QString("token-1"));
        // The desktop refused the old grant: an empty token removes it from the file.
        QVERIFY(next.setRestoreToken(QString()));
        QVERIFY(!SettingsFile::readFile().content.contains("ScreenCastRestoreToken"));
    }

    // A full disk: the file keeps what it held and the commit says so; the new values are in
    // effect in memory, and the next save that succeeds writes them.
    void failedSaveKeepsTheFile()
    {
        TemporaryHome home;
        PreferencesModel model;
        model.load(annsSettings());
        QVERIFY(model.save());
        model.setSaveWrite(&failingWrite);
        model.edit(&UserSettings::userName, "Bob");

        const PreferencesModel::Commit commit = model.commit();
        QCOMPARE(int(commit.changes), int(PreferenceChange::UserName));
        QVERIFY(!commit.saved);
        QCOMPARE(fileValues(), annsSettings());
        QCOMPARE(model.stored().userName, QString("Bob"));

        model.setSaveWrite({});
        QVERIFY(model.save());
        QCOMPARE(fileValues().userName, QString("Bob"));
    }

    // A choice the administrator fixes cannot be edited or settled to another value; the file
    // keeps the user's own choice for it when another change is saved.
    void policyLockedChoiceStays_data()
    {
        QTest::addColumn<MachinePolicy>("policy");
        QTest::addColumn<UserSettings>("own"); // the user's file
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<UserSettings>("held"); // stored and pending after the edit

        MachinePolicy remoteOff;
        remoteOff.remoteControl = false;
        UserSettings held = annsSettings();
        held.configRemoteControl = false;
        QTest::newRow("remote control fixed off, edited")
            << remoteOff << annsSettings()
            << Edit([](PreferencesModel& model) { model.edit(&UserSettings::configRemoteControl, true); })
            << held;
        QTest::newRow("remote control fixed off, settled")
            << remoteOff << annsSettings()
            << Edit([](PreferencesModel& model) { model.settle(&UserSettings::configRemoteControl, true); })
            << held;

        MachinePolicy remoteOn;
        remoteOn.remoteControl = true;
        UserSettings own = annsSettings();
        own.configRemoteControl = false;
        QTest::newRow("remote control fixed on, edited")
            << remoteOn << own
            << Edit([](PreferencesModel& model) { model.edit(&UserSettings::configRemoteControl, false); })
            << annsSettings();

        MachinePolicy loginName;
        loginName.userNameFromLogin = true;
        held = annsSettings();
        held.userName = "ann.login";
        QTest::newRow("name from the login, edited")
            << loginName << annsSettings()
            << Edit([](PreferencesModel& model) { model.edit(&UserSettings::userName, "Bob"); }) << held;
        QTest::newRow("name from the login, settled")
            << loginName << annsSettings()
            << Edit([](PreferencesModel& model) { model.settle(&UserSettings::userName, "Bob"); }) << held;
    }
    void policyLockedChoiceStays()
    {
        QFETCH(MachinePolicy, policy);
        QFETCH(UserSettings, own);
        QFETCH(Edit, edit);
        QFETCH(UserSettings, held);
        TemporaryHome home;
        qputenv("USER", "ann.login");
        PreferencesModel model(policy);
        model.load(own);
        QCOMPARE(model.stored(), held);

        edit(model);
        QCOMPARE(model.stored(), held);
        QCOMPARE(model.pending(), held);
        QCOMPARE(int(model.changes()), 0);

        model.edit(&UserSettings::configIsOnTop, true);
        QVERIFY(model.commit().saved);
        UserSettings written = own;
        written.configIsOnTop = true;
        QCOMPARE(fileValues(), written);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesModel)
#include "tst_preferencesmodel.moc"
