// The remote-control switch of the preferences window and the permission it needs: on a system
// without a permission prompt it toggles; on one with a prompt (the version probe says so) a
// missing permission starts one background wait, which turns the switch on after the grant.
#include "ConfigurationFixture.h"
#include "ui/ScreenSharingNotice.h"

#include <QElapsedTimer>
#include <QtTest>

using Plivora::UiConfigurationWindow;

namespace {

QByteArray remoteControlSettings(bool on)
{
    return QByteArray(R"({"CapturePath":"/tmp","ConfigIsOnTop":false,"ConfigRemoteControl":)") +
           (on ? "true" : "false") + R"(,"Langage":"English","ScreenId":0,"UserName":"Ann"})";
}

QString switchPicture(bool on)
{
    return QLatin1String(on ? UiConfigurationWindow::kSwitchOnImage : UiConfigurationWindow::kSwitchOffImage);
}

} // namespace

class TestRemoteControlSwitch : public QObject
{
    Q_OBJECT

private slots:
    void click_data();
    void click();
    void waitEndsAtTheFirstCheckAfterTheGrant();
    void waitWithTheSystemClock();
    void closingTheWindowEndsAWait();
    void withoutScreenSharing_data();
    void withoutScreenSharing();
};

void TestRemoteControlSwitch::click_data()
{
    QTest::addColumn<bool>("prompting"); // the system asks the user for the permission
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("storedOn");
    QTest::addColumn<bool>("shownOn"); // after the click
    QTest::addColumn<bool>("waitStarts");

    QTest::newRow("no prompt, on") << false << true << true << false << false;
    QTest::newRow("no prompt, no input backend, off") << false << false << false << true << false;
    QTest::newRow("prompt, granted, off") << true << true << false << true << false;
    QTest::newRow("prompt, refused, on") << true << false << true << false << false;
    QTest::newRow("prompt, refused, off: the switch waits") << true << false << false << false << true;
}

void TestRemoteControlSwitch::click()
{
    QFETCH(bool, prompting);
    QFETCH(bool, granted);
    QFETCH(bool, storedOn);
    QFETCH(bool, shownOn);
    QFETCH(bool, waitStarts);
    ConfigurationFixture f(remoteControlSettings(storedOn));
    AccessibilityCheck::setVersionProbe([prompting] { return prompting; });
    f.permission->granted = granted;
    f.open();
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(storedOn));

    f.click("RemoteControl");
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(shownOn));
    QCOMPARE(f.permission->prompts.load(), prompting ? 1 : 0);
    QCOMPARE(f.window->isWaitingForAccessibility(), waitStarts);
    QCOMPARE(f.window->getConfigRemoteControl(), storedOn); // stored when the window closes

    f.close();
    const QStringList changed{QStringLiteral("remoteControlAuthorizationChanged ") +
                                  QLatin1String(shownOn ? "true" : "false"),
                              "configurationUpdated"};
    QCOMPARE(f.signalLog, shownOn != storedOn ? changed : QStringList());
    QCOMPARE(ConfigurationFixture::settings().value("ConfigRemoteControl").toBool(), shownOn);
}

// The wait checks once a second (virtual time here): the grant made during a pause is seen at
// the next check, so the switch turns on within a second. A second click meanwhile shows the
// prompt again but starts no second wait.
void TestRemoteControlSwitch::waitEndsAtTheFirstCheckAfterTheGrant()
{
    ConfigurationFixture f(remoteControlSettings(false));
    AccessibilityCheck::setVersionProbe([] { return true; });
    f.permission->granted = false;
    f.open();

    f.click("RemoteControl");
    QTRY_COMPARE(f.pauses.count(), 1); // checked once, refused, pausing
    f.click("RemoteControl");
    QCOMPARE(f.permission->prompts.load(), 2);
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(false));
    f.pauses.nextCheck();
    QTRY_COMPARE(f.pauses.count(), 2); // refused again: one wait, one pause at a time
    QVERIFY(f.window->isWaitingForAccessibility());

    f.permission->granted = true; // the user grants it in the system's settings
    f.pauses.nextCheck();
    QTRY_COMPARE(f.signalLog, QStringList({"accessibilityObtained"}));
    QCOMPARE(f.pauses.count(), 2);
    QVERIFY(f.pauses.allOneSecond());
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(true));
    QVERIFY(f.window->getConfigRemoteControl());
    QVERIFY(!f.window->isWaitingForAccessibility());

    // Stored together with the switch: closing counts no change; the toolbar follows the signal.
    f.close();
    QCOMPARE(f.signalLog, QStringList({"accessibilityObtained"}));
    QCOMPARE(ConfigurationFixture::settingsText(), remoteControlSettings(false));
}

void TestRemoteControlSwitch::waitWithTheSystemClock()
{
    ConfigurationFixture f(remoteControlSettings(false));
    f.window->setAccessibilityPause({});
    AccessibilityCheck::setVersionProbe([] { return true; });
    f.permission->granted = false;
    f.open();
    const int checksBefore = f.permission->checks.load();

    f.click("RemoteControl");
    QTRY_VERIFY(f.permission->checks.load() > checksBefore);
    f.permission->granted = true;
    QTRY_COMPARE_WITH_TIMEOUT(f.signalLog, QStringList({"accessibilityObtained"}), 5000);
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(true));
}

// The wait has no time limit, but it ends with its window: the pause wakes at once.
void TestRemoteControlSwitch::closingTheWindowEndsAWait()
{
    ConfigurationFixture f(remoteControlSettings(false));
    f.window->setAccessibilityPause({});
    AccessibilityCheck::setVersionProbe([] { return true; });
    f.permission->granted = false;
    f.open();
    const int checksBefore = f.permission->checks.load();
    f.click("RemoteControl");
    QTRY_VERIFY(f.permission->checks.load() > checksBefore); // now in its one-second pause

    QElapsedTimer destruction;
    destruction.start();
    f.window.reset();
    QVERIFY2(destruction.elapsed() < AccessibilityWait::kPollInterval.count() / 2,
             qPrintable(QString::number(destruction.elapsed())));
    QCOMPARE(f.signalLog, QStringList());
}

// A session without X: the switch shows off whatever is stored, and clicking it says once why;
// X is never asked and the stored choice stays for an X11 session.
void TestRemoteControlSwitch::withoutScreenSharing_data()
{
    QTest::addColumn<bool>("storedOn");
    QTest::newRow("stored on") << true;
    QTest::newRow("stored off") << false;
}

void TestRemoteControlSwitch::withoutScreenSharing()
{
    QFETCH(bool, storedOn);
    ConfigurationFixture f(remoteControlSettings(storedOn), false);
    f.open(UiConfigurationWindow::AdvancedProfile);
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(false));

    f.click("RemoteControl");
    f.click("RemoteControl");
    QCOMPARE(f.switchImage("RemoteControl"), switchPicture(false));
    QCOMPARE(f.dialogs.opened, QStringList{QStringLiteral("information: ") + screenSharingUnavailableTitle() +
                                           QStringLiteral(" | ") + screenSharingUnavailableText()});
    QCOMPARE(f.permission->checks.load() + f.permission->prompts.load(), 0);

    f.close();
    QCOMPARE(f.signalLog, QStringList());
    QCOMPARE(ConfigurationFixture::settings().value("ConfigRemoteControl").toBool(), storedOn);
}

QTEST_MAIN(TestRemoteControlSwitch)
#include "tst_remotecontrolswitch.moc"
