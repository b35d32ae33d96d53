// The client's command line, answered before any window: help, version, the toolkit's own
// options passed on, and everything else refused with status 2.
#include "app/ApplicationVersion.h"
#include "app/CommandLineAnswer.h"

#include <QtTest>

// Calls commandLineAnswer directly: no process is started and no window is built.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void answer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("openWindow");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // in standard output; empty: nothing there
        QTest::addColumn<QString>("error");  // in standard error; empty: nothing there

        // The expected version line is "plivora-client", a space, the version and a newline.
        const QString version = QStringLiteral("plivora-client %1\n").arg(QLatin1String(ApplicationVersion));
        QTest::newRow("no arguments") << QStringList() << true << 0 << ""
                                      << "";
        // All rows except "unknown option" check substrings only; that row checks the whole error
        // text.
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: plivora-client"
                                << "";
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << "-v, --version"
                            << "";
        QTest::newRow("help says what it needs") << QStringList{"--help"} << false << 0 << "X11, or Wayland"
                                                 << "";
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << "";
        // When both options are given, help is printed even though version comes first.
        QTest::newRow("help wins over version")
            << QStringList{"--version", "--help"} << false << 0 << "Usage: plivora-client"
            << "";
        // Toolkit options with their values are let through, and the window still opens.
        QTest::newRow("toolkit platform") << QStringList{"-platform", "offscreen"} << true << 0 << ""
                                          << "";
        QTest::newRow("toolkit options, both spellings")
            << QStringList{"--style", "Fusion", "-reverse", "-session", "1a2b", "-display", ":0"} << true << 0
            << ""
            << "";
        QTest::newRow("toolkit option, then help")
            << QStringList{"-platform", "xcb", "--help"} << false << 0 << "Usage: plivora-client"
            << "";
        // An unknown option ends with status 2 and a hint to try --help, both on standard error.
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << false << 2 << ""
            << "plivora-client: Unknown option 'bogus'.\nTry 'plivora-client --help'.\n";
        QTest::newRow("unknown single-dash word") << QStringList{"-bogus"} << false << 2 << ""
                                                  << "Unknown option 'bogus'.";
        QTest::newRow("unknown option after help") << QStringList{"--help", "--bogus"} << false << 2 << ""
                                                   << "Unknown option 'bogus'.";
        // -platform without a value is refused instead of being passed on to the toolkit.
        QTest::newRow("a toolkit option without its value") << QStringList{"-platform"} << false << 2 << ""
                                                            << "Missing value after '-platform'.";
        QTest::newRow("a value for a flag") << QStringList{"--version=2"} << false << 2 << ""
                                            << "Unexpected value after '--version'.";
        // A bare word is refused, even one that looks like a room code.
        QTest::newRow("an argument") << QStringList{"AB12C"} << false << 2 << ""
                                     << "unexpected argument 'AB12C'.";
    }
    void answer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QString, error);
        const CommandLineAnswer answer = commandLineAnswer(arguments);
        QTEST(answer.openWindow, "openWindow");
        // The status is checked only when no window opens; when a window opens, the status is not
        // tested.
        if (!answer.openWindow)
            QTEST(answer.status, "status");
        // An empty expectation means the stream must be empty; otherwise the stream must contain
        // the text. The failure message shows what was printed.
        QVERIFY2(output.isEmpty() ? answer.standardOutput.isEmpty() : answer.standardOutput.contains(output),
                 qPrintable(answer.standardOutput));
        QVERIFY2(error.isEmpty() ? answer.standardError.isEmpty() : answer.standardError.contains(error),
                 qPrintable(answer.standardError));
    }

    // Help and version read as whole lines on a terminal.
    void textsEndWithANewLine()
    {
        for (const char* option : {"--help", "--version"})
            QVERIFY(commandLineAnswer({option}).standardOutput.endsWith('\n'));
        // Error text must end with a newline too, not only help and version.
        QVERIFY(commandLineAnswer({"--bogus"}).standardError.endsWith('\n'));
    }

    // The version comes from the build's project version, not a copy of it.
    void versionIsTheProjectVersion()
    {
        // Both values are fixed when the test is built, so a version copied by hand that differs
        // fails here.
        QCOMPARE(QString(ApplicationVersion), QStringLiteral(PLIVORA_PROJECT_VERSION));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
