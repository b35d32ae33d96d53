/*
 * Tests the settings file layer against a throwaway home folder: where the file lives, what a
 * first start writes, how loading converts each JSON value strictly, and how saving writes
 * indented, key-sorted JSON that replaces the previous file only after a complete write. Every
 * test slot creates a TemporaryHome first, so SettingsFile's folder and file paths resolve inside
 * it. The writeFile and readFile helpers touch the file directly, so a test sets up content and
 * checks bytes without going through the code under test. Tests of unreadable files and unwritable
 * folders run inside UnprivilegedFileAccess and are skipped when permission checks cannot be made
 * to apply.
 */
#include "app/SettingsFile.h"
#include "support/OddFiles.h"
#include "support/TemporaryHome.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <limits>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    // Creates the settings folder before opening, since a fresh TemporaryHome has none; WriteOnly
    // truncates any earlier content, so the file holds exactly the given bytes.
    static void writeFile(const QByteArray& content)
    {
        QDir().mkpath(SettingsFile::folderPath());
        QFile file(SettingsFile::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A missing or unopenable file reads as empty bytes, so a comparison against expected content
    // fails instead of erroring; a missing file and an empty one read the same here.
    static QByteArray readFile()
    {
        QFile file(SettingsFile::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void locationIsUnderGenericData()
    {
        TemporaryHome home;
        QCOMPARE(SettingsFile::filePath(), home.path() + "/.local/share/Plivora Client/config.json");
    }

    void firstStartWritesCreationValues_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("locale");
        // Start-up chose the language from the locale: the file keeps that choice.
        QTest::addColumn<QString>("expectedLanguage");
        // USER wins over USERNAME, USERNAME is the fallback, and "User" is used when both are
        // empty; French locales of either country give "Francais", any other gives "English".
        QTest::newRow("USER set, French locale") << QByteArray("alice") << QByteArray("bob") << "alice"
                                                 << "fr_FR"
                                                 << "Francais";
        QTest::newRow("only USERNAME, English locale") << QByteArray() << QByteArray("bob") << "bob"
                                                       << "en_US"
                                                       << "English";
        QTest::newRow("both empty, German locale") << QByteArray() << QByteArray() << "User"
                                                   << "de_DE"
                                                   << "English";
        QTest::newRow("Canadian French") << QByteArray("alice") << QByteArray() << "alice"
                                         << "fr_CA"
                                         << "Francais";
    }
    void firstStartWritesCreationValues()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, username);
        QFETCH(QString, expectedName);
        QFETCH(QString, locale);
        QFETCH(QString, expectedLanguage);
        TemporaryHome home; // no settings folder at all, as on a new account
        // For the empty rows USER is removed rather than set empty, so the fallback sees no
        // variable at all; USERNAME is always set, possibly to an empty value.
        user.isEmpty() ? qunsetenv("USER") : qputenv("USER", user);
        qputenv("USERNAME", username);
        // The previous default locale is kept and restored right after loading, before any
        // comparison can fail and end the test early, so later rows run under their own locale.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));

        const UserSettings loaded = SettingsFile::loadConfiguration();
        QLocale::setDefault(before);
        QCOMPARE(loaded.userName, expectedName);

        const QJsonObject written = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(written.value("UserName").toString(), expectedName);
        // Each default passed to toInt or toBool is the opposite of the expected value, so a
        // missing key fails the check instead of passing through its default.
        QCOMPARE(written.value("ScreenId").toInt(-1), 0);
        QCOMPARE(written.value("ConfigIsOnTop").toBool(true), false);
        QCOMPARE(written.value("ConfigRemoteControl").toBool(false), true);
        QCOMPARE(written.value("Langage").toString(), expectedLanguage);
        QCOMPARE(written.value("CapturePath").toString(), home.path() + "/Pictures");
        // Six keys and no more: with no restore token, that key is not written.
        QCOMPARE(written.size(), 6);
        QVERIFY(QDir(home.path() + "/Pictures").exists());
    }

    void writtenFileIsIndentedAndSorted()
    {
        TemporaryHome home;
        UserSettings s;
        s.screenId = 1;
        s.userName = "Ann";
        s.capturePath = "/x";
        s.configIsOnTop = true;
        s.configRemoteControl = false;
        s.langage = "English";
        QVERIFY(SettingsFile::saveConfiguration(s));
        // Fixes the byte layout: keys in alphabetical order, four-space indentation, and a final
        // newline after the closing brace.
        QCOMPARE(readFile(), QByteArray("{\n"
                                        "    \"CapturePath\": \"/x\",\n"
                                        "    \"ConfigIsOnTop\": true,\n"
                                        "    \"ConfigRemoteControl\": false,\n"
                                        "    \"Langage\": \"English\",\n"
                                        "    \"ScreenId\": 1,\n"
                                        "    \"UserName\": \"Ann\"\n"
                                        "}\n"));
    }

    // The desktop's restore token: a file without it stays valid, a wrong type reads as none,
    // and the key is written only when there is a token.
    void restoreToken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("token");
        QTest::newRow("file from before the token") << QByteArray(R"({"UserName":"Ann","ScreenId":1})") << "";
        QTest::newRow("token") << QByteArray(R"({"UserName":"Ann","ScreenCastRestoreToken":"d1f0-77"})")
                               << "d1f0-77";
        QTest::newRow("token as number") << QByteArray(R"({"ScreenCastRestoreToken":7})") << "";
    }
    void restoreToken()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, token);
        TemporaryHome home;
        writeFile(content);
        UserSettings s = SettingsFile::loadConfiguration();
        QCOMPARE(s.screenCastRestoreToken, token);
        // The name still loads beside a token or a token of the wrong type, so one bad value does
        // not discard the others.
        QCOMPARE(s.userName, QString(content.contains("Ann") ? "Ann" : ""));
        QVERIFY(SettingsFile::saveConfiguration(s));
        QCOMPARE(readFile().contains("ScreenCastRestoreToken"), !token.isEmpty());
        // Save then load gives back equal settings, whether or not the token key was written.
        QCOMPARE(SettingsFile::loadConfiguration(), s);
    }

    void strictConversions_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("screenId");
        QTest::addColumn<bool>("remoteControl");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<QString>("userName");
        // A value of the wrong type reads as absent (0, false or empty) rather than being
        // converted: 1.5 is not truncated to 1, "2" is not parsed, 1e20 is not clamped, and the
        // unknown "Extra" key is ignored.
        QTest::newRow("remote control as string yes")
            << QByteArray(R"({"ConfigRemoteControl":"yes"})") << 0 << false << false << "";
        QTest::newRow("switch as string true")
            << QByteArray(R"({"ConfigIsOnTop":"true"})") << 0 << false << false << "";
        QTest::newRow("screen 1.5") << QByteArray(R"({"ScreenId":1.5})") << 0 << false << false << "";
        QTest::newRow("screen 2") << QByteArray(R"({"ScreenId":2})") << 2 << false << false << "";
        QTest::newRow("screen as string") << QByteArray(R"({"ScreenId":"2"})") << 0 << false << false << "";
        QTest::newRow("screen beyond int") << QByteArray(R"({"ScreenId":1e20})") << 0 << false << false << "";
        QTest::newRow("name as number") << QByteArray(R"({"UserName":5})") << 0 << false << false << "";
        QTest::newRow("all valid, any order")
            << QByteArray(
                   R"({"UserName":"Zoe","ConfigIsOnTop":true,"ScreenId":3,"ConfigRemoteControl":true,"Extra":1})")
            << 3 << true << true << "Zoe";
    }
    void strictConversions()
    {
        QFETCH(QByteArray, content);
        TemporaryHome home;
        writeFile(content);
        const UserSettings s = SettingsFile::loadConfiguration();
        QTEST(s.screenId, "screenId");
        QTEST(s.configRemoteControl, "remoteControl");
        QTEST(s.configIsOnTop, "onTop");
        QTEST(s.userName, "userName");
        QCOMPARE(readFile(), content); // loading an existing file never rewrites it
    }

    void invalidFileReadsAsAbsentAndStays()
    {
        TemporaryHome home;
        writeFile("this is not json");
        const UserSettings s = SettingsFile::loadConfiguration();
        // Invalid JSON gives default-constructed settings, not the creation values, and its bytes
        // stay on disk untouched.
        QCOMPARE(s, UserSettings());
        QCOMPARE(readFile(), QByteArray("this is not json"));
    }

    // Only a missing file is created: one that exists but cannot be read may hold the user's
    // values, so it reads as all-absent and stays as it is. Nothing waits on a FIFO or reads
    // a device, and a file beyond the bound is not read.
    void unreadableFileStaysUnchanged_data()
    {
        QTest::addColumn<OddFile>("kind");
        QTest::newRow("mode 0200") << OddFile::WriteOnly;
        QTest::newRow("FIFO") << OddFile::Fifo;
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevZero;
        QTest::newRow("folder") << OddFile::Folder;
        QTest::newRow("dangling link") << OddFile::DanglingLink;
        QTest::newRow("larger than the bound") << OddFile::Oversized;
    }
    void unreadableFileStaysUnchanged()
    {
        QFETCH(OddFile, kind);
        TemporaryHome home;
        QVERIFY(QDir().mkpath(SettingsFile::folderPath()));
        const QByteArray mine = R"({"UserName":"Ann","Langage":"English","ConfigRemoteControl":false})";
        // The size passed is one byte over kMaxFileBytes; largestFileIsRead passes exactly the
        // bound and expects the file to be read, so the bound itself is allowed.
        QVERIFY(makeOddFile(kind, SettingsFile::filePath(), mine, SettingsFile::kMaxFileBytes + 1));
        const QByteArray before = entrySnapshot(SettingsFile::filePath());

        UserSettings loaded;
        {
            // Rights are dropped only for the load inside this block, so both snapshots are taken
            // with the test's own rights.
            UnprivilegedFileAccess asUser(home.path());
            if (!asUser.permissionChecksApply())
                QSKIP("running as root, and file permission checks could not be turned on");
            loaded = SettingsFile::loadConfiguration();
        }
        QCOMPARE(loaded, UserSettings()); // every member absent, not the creation values
        QCOMPARE(entrySnapshot(SettingsFile::filePath()), before);
    }

    void largestFileIsRead()
    {
        TemporaryHome home;
        QVERIFY(QDir().mkpath(SettingsFile::folderPath()));
        QVERIFY(makeOddFile(OddFile::Oversized, SettingsFile::filePath(), R"({"UserName":"Ann"})",
                            SettingsFile::kMaxFileBytes));
        QCOMPARE(SettingsFile::loadConfiguration().userName, QString("Ann"));
    }

    void captureFolderCreatesLastComponentOnly()
    {
        TemporaryHome home;
        // The last path component is created when its parent exists.
        writeFile(QJsonDocument(QJsonObject{{"CapturePath", home.path() + "/shots"}}).toJson());
        SettingsFile::loadConfiguration();
        QVERIFY(QDir(home.path() + "/shots").exists());

        writeFile(QJsonDocument(QJsonObject{{"CapturePath", home.path() + "/missing/shots"}}).toJson());
        // With the parent missing, nothing is created, not even the parent.
        SettingsFile::loadConfiguration();
        QVERIFY(!QDir(home.path() + "/missing").exists());
    }

    void deletedFileIsRecreatedOnSave()
    {
        TemporaryHome home;
        // The first load creates both file and folder; removing the folder too means the save must
        // create the folder again.
        UserSettings s = SettingsFile::loadConfiguration();
        QVERIFY(QFile::remove(SettingsFile::filePath()));
        QVERIFY(QDir(SettingsFile::folderPath()).removeRecursively());
        s.userName = "Changed";
        QVERIFY(SettingsFile::saveConfiguration(s));
        QCOMPARE(SettingsFile::loadConfiguration().userName, QString("Changed"));
    }

    // The writer puts the first failAfterBytes bytes on the file and then fails, as a full disk
    // does; what the folder holds at that moment is what a crash there would leave.
    void interruptedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<int>("failAfterBytes"); // -1: all but the last byte
        QTest::addColumn<bool>("replaced");
        QTest::newRow("fails at the first byte") << 0 << false;
        QTest::newRow("fails half-way") << 60 << false;
        QTest::newRow("fails at the last byte") << -1 << false;
        QTest::newRow("writes everything") << std::numeric_limits<int>::max() << true;
    }
    void interruptedSaveKeepsThePreviousFile()
    {
        QFETCH(int, failAfterBytes);
        QFETCH(bool, replaced);
        TemporaryHome home;
        UserSettings previous = SettingsFile::creationValues();
        previous.userName = "Previous";
        QVERIFY(SettingsFile::saveConfiguration(previous));
        const QByteArray before = readFile();
        UserSettings next = previous;
        next.userName = "A longer name than the previous one";
        next.configIsOnTop = true;

        QByteArray duringTheSave;
        const SaveWrite write = [&](QIODevice& device, const QByteArray& bytes) -> qint64 {
            // Bytes to put on the file: for a 150-byte document, -1 gives 149, 60 gives 60, and
            // INT_MAX is capped at 150, the only case that returns success.
            const int count = failAfterBytes < 0 ? bytes.size() - 1 : qMin(failAfterBytes, bytes.size());
            if (device.write(bytes.left(count)) != count)
                return -1;
            // Flushing makes the partial bytes visible to another reader of the real path;
            // duringTheSave still equalling the old content shows the bytes went somewhere other
            // than config.json.
            static_cast<QFileDevice&>(device).flush();
            duringTheSave = readFile();
            // A short write is reported as -1, which is how this writer signals failure to
            // saveConfiguration.
            return count == bytes.size() ? count : -1;
        };
        QCOMPARE(SettingsFile::saveConfiguration(next, write), replaced);
        // Holds for the full-write row as well: the old file is replaced only after the write
        // finishes.
        QCOMPARE(duringTheSave, before);
        QCOMPARE(SettingsFile::loadConfiguration(), replaced ? next : previous);
        if (replaced)
            QCOMPARE(readFile(), QJsonDocument(SettingsFile::toJson(next)).toJson(QJsonDocument::Indented));
        else
            QCOMPARE(readFile(), before);
        // Nothing of the attempt stays beside the file.
        QCOMPARE(QDir(SettingsFile::folderPath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"config.json"});
    }

    void unwritableFolderSavesNothing()
    {
        TemporaryHome home;
        // Only .local/share exists, made read and execute only, so the settings folder beneath it
        // cannot be created.
        QDir().mkpath(home.path() + "/.local/share");
        QFile::setPermissions(home.path() + "/.local/share", QFile::ReadOwner | QFile::ExeOwner);
        {
            UnprivilegedFileAccess asUser(home.path()); // root ignores folder permissions
            if (!asUser.permissionChecksApply())
                QSKIP("running as root, and file permission checks could not be turned on");
            // This probe confirms the permission checks really apply before the save is expected
            // to fail.
            QVERIFY(!QDir().mkdir(home.path() + "/.local/share/probe"));
            QVERIFY(!SettingsFile::saveConfiguration(SettingsFile::creationValues()));
            // Loading still yields the creation values in memory, with remote control on, even
            // though nothing could be written.
            const UserSettings loaded = SettingsFile::loadConfiguration(); // the creation values, in memory
            QCOMPARE(loaded.configRemoteControl, true);
        }
        QVERIFY(!QFileInfo::exists(SettingsFile::folderPath()));
        // Write permission is given back because, without it, no entry under .local/share could be
        // deleted afterwards.
        QFile::setPermissions(home.path() + "/.local/share",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
