// What a room's file acceptance (FileRequestAccepted) answers, for runs of announcements
// (FileRequest), give-ups after the toolbar's wait, acceptances and the end of a meeting.
#include "meeting/AcceptanceMatcher.h"

#include <QtTest>

class TestAcceptanceMatcher : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

void TestAcceptanceMatcher::verdicts_data()
{
    // Steps: "6" announces, "60s" gives the awaited announcement up, "7" is an acceptance, "end"
    // ends the meeting. One verdict per "7", in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<bool>("awaitingAtEnd");

    QTest::newRow("answered in time") << QStringList{"6", "7"} << QStringList{"accepted"} << false;
    QTest::newRow("nothing announced") << QStringList{"7"} << QStringList{"unasked"} << false;
    QTest::newRow("a second answer to one announcement")
        << QStringList{"6", "7", "7"} << QStringList{"accepted", "unasked"} << false;
    QTest::newRow("give-up with nothing awaited")
        << QStringList{"60s", "6", "7"} << QStringList{"accepted"} << false;
    QTest::newRow("late answer while the next waits, then the next's own")
        << QStringList{"6", "60s", "6", "7", "7"} << QStringList{"late", "accepted"} << false;
    QTest::newRow("late answer while the next still waits")
        << QStringList{"6", "60s", "6", "7"} << QStringList{"late"} << true;
    QTest::newRow("late answer with nothing announced, then the next is answered")
        << QStringList{"6", "60s", "7", "6", "7"} << QStringList{"late", "accepted"} << false;
    QTest::newRow("two given up, both answered late, then the third's own")
        << QStringList{"6", "60s", "6", "60s", "6", "7", "7", "7"} << QStringList{"late", "late", "accepted"}
        << false;
    // The room never answers the first: the second's answer is dropped in its place, the second is
    // given up without a late answer expected for it, and the third goes.
    QTest::newRow("one never answered costs one more item")
        << QStringList{"6", "60s", "6", "7", "60s", "6", "7"} << QStringList{"late", "accepted"} << false;
    QTest::newRow("two dropped in one wait, then the next goes")
        << QStringList{"6", "60s", "6", "60s", "6", "7", "7", "60s", "6", "7"}
        << QStringList{"late", "late", "accepted"} << false;
    QTest::newRow("a new meeting expects no late answer")
        << QStringList{"6", "60s", "end", "6", "7"} << QStringList{"accepted"} << false;
    QTest::newRow("a new meeting awaits nothing")
        << QStringList{"6", "end", "7"} << QStringList{"unasked"} << false;
}

void TestAcceptanceMatcher::verdicts()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, verdicts);
    QFETCH(bool, awaitingAtEnd);
    AcceptanceMatcher matcher;
    QStringList seen;
    for (const QString& step : steps) {
        if (step == "6") {
            matcher.announce();
        } else if (step == "60s") {
            matcher.giveUp();
        } else if (step == "end") {
            matcher.reset();
        } else {
            QCOMPARE(step, QString("7"));
            switch (matcher.answer()) {
            case AcceptanceMatcher::Verdict::Accepted:
                seen << "accepted";
                break;
            case AcceptanceMatcher::Verdict::Late:
                seen << "late";
                break;
            case AcceptanceMatcher::Verdict::Unasked:
                seen << "unasked";
                break;
            }
        }
    }
    QCOMPARE(seen, verdicts);
    QCOMPARE(matcher.isAwaiting(), awaitingAtEnd);
}

QTEST_GUILESS_MAIN(TestAcceptanceMatcher)
#include "tst_acceptancematcher.moc"
