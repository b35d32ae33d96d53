// The preferences window under the administrator's policy: the choices it fixes show locked, in
// the entry window's preferences and in the toolbar's, keep the policy's value whatever is set,
// and are never written to the user's settings file.
#include "ConfigurationFixture.h"

#include <QLineEdit>
#include <QtTest>

using Plivora::UiConfigurationWindow;

// Each case builds the fixture with a policy as its third argument and checks the controls, the
// effective values and what is saved.
class TestPolicyLocks : public QObject
{
    Q_OBJECT

private slots:
    void showsTheLocks_data();
    void showsTheLocks();
    void lockedChoicesAreNotSaved();
    void theToolbarCannotChangeALockedChoice();
};

// Without a policy, the settings give remote control on and the name "Ann". "remoteControl" locks
// the switch to its value, and "userNameFromLogin": true locks the name to USER ("alice"). An
// unrelated key locks nothing. A policy holding a non-boolean value locks nothing at all, even its
// valid remoteControl key.
void TestPolicyLocks::showsTheLocks_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("remoteLocked");
    QTest::addColumn<bool>("remoteOn");
    QTest::addColumn<bool>("nameLocked");
    QTest::addColumn<QString>("name");
    // The entry window's preferences and the toolbar's are opened through these two profiles.
    const int entry = UiConfigurationWindow::CodeWindowProfile;
    const int toolbar = UiConfigurationWindow::AdvancedProfile;
    QTest::newRow("no policy") << QByteArray() << entry << false << true << false << "Ann";
    QTest::newRow("update check only")
        << QByteArray(R"({"updateCheck": false})") << entry << false << true << false << "Ann";
    QTest::newRow("remote control off")
        << QByteArray(R"({"remoteControl": false})") << entry << true << false << false << "Ann";
    QTest::newRow("remote control off, toolbar's preferences")
        << QByteArray(R"({"remoteControl": false})") << toolbar << true << false << false << "Ann";
    QTest::newRow("remote control on")
        << QByteArray(R"({"remoteControl": true})") << entry << true << true << false << "Ann";
    QTest::newRow("login name") << QByteArray(R"({"userNameFromLogin": true})") << entry << false << true
                                << true << "alice";
    QTest::newRow("login name, toolbar's preferences")
        << QByteArray(R"({"userNameFromLogin": true, "remoteControl": false})") << toolbar << true << false
        << true << "alice";
    QTest::newRow("broken policy: nothing locked")
        << QByteArray(R"({"userNameFromLogin": "yes", "remoteControl": false})") << entry << false << true
        << false << "Ann";
}

void TestPolicyLocks::showsTheLocks()
{
    QFETCH(QByteArray, policy);
    QFETCH(int, profile);
    QFETCH(bool, remoteLocked);
    QFETCH(bool, remoteOn);
    QFETCH(bool, nameLocked);
    QFETCH(QString, name);
    // The login name that "userNameFromLogin" makes the window show.
    qputenv("USER", "alice"); // TemporaryHome gives the earlier value back
    // Only the broken rows expect the warning. QTest::ignoreMessage both silences it and fails the
    // test if it never arrives.
    if (QByteArray(QTest::currentDataTag()).startsWith("broken"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("policy file .* is not true or false"));
    ConfigurationFixture f(englishSettings(), true, policy);
    f.open(profile);
    const QString why = "Set by your administrator";

    auto* remote = f.window->getControl<UiCustomButton>("RemoteControl");
    QVERIFY(remote);
    // A locked control and its label are disabled and its tooltip gives the reason. An unlocked
    // control is enabled and has an empty tooltip.
    QCOMPARE(remote->isEnabled(), !remoteLocked);
    QCOMPARE(remote->toolTip(), remoteLocked ? why : QString());
    QCOMPARE(f.window->getControlByName("RemoteControlText")->isEnabled(), !remoteLocked);
    QCOMPARE(f.window->getConfigRemoteControl(), remoteOn);
    // The image follows the effective value, which is the policy's when locked, not the stored
    // setting.
    QCOMPARE(f.switchImage("RemoteControl"), QString(remoteOn ? UiConfigurationWindow::kSwitchOnImage
                                                              : UiConfigurationWindow::kSwitchOffImage));

    auto* edit = f.window->getControl<QLineEdit>("UserName");
    QVERIFY(edit);
    QCOMPARE(edit->isEnabled(), !nameLocked);
    QCOMPARE(edit->toolTip(), nameLocked ? why : QString());
    QCOMPARE(f.window->getControlByName("UserNameText")->isEnabled(), !nameLocked);
    QCOMPARE(f.window->getUserName(), name);

    // A click on a locked switch changes nothing.
    f.click("RemoteControl");
    // The value is read after closing because the switch's change is stored only when the window
    // closes.
    f.close();
    // Unlocked, the click flips the value; locked, it stays the policy's.
    QCOMPARE(f.window->getConfigRemoteControl(), remoteLocked ? remoteOn : !remoteOn);
}

// An unlocked change still triggers a save. The saved file keeps the user's own "Ann" and remote
// control true, while the window reports the policy's values.
void TestPolicyLocks::lockedChoicesAreNotSaved()
{
    qputenv("USER", "alice");
    ConfigurationFixture f(englishSettings(), true,
                           QByteArray(R"({"userNameFromLogin": true, "remoteControl": false})"));
    f.open();
    // Another choice changes: the file is written, with the user's own name and remote control.
    f.click("WidgetOnTop");
    f.close();
    // Exactly one configurationUpdated signal, for the WidgetOnTop change.
    QCOMPARE(f.signalLog, QStringList{"configurationUpdated"});
    const QJsonObject saved = f.settings();
    QCOMPARE(saved.value("ConfigIsOnTop").toBool(), true);
    QCOMPARE(saved.value("UserName").toString(), QString("Ann"));
    QCOMPARE(saved.value("ConfigRemoteControl").toBool(), true);
    QCOMPARE(f.window->getUserName(), QString("alice"));
    QCOMPARE(f.window->getConfigRemoteControl(), false);
}

// The toolbar hands the window the meeting's values before it opens its preferences; the
// accessibility grant turns remote control on. Neither moves a locked choice.
void TestPolicyLocks::theToolbarCannotChangeALockedChoice()
{
    qputenv("USER", "alice");
    ConfigurationFixture f(englishSettings(), true,
                           QByteArray(R"({"userNameFromLogin": true, "remoteControl": false})"));
    f.open(UiConfigurationWindow::AdvancedProfile);
    // Both setters are called as the toolbar would call them, yet the getters still report the
    // policy's values.
    f.window->setConfigRemoteControl(true);
    f.window->setUserName("Someone else");
    QCOMPARE(f.window->getConfigRemoteControl(), false);
    QCOMPARE(f.switchImage("RemoteControl"), QString(UiConfigurationWindow::kSwitchOffImage));
    QCOMPARE(f.window->getUserName(), QString("alice"));
    f.close();
    // No signal on close: the setters changed nothing that could be saved.
    QVERIFY(f.signalLog.isEmpty());
}

QTEST_MAIN(TestPolicyLocks)
#include "tst_policylocks.moc"
