#include "input/MacOSKeyCodeHelper.h"

#include "input/RecordingInputBackend.h"

#include <QtTest>

class TestMacOSKeyCodeHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyCodeOfCharacter_data();
    void keyCodeOfCharacter();
    void tableIsBuiltOnce();
    void unbuiltTableKnowsNothing();
    void stringForKey_data();
    void stringForKey();

private:
    std::shared_ptr<RecordingInputBackend::Log> log;
    std::unique_ptr<RecordingInputBackend> backend;
};

void TestMacOSKeyCodeHelper::init()
{
    log = std::make_shared<RecordingInputBackend::Log>();
    // A French-like layout: "a" on the key of code 24, "q" on 38; "a" also typed by code 60.
    log->layout = {{9, QString()},
                   {10, QStringLiteral("&")},
                   {24, QStringLiteral("a")},
                   {38, QStringLiteral("q")},
                   {52, QStringLiteral("w")},
                   {60, QStringLiteral("ab")},
                   {61, QStringLiteral("A")}};
    backend = std::make_unique<RecordingInputBackend>(log);
}

void TestMacOSKeyCodeHelper::keyCodeOfCharacter_data()
{
    QTest::addColumn<char>("character");
    QTest::addColumn<int>("keyCode");

    QTest::newRow("lowest_code_wins") << 'a' << 24;
    QTest::newRow("upper_case_looked_up_in_lower_case") << 'A' << 24;
    QTest::newRow("layout_specific_position") << 'q' << 38;
    QTest::newRow("non_letter") << '&' << 10;
    QTest::newRow("not_on_layout") << 'z' << 0xFFFF;
}

void TestMacOSKeyCodeHelper::keyCodeOfCharacter()
{
    QFETCH(char, character);
    MacOSKeyCodeHelper helper;
    helper.init(*backend);
    QTEST(int(helper.getKeyCodeFromChar(character)), "keyCode");
}

void TestMacOSKeyCodeHelper::tableIsBuiltOnce()
{
    MacOSKeyCodeHelper helper;
    helper.init(*backend);
    log->layout = {{70, QStringLiteral("z")}};
    helper.init(*backend);
    QCOMPARE(log->layoutReads, 1);
    QCOMPARE(int(helper.getKeyCodeFromChar('z')), 0xFFFF);
    QCOMPARE(int(helper.getKeyCodeFromChar('a')), 24);
}

void TestMacOSKeyCodeHelper::unbuiltTableKnowsNothing()
{
    const MacOSKeyCodeHelper helper;
    QVERIFY(!helper.isInitialised());
    QCOMPARE(int(helper.getKeyCodeFromChar('a')), 0xFFFF);
}

void TestMacOSKeyCodeHelper::stringForKey_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter") << 38 << QStringLiteral("q");
    QTest::newRow("first_unit_only") << 60 << QStringLiteral("a");
    QTest::newRow("key_typing_nothing") << 9 << QString();
    QTest::newRow("unknown_key") << 200 << QString();
}

void TestMacOSKeyCodeHelper::stringForKey()
{
    QFETCH(int, keyCode);
    MacOSKeyCodeHelper helper;
    helper.init(*backend);
    QTEST(helper.createStringForKey(static_cast<unsigned short>(keyCode)), "text");
}

QTEST_APPLESS_MAIN(TestMacOSKeyCodeHelper)
#include "tst_macoskeycodehelper.moc"
