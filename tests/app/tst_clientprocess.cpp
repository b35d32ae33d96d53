// The real client executable on the test X server: one instance per user.
#include "support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Each slot starts the client at PLIVORA_CLIENT_PATH as a separate process and judges it only from
// outside: the files it creates, its state, its exit status and what it prints.
class TestClientProcess : public QObject
{
    Q_OBJECT

private slots:
    // Checks one running client per runtime folder: a second start in the same folder ends, and a
    // start under another home runs beside the first.
    void secondInstanceHandsOverAndEnds()
    {
        TemporaryHome home;
        QProcess first;
        // The first client's output goes straight to the test's own terminal and is not captured;
        // the other clients keep the default separate channels.
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(first.waitForStarted(5000));
        const QString endpoint = home.path() + "/runtime/AppPlivoraAccessClient";
        // The second client is started only once the first one's endpoint file exists, so it finds
        // a running instance and does not race the first one's start-up; the wait is up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(endpoint), 10000);

        QElapsedTimer timer;
        timer.start();
        QProcess second;
        second.start(PLIVORA_CLIENT_PATH, QStringList());
        // No terminate is sent to the second client: it must end on its own within 5 s.
        QVERIFY(second.waitForFinished(5000));
        const qint64 elapsedMs = timer.elapsed();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The timer started before the second start, so the 1100 ms bound covers the process
        // start-up as well as the hand-over.
        QVERIFY2(elapsedMs < 1100, qPrintable(QString("second instance took %1 ms").arg(elapsedMs)));
        // The hand-over must leave the first client running.
        QCOMPARE(first.state(), QProcess::Running);

        // Another user (own runtime folder) starts a client of its own.
        TemporaryHome otherUser;
        // The test relies on a client started after otherUser exists using otherUser's folder,
        // because the endpoint it waits for lies there and not under home.
        QProcess third;
        third.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(third.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(otherUser.path() + "/runtime/AppPlivoraAccessClient"), 10000);
        // The third client keeps running instead of handing over, because its endpoint is not the
        // first client's.
        QCOMPARE(third.state(), QProcess::Running);

        // Both clients are ended and waited for here, so that no client is still running when the
        // temporary homes are destroyed at the end of the scope.
        third.terminate();
        first.terminate();
        QVERIFY(third.waitForFinished(5000));
        QVERIFY(first.waitForFinished(5000));
    }

    // Nothing on the terminal at a normal start, even without XDG_RUNTIME_DIR; the instance
    // endpoint then lies in the toolkit's own fallback folder under the temporary folder.
    void startsQuietly()
    {
        TemporaryHome home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With XDG_RUNTIME_DIR gone, the toolkit falls back to a runtime-* folder under the
        // temporary folder. Removing QT_LOGGING_RULES stops a rule from the tester's environment
        // from hiding or adding output.
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("QT_LOGGING_RULES");
        // TMPDIR is pointed at the temporary home, so the fallback folder is created there, where
        // the test can look for it.
        environment.insert("TMPDIR", home.path());
        // The channels stay separate and both are captured, so anything printed on standard output
        // or standard error counts.
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(client.waitForStarted(5000));
        const QDir temporary(home.path());
        // The folder name ends in a part the test cannot predict, so the test matches runtime-*
        // and waits until such a folder exists.
        QTRY_VERIFY_WITH_TIMEOUT(!temporary.entryList({"runtime-*"}, QDir::Dirs).isEmpty(), 10000);
        const QString runtime = home.path() + "/" + temporary.entryList({"runtime-*"}, QDir::Dirs).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + "/AppPlivoraAccessClient"), 10000);
        client.terminate();
        QVERIFY(client.waitForFinished(5000));
        // Both channels are read after the process has finished, so text printed at start-up or
        // during the terminate fails the test too; the failure message shows that text.
        const QByteArray output = client.readAllStandardOutput() + client.readAllStandardError();
        QVERIFY2(output.isEmpty(), output.constData());
    }

    // A new account: the settings file appears at start-up with the language the locale gave,
    // and the capture folder with it; the next start, under another locale, keeps both.
    void firstStartWritesTheSettings_data()
    {
        QTest::addColumn<QString>("firstLocale");
        QTest::addColumn<QString>("secondLocale");
        QTest::addColumn<QString>("language");
        QTest::newRow("English system") << "en_US.UTF-8"
                                        << "fr_FR.UTF-8"
                                        << "English";
        QTest::newRow("French system") << "fr_FR.UTF-8"
                                       << "en_US.UTF-8"
                                       << "Francais";
    }
    void firstStartWritesTheSettings()
    {
        QFETCH(QString, firstLocale);
        QFETCH(QString, secondLocale);
        QFETCH(QString, language);
        TemporaryHome home;
        const QString settings = home.path() + "/.local/share/Plivora Client/config.json";
        QByteArray firstFile;
        // Both starts use the same home: the first locale writes the file, and the second start,
        // under the other locale, must leave it byte for byte as it was.
        for (const QString& locale : {firstLocale, secondLocale}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("LC_ALL", locale);
            environment.insert("LANG", locale);
            QProcess client;
            client.setProcessEnvironment(environment);
            client.start(PLIVORA_CLIENT_PATH, QStringList());
            QVERIFY(client.waitForStarted(5000));
            // The guard listens once the entry window, and with it the settings, exist.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path() + "/runtime/AppPlivoraAccessClient"), 10000);
            client.terminate();
            QVERIFY(client.waitForFinished(5000));

            QFile file(settings);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            // On the first round the reference is empty and takes the file's content, so that
            // round's comparison is trivially true. On the second round the file is compared with
            // it.
            if (firstFile.isEmpty())
                firstFile = content;
            QCOMPARE(content, firstFile);
            // For example, in the row "French system" the first start under fr_FR writes
            // "Francais", and the second start under en_US must still read "Francais" under the
            // key "Langage".
            QCOMPARE(QJsonDocument::fromJson(content).object().value("Langage").toString(), language);
            QVERIFY(QFileInfo(home.path() + "/Pictures").isDir());
        }
    }
};

// No application with widgets is needed in the test process: every window belongs to the child
// clients.
QTEST_GUILESS_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
