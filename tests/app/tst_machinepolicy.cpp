// The administrator's policy file: what each content fixes, which files are refused and how
// often that is said, and what the fixed choices do to the user's settings.
#include "app/MachinePolicy.h"
#include "support/MachineConfigFolder.h"
#include "support/OddFiles.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registers std::optional<bool> with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Collects the warnings of the policy's logging category while it lives.
class PolicyWarnings
{
public:
    // Clears what an earlier collector left, then installs the handler and keeps the one it
    // replaces.
    PolicyWarnings()
    {
        lines().clear();
        previous = qInstallMessageHandler(&PolicyWarnings::handle);
    }
    // Puts back the replaced handler, so warnings after the collector is gone go where they went
    // before.
    ~PolicyWarnings() { qInstallMessageHandler(previous); }
    QStringList taken() const { return lines(); }

private:
    static QStringList& lines()
    {
        // Static because the message handler is a plain function with no object to reach, so two
        // live collectors would share one list.
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Only warnings in plivora.policy are kept; every other message is dropped while the
        // collector lives, not passed on to the previous handler.
        if (type == QtWarningMsg && QByteArray(context.category) == "plivora.policy")
            lines().append(message);
    }
    QtMessageHandler previous = nullptr;
};

bool writePolicy(const QString& folder, const QByteArray& content)
{
    QFile file(folder + "/policy.json");
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Covers parsing the policy, refusing unusable files with their warnings, and applying the policy
// to the user's settings.
class TestMachinePolicy : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<bool>>("remoteControl");
        QTest::addColumn<bool>("updateCheck");
        QTest::addColumn<bool>("userNameFromLogin");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QStringList>("unknownKeys");
        // The defaults: remote control not set, update check on, user name not taken from the
        // login.
        const std::optional<bool> unset;
        QTest::newRow("empty object: nothing fixed")
            << QByteArray("{}") << unset << true << false << false << QStringList();
        QTest::newRow("every key")
            << QByteArray(R"({"remoteControl": false, "updateCheck": false, "userNameFromLogin": true})")
            << std::optional<bool>(false) << false << true << false << QStringList();
        QTest::newRow("remote control fixed on")
            << QByteArray(R"({"remoteControl": true})") << std::optional<bool>(true) << true << false << false
            << QStringList();
        // Keys match by case, so updatecheck is unknown and the update check stays on; unknown
        // keys are listed alphabetically and do not mark the file broken.
        QTest::newRow("unknown keys ignored, the others used")
            << QByteArray(R"({"updatecheck": false, "remoteControl": false, "proxy": {"host": "x"}})")
            << std::optional<bool>(false) << true << false << false << QStringList{"proxy", "updatecheck"};
        // One key of the wrong type marks the file broken and discards the whole reading, so the
        // valid remoteControl false is not kept either.
        QTest::newRow("a string instead of a boolean")
            << QByteArray(R"({"remoteControl": false, "updateCheck": "false"})") << unset << true << false
            << true << QStringList();
        QTest::newRow("a number instead of a boolean")
            << QByteArray(R"({"userNameFromLogin": 1})") << unset << true << false << true << QStringList();
        QTest::newRow("null") << QByteArray(R"({"remoteControl": null})") << unset << true << false << true
                              << QStringList();
        QTest::newRow("not JSON") << QByteArray("remoteControl=false") << unset << true << false << true
                                  << QStringList();
        QTest::newRow("cut short") << QByteArray(R"({"updateCheck": fal)") << unset << true << false << true
                                   << QStringList();
        QTest::newRow("an array") << QByteArray(R"([{"updateCheck": false}])") << unset << true << false
                                  << true << QStringList();
        // An empty file is broken, unlike an empty object.
        QTest::newRow("empty file") << QByteArray() << unset << true << false << true << QStringList();
    }
    void parsesTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<bool>, remoteControl);
        QFETCH(bool, broken);
        const MachinePolicyReading reading = parseMachinePolicy(content);
        QCOMPARE(reading.policy.remoteControl, remoteControl);
        QTEST(reading.policy.updateCheck, "updateCheck");
        QTEST(reading.policy.userNameFromLogin, "userNameFromLogin");
        // A file counts as broken exactly when the reading carries a problem text.
        QCOMPARE(!reading.problem.isEmpty(), broken);
        QTEST(reading.unknownKeys, "unknownKeys");
    }

    // Each refused file gives the default policy and exactly one warning naming the file.
    void refusedFilesAreSaidOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("updateCheck");
        // A missing file is silent and gives the defaults; a file with unknown keys is still used,
        // with one warning.
        QTest::newRow("missing: silent") << "missing" << 0 << true;
        QTest::newRow("used") << "used" << 0 << false;
        QTest::newRow("unknown keys") << "unknown" << 1 << false;
        QTest::newRow("broken JSON") << "broken" << 1 << true;
        QTest::newRow("wrong type") << "wrongtype" << 1 << true;
        QTest::newRow("larger than the bound") << "oversized" << 1 << true;
        QTest::newRow("a FIFO is not waited on") << "fifo" << 1 << true;
        QTest::newRow("a link to /dev/zero") << "devzero" << 1 << true;
        QTest::newRow("a folder") << "folder" << 1 << true;
    }
    void refusedFilesAreSaidOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir etc;
        const QString path = etc.path() + "/policy.json";
        // The oversized file holds this same content, so its update check of true shows the file
        // was refused despite valid JSON.
        const QByteArray off(R"({"updateCheck": false})");
        if (kind == "used")
            QVERIFY(writePolicy(etc.path(), off));
        else if (kind == "unknown")
            QVERIFY(writePolicy(etc.path(), R"({"updateCheck": false, "a": 1, "b": 2})"));
        else if (kind == "broken")
            QVERIFY(writePolicy(etc.path(), "{"));
        else if (kind == "wrongtype")
            QVERIFY(writePolicy(etc.path(), R"({"updateCheck": 0})"));
        else if (kind == "oversized")
            QVERIFY(makeOddFile(OddFile::Oversized, path, off, kMaxMachinePolicyBytes + 1));
        else if (kind == "fifo")
            QVERIFY(makeOddFile(OddFile::Fifo, path));
        else if (kind == "devzero")
            QVERIFY(makeOddFile(OddFile::LinkToDevZero, path));
        else if (kind == "folder")
            QVERIFY(makeOddFile(OddFile::Folder, path));

        // machinePolicy() reads this scratch folder here; the check below requires each warning to
        // name the policy path inside it.
        const MachineConfigFolder folder(etc.path());
        // Installed after the file is prepared, so only warnings from reading the policy are
        // counted.
        PolicyWarnings warnings;
        QTEST(machinePolicy().updateCheck, "updateCheck");
        // The second call gives the same value without a second warning, so a broken file yields
        // one warning in all, not two.
        QTEST(machinePolicy().updateCheck, "updateCheck"); // kept: read and said once
        QTEST(int(warnings.taken().size()), "warnings");
        for (const QString& line : warnings.taken())
            QVERIFY2(line.contains(path), qPrintable(line));
    }

    void appliesToTheSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("remoteControl");
        QTest::newRow("nothing fixed: the user's own") << QByteArray("{}") << "Chosen name" << true;
        QTest::newRow("remote control fixed off")
            << QByteArray(R"({"remoteControl": false})") << "Chosen name" << false;
        // The login name comes from USER, which this test sets to alice.
        QTest::newRow("login name") << QByteArray(R"({"userNameFromLogin": true})") << "alice" << true;
        QTest::newRow("login name turned off")
            << QByteArray(R"({"userNameFromLogin": false})") << "Chosen name" << true;
    }
    void appliesToTheSettings()
    {
        QFETCH(QByteArray, content);
        TemporaryHome home;
        qputenv("USER", "alice");
        UserSettings own;
        own.userName = "Chosen name";
        own.configRemoteControl = true;
        own.capturePath = "/shots";
        const UserSettings fixed = applyMachinePolicy(own, parseMachinePolicy(content).policy);
        QTEST(fixed.userName, "userName");
        QTEST(fixed.configRemoteControl, "remoteControl");
        // No policy key touches the capture path, so it must come through unchanged.
        QCOMPARE(fixed.capturePath, own.capturePath);
    }
};

// Runs with a QCoreApplication only; the message handler and files need no widgets.
QTEST_GUILESS_MAIN(TestMachinePolicy)
#include "tst_machinepolicy.moc"
