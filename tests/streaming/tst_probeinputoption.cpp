/*
 * Checks that ProbeArguments::parse finds --allow-remote-input either before the host or after the
 * screen argument. It also checks that the flag alone, or a misspelt option, leaves the arguments
 * unusable.
 */
#include "streaming/probe/ProbeArguments.h"

#include <QtTest>

// plivora-stream-probe's --allow-remote-input, wherever it stands on the command line.
class TestProbeInputOption : public QObject
{
    Q_OBJECT

private slots:
    void allowRemoteInput_data();
    void allowRemoteInput();
};

void TestProbeInputOption::allowRemoteInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("usable");

    QTest::newRow("absent") << QStringList{"plivora-stream-probe", "127.0.0.1", "5000", "7"} << false << true;
    QTest::newRow("first") << QStringList{"plivora-stream-probe", "--allow-remote-input", "127.0.0.1", "5000",
                                          "7"}
                           << true << true;
    QTest::newRow("after_screen") << QStringList{"plivora-stream-probe", "127.0.0.1", "5000", "7", "0",
                                                 "--allow-remote-input"}
                                  << true << true;
    // The flag is read but nothing else follows, so an error is set.
    QTest::newRow("alone") << QStringList{"plivora-stream-probe", "--allow-remote-input"} << true << false;
    // An unknown option is taken neither as the flag nor as the host, and it makes the arguments
    // unusable.
    QTest::newRow("misspelt_option_is_not_a_host")
        << QStringList{"plivora-stream-probe", "--allow-remote", "127.0.0.1", "5000", "7"} << false << false;
}

void TestProbeInputOption::allowRemoteInput()
{
    QFETCH(QStringList, arguments);
    const ProbeArguments parsed = ProbeArguments::parse(arguments);
    // QTEST compares each value with the current row's column of that name.
    QTEST(parsed.allowRemoteInput, "allowed");
    QTEST(parsed.error.isEmpty(), "usable");
}

QTEST_APPLESS_MAIN(TestProbeInputOption)
#include "tst_probeinputoption.moc"
