/*
 * Checks JsonText, a guard placed in front of the toolkit's JSON reader. hasRepeatedKey finds a
 * key written twice in the same object at any depth, and isTooDeep finds nesting past
 * JsonText::kMaxDepth. parse is expected to return a null document in either case, and for text
 * QJsonDocument cannot read, while passing everything else through.
 */
#include "platform/JsonText.h"

#include <QJsonObject>
#include <QtTest>

class TestJsonText : public QObject
{
    Q_OBJECT

private slots:
    void repeatedKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("repeated");
        QTest::newRow("distinct keys") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << false;
        QTest::newRow("at the top") << QByteArray(R"({"servers":["x"],"servers":["y"]})") << true;
        QTest::newRow("in a nested object") << QByteArray(R"({"a":{"k":1,"k":{}}})") << true;
        QTest::newRow("in an object of an array") << QByteArray(R"([{"k":1},{"k":1,"k":2}])") << true;
        QTest::newRow("spelled with an escape") << QByteArray(R"({"ab":1,"\u0061b":2})") << true;
        // The first key is a followed by an escaped quote, so it differs from the second key a.
        QTest::newRow("escaped quote in a key") << QByteArray(R"({"a\"":1,"a":2})") << false;
        // Only keys are compared; string values that repeat do not count.
        QTest::newRow("keys as values do not count") << QByteArray(R"({"a":"a","b":"a"})") << false;
        // Braces, brackets and commas inside string values must not change which object the scan
        // thinks it is in.
        QTest::newRow("brackets inside strings")
            << QByteArray(R"({"a":"{\"a\":1,","b":"]}","a2":1})") << false;
        // The x inside the closed inner object and the x in the outer object belong to different
        // objects.
        QTest::newRow("after a closed object") << QByteArray(R"({"o":{"x":1},"x":2})") << false;
        // A key cut off by the end of the text is still reported when it matches an earlier key.
        QTest::newRow("unclosed text") << QByteArray(R"({"a":1,"a)") << true;
        // Text that is not JSON, or no text at all, has no repeated key.
        QTest::newRow("not JSON") << QByteArray("}}]]\"\\") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void repeatedKeys()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, repeated);
        QCOMPARE(JsonText::hasRepeatedKey(text), repeated);
    }

    void parseRefusesOnlyRepeatedKeys()
    {
        const QJsonDocument good = JsonText::parse(R"({"device_name":"Salle 3","allow":true})");
        QCOMPARE(good.object().value("device_name").toString(), QString("Salle 3"));
        QVERIFY(JsonText::parse(R"({"device_name":"a","device_name":"b"})").isNull());
        QVERIFY(JsonText::parse("not JSON").isNull());
    }

    // 100000 levels of arrays, then 100000 levels of objects each holding one key k. Each k sits
    // in its own object, so nothing repeats, and the scan must finish without running out of
    // stack.
    void deepNestingIsScannedWithoutRecursion()
    {
        const int depth = 100000;
        const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
        QVERIFY(!JsonText::hasRepeatedKey(deep));
        const QByteArray objects = QByteArray("{\"k\":").repeated(depth) + "1" + QByteArray(depth, '}');
        QVERIFY(!JsonText::hasRepeatedKey(objects));
    }

    // The scan keeps a record per open level: past the depth the reader takes, it stops there.
    void depthLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");
        const int limit = JsonText::kMaxDepth;
        QTest::newRow("arrays at the limit") << QByteArray(limit, '[') + QByteArray(limit, ']') << false;
        QTest::newRow("arrays one deeper") << QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']') << true;
        QTest::newRow("objects one deeper")
            << QByteArray("{\"k\":").repeated(limit + 1) + "1" + QByteArray(limit + 1, '}') << true;
        // Three runs each reach exactly kMaxDepth and close again: the limit applies to the depth
        // open at any moment, not to the total number of brackets.
        QTest::newRow("deep, then closed: depth counts, not brackets")
            << (QByteArray(limit, '[') + QByteArray(limit, ']')).repeated(3) << false;
        QTest::newRow("brackets inside a string") << "[\"" + QByteArray(2 * limit, '[') + "\"]" << false;
        // 8 MiB of opening brackets that never close still counts as too deep.
        QTest::newRow("an unclosed text of brackets") << QByteArray(8 * 1024 * 1024, '[') << true;
    }

    void depthLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        QCOMPARE(JsonText::isTooDeep(text), tooDeep);
        // What the toolkit reads at the limit still reads; past it nothing does.
        QCOMPARE(JsonText::parse(text).isNull(), tooDeep || QJsonDocument::fromJson(text).isNull());
        if (tooDeep)
            QVERIFY(JsonText::parse(text).isNull());
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
