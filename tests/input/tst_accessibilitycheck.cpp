#include "input/AccessibilityCheck.h"

#include <QtTest>

// The permission check as the configuration window and the toolbar use it: a replacement
// probe stands in for the platform, and the platform's own answer comes back without one.
class TestAccessibilityCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void probeAnswers_data();
    void probeAnswers();
    void platformAnswersWithoutDisplay();
    void noMacOSVersion();
};

void TestAccessibilityCheck::cleanup()
{
    AccessibilityCheck::setProbe({});
    AccessibilityCheck::setVersionProbe({});
}

void TestAccessibilityCheck::probeAnswers_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("prompt");

    QTest::newRow("granted_without_prompt") << true << false;
    QTest::newRow("refused_with_prompt") << false << true;
}

void TestAccessibilityCheck::probeAnswers()
{
    QFETCH(bool, granted);
    QFETCH(bool, prompt);
    QList<bool> prompts;
    AccessibilityCheck::setProbe([&](bool askUser) {
        prompts << askUser;
        return granted;
    });
    QCOMPARE(AccessibilityCheck::checkAccessibility(prompt), granted);
    QCOMPARE(prompts, QList<bool>{prompt});
}

void TestAccessibilityCheck::platformAnswersWithoutDisplay()
{
    AccessibilityCheck::setProbe([](bool) { return true; });
    AccessibilityCheck::setProbe({});
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999"); // no X server there
    const bool answer = AccessibilityCheck::checkAccessibility(true);
    qputenv("DISPLAY", display);
    QVERIFY(!answer);
}

void TestAccessibilityCheck::noMacOSVersion()
{
    QVERIFY(!AccessibilityCheck::macOSVersion_10_14_OrLater());
    AccessibilityCheck::setVersionProbe([] { return true; });
    QVERIFY(AccessibilityCheck::macOSVersion_10_14_OrLater());
    AccessibilityCheck::setVersionProbe({});
    QVERIFY(!AccessibilityCheck::macOSVersion_10_14_OrLater());
}

QTEST_APPLESS_MAIN(TestAccessibilityCheck)
#include "tst_accessibilitycheck.moc"
