/*
 * Tests the single-instance guard, which lets a second start of the program ask an already running
 * one, over a local socket, to raise its window. Most tests first create a TemporaryHome, whose
 * folder the endpoint path is then derived from, so each test gets its own endpoint. A server
 * wraps a window and must listen before any client connects. Clients either write raw bytes or
 * call notifyRunningInstance, which sends a focus message carrying launcher tokens taken from the
 * environment. The pure functions that build and strictly parse that message are tested apart from
 * the socket.
 */
#include "app/InstanceGuard.h"
#include "support/TemporaryHome.h"

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void endpointIsInPrivateRuntimeFolder()
    {
        TemporaryHome home;
        // The endpoint is derived from the environment TemporaryHome sets up, so it must land in
        // the runtime subfolder of that home.
        QCOMPARE(InstanceGuard::endpoint(), home.path() + "/runtime/AppPlivoraAccessClient");
    }

    // Only the exact word FOCUS sent to a shown window raises it; case, extra text and empty input
    // are all ignored.
    void messages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("raised");
        QTest::newRow("FOCUS, visible") << QByteArray("FOCUS") << true << true;
        QTest::newRow("FOCUS, hidden") << QByteArray("FOCUS") << false << false;
        QTest::newRow("lower case") << QByteArray("focus") << true << false;
        // A trailing line feed leaves an empty line after FOCUS, which the strict reading rejects.
        QTest::newRow("trailing line feed") << QByteArray("FOCUS\n") << true << false;
        QTest::newRow("other text") << QByteArray("HELLO") << true << false;
        QTest::newRow("nothing") << QByteArray() << true << false;
        // The explicit length of 10 keeps the bytes after the NUL; the expected raise shows the
        // guard reads the message only up to the NUL.
        QTest::newRow("text after NUL ignored") << QByteArray("FOCUS\0junk", 10) << true << true;
    }
    void messages()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, visible);
        QFETCH(bool, raised);
        TemporaryHome home;
        QWidget window;
        if (visible)
            window.show();
        InstanceGuardServer guard(&window);
        QVERIFY(guard.listen());
        // The spy is attached after listen, so it counts only raises caused by this client's
        // message.
        QSignalSpy raisedSpy(&guard, &InstanceGuardServer::windowRaised);

        QLocalSocket client;
        client.connectToServer(InstanceGuard::endpoint());
        QVERIFY(client.waitForConnected(1000));
        client.write(message);
        client.flush();
        // The guard closes every connection, whatever it sent.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 2000);
        // At most one raise per connection is expected, whatever the message.
        QCOMPARE(raisedSpy.count(), raised ? 1 : 0);
    }

    // A second start passes its launcher's tokens on: what it puts in the message.
    void focusMessageCarriesTokens_data()
    {
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<QByteArray>("activationToken");
        QTest::addColumn<QByteArray>("message");
        // Tokens are appended in a fixed order, startup id before activation token, each on its
        // own KEY=value line.
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray("FOCUS");
        QTest::newRow("X11 id") << QByteArray("launcher-42_TIME1234") << QByteArray()
                                << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=launcher-42_TIME1234");
        QTest::newRow("Wayland token")
            << QByteArray() << QByteArray("tok3n") << QByteArray("FOCUS\nXDG_ACTIVATION_TOKEN=tok3n");
        QTest::newRow("both") << QByteArray("id") << QByteArray("tok")
                              << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=id\nXDG_ACTIVATION_TOKEN=tok");
        // A line break in a token would forge another line: such a token is not passed on.
        QTest::newRow("line break in the id")
            << QByteArray("id\nXDG_ACTIVATION_TOKEN=x") << QByteArray() << QByteArray("FOCUS");
        // A token that fails the checks is dropped on its own; the message still goes out as plain
        // FOCUS rather than failing.
        QTest::newRow("space in the token") << QByteArray() << QByteArray("a b") << QByteArray("FOCUS");
        // One byte over kMaxTokenBytes, the smallest length that must be refused.
        QTest::newRow("token too long")
            << QByteArray(InstanceGuard::kMaxTokenBytes + 1, 'x') << QByteArray() << QByteArray("FOCUS");
    }
    void focusMessageCarriesTokens()
    {
        QFETCH(QByteArray, startupId);
        QFETCH(QByteArray, activationToken);
        // A fresh empty environment, so launcher variables of the real session cannot leak into
        // the rows.
        QProcessEnvironment environment;
        if (!startupId.isEmpty())
            environment.insert("DESKTOP_STARTUP_ID", QString::fromLatin1(startupId));
        if (!activationToken.isEmpty())
            environment.insert("XDG_ACTIVATION_TOKEN", QString::fromLatin1(activationToken));
        const QByteArray message =
            InstanceGuard::focusMessage(InstanceGuard::startupTokenFromEnvironment(environment));
        QTEST(message, "message");
        // What is sent is always read back whole.
        const auto parsed = InstanceGuard::parseFocusMessage(message);
        QVERIFY(parsed);
        // Round trip: the parsed token is empty exactly when the message is the bare FOCUS.
        QCOMPARE(parsed->startupId.isEmpty() && parsed->activationToken.isEmpty(), message == "FOCUS");
    }

    void focusMessageIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<QByteArray>("activationToken");
        QTest::newRow("plain") << QByteArray("FOCUS") << true << QByteArray() << QByteArray();
        QTest::newRow("X11 id") << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=a_TIME1") << true
                                << QByteArray("a_TIME1") << QByteArray();
        // The value is everything after the first '=', so "a=b" is kept whole as the token.
        QTest::newRow("token with =")
            << QByteArray("FOCUS\nXDG_ACTIVATION_TOKEN=a=b") << true << QByteArray() << QByteArray("a=b");
        // Any bad line rejects the whole message, not just that line: unknown or repeated keys,
        // empty values, a missing '=', control bytes such as a tab, or a first word other than
        // FOCUS.
        QTest::newRow("unknown key") << QByteArray("FOCUS\nDISPLAY=:0") << false << QByteArray()
                                     << QByteArray();
        QTest::newRow("repeated key") << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=a\nDESKTOP_STARTUP_ID=b")
                                      << false << QByteArray() << QByteArray();
        QTest::newRow("empty value") << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=") << false << QByteArray()
                                     << QByteArray();
        QTest::newRow("no equals sign")
            << QByteArray("FOCUS\nDESKTOP_STARTUP_ID") << false << QByteArray() << QByteArray();
        QTest::newRow("control byte")
            << QByteArray("FOCUS\nDESKTOP_STARTUP_ID=a\tb") << false << QByteArray() << QByteArray();
        QTest::newRow("other first word")
            << QByteArray("RAISE\nDESKTOP_STARTUP_ID=a") << false << QByteArray() << QByteArray();
    }
    void focusMessageIsReadStrictly()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, valid);
        const auto parsed = InstanceGuard::parseFocusMessage(message);
        // parseFocusMessage returns an optional-like result; its fields are checked only when it
        // holds a value.
        QCOMPARE(bool(parsed), valid);
        if (parsed) {
            QTEST(parsed->startupId, "startupId");
            QTEST(parsed->activationToken, "activationToken");
        }
    }

    // The running instance gets the second start's token with the request and hands it, with its
    // window, to the platform's activation; a hidden window is left alone.
    void runningInstanceReceivesToken_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << true;
        QTest::newRow("hidden") << false;
    }
    void runningInstanceReceivesToken()
    {
        QFETCH(bool, visible);
        TemporaryHome home;
        QWidget window;
        if (visible)
            window.show();
        QList<InstanceGuard::StartupToken> activations;
        QWidget* activated = nullptr;
        // The second constructor argument replaces the platform activation; the lambda records the
        // window and token it is handed. activations and activated are declared before the guard,
        // so they outlive it.
        InstanceGuardServer guard(&window, [&](QWidget* w, const InstanceGuard::StartupToken& token) {
            activated = w;
            activations.append(token);
        });
        QVERIFY(guard.listen());
        QSignalSpy raisedSpy(&guard, &InstanceGuardServer::windowRaised);

        // The braced pair fills startupId, then activationToken; true means the running instance
        // was reached.
        QVERIFY(InstanceGuard::notifyRunningInstance({"launcher-7_TIME99", "wl-token"}));
        if (!visible) {
            // Absence cannot be awaited with QTRY, so a fixed 200 ms wait gives a wrongly
            // delivered activation time to show up.
            QTest::qWait(200);
            QVERIFY(activations.isEmpty());
            return;
        }
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(activated, &window);
        QCOMPARE(activations.first().startupId, QByteArray("launcher-7_TIME99"));
        QCOMPARE(activations.first().activationToken, QByteArray("wl-token"));
        // Passing the token to the activation hook still counts as one raise.
        QCOMPARE(raisedSpy.count(), 1);
    }

    void clientSideReachesOnlyTheSameUser()
    {
        TemporaryHome first;
        QWidget window;
        window.show();
        InstanceGuardServer guard(&window);
        QVERIFY(guard.listen());
        QSignalSpy raisedSpy(&guard, &InstanceGuardServer::windowRaised);

        QVERIFY(InstanceGuard::notifyRunningInstance());
        QTRY_COMPARE(raisedSpy.count(), 1);

        // The second home changes the derived endpoint, so the first user's server is out of reach
        // from here.
        TemporaryHome other; // another runtime folder: another user
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!InstanceGuard::notifyRunningInstance());
        // Failing to connect must return within the time bound, not hang on a long connection
        // timeout.
        QVERIFY(timer.elapsed() < 1200);
        QTest::qWait(100);
        // The brief wait confirms no late message reached the first server.
        QCOMPARE(raisedSpy.count(), 1);
    }

    // Without a usable runtime folder the endpoint goes to a private folder of this user's own in
    // the temporary folder; one that others could reach is never used.
    void withoutRuntimeFolder_data()
    {
        QTest::addColumn<QString>("existing"); // what is already at the folder's place
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing yet") << "" << true;
        QTest::newRow("a private folder") << "private" << true;
        QTest::newRow("a folder open to all") << "open" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }

    void withoutRuntimeFolder()
    {
        QFETCH(QString, existing);
        QFETCH(bool, usable);
        TemporaryHome home;
        // No runtime folder can be made under a file, nor can the toolkit's own fallback in the
        // temporary folder ("runtime-<user>") be taken when a file holds its place.
        const passwd* user = getpwuid(geteuid());
        QVERIFY(user);
        // Both placeholders are empty regular files; a file at these paths stops a folder from
        // being created there.
        for (const QString& name : {QString("blocker"), "runtime-" + QString::fromLocal8Bit(user->pw_name)}) {
            QFile blocker(home.path() + "/" + name);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // The runtime folder would have to sit beneath the blocker file, which is impossible.
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/blocker/runtime").toUtf8());
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // TMPDIR points at the home so both fallback folders land inside it; the scope guard
        // restores the old value even when a QVERIFY returns early.
        qputenv("TMPDIR", home.path().toUtf8());
        const auto restoreTemp = qScopeGuard([&] {
            if (oldTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTemp);
        });

        // The guard's own fallback folder is named after the effective user id.
        const QString folder = home.path() + "/plivora-client-" + QString::number(geteuid());
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (existing == "private" || existing == "open") {
            QVERIFY(QDir().mkpath(folder));
            // "open" adds read, write and search for others on top of owner-only access.
            QVERIFY(QFile::setPermissions(folder, existing == "open" ? ownerOnly | QFile::ReadOther |
                                                                           QFile::WriteOther | QFile::ExeOther
                                                                     : ownerOnly));
        } else if (existing == "link") {
            QVERIFY(QDir().mkpath(home.path() + "/elsewhere"));
            QVERIFY(QFile::setPermissions(home.path() + "/elsewhere", ownerOnly));
            // A link is refused even though its target is private: the folder's place itself must
            // hold a real directory.
            QVERIFY(QFile::link(home.path() + "/elsewhere", folder));
        } else if (existing == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QWidget window;
        InstanceGuardServer guard(&window);
        if (usable) {
            QCOMPARE(InstanceGuard::endpoint(), folder + "/AppPlivoraAccessClient");
            // QFileInfo reports both Owner and User bits; masking off the User ones leaves owner
            // plus group and other bits, which must be exactly rwx for the owner alone.
            QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     ownerOnly);
            QVERIFY(guard.listen());
            QVERIFY(InstanceGuard::notifyRunningInstance());
        } else {
            // An empty endpoint means no usable place was found; both listening and notifying must
            // then fail instead of using the unsafe path.
            QCOMPARE(InstanceGuard::endpoint(), QString());
            QVERIFY(!guard.listen());
            QVERIFY(!InstanceGuard::notifyRunningInstance());
        }
    }

    void staleEndpointIsReplaced()
    {
        TemporaryHome home;
        QFile stale(InstanceGuard::endpoint());
        // A plain file now occupies the endpoint path.
        QVERIFY(stale.open(QIODevice::WriteOnly)); // left over by a crashed instance
        stale.close();
        QWidget window;
        InstanceGuardServer guard(&window);
        // listen must still succeed although a file already sits at the endpoint path.
        QVERIFY(guard.listen());
        QVERIFY(guard.isListening());
    }
};

// With QtWidgets in use, QTEST_MAIN creates a QApplication, which the QWidget windows need.
QTEST_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
