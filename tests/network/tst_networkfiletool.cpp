/*
 * Runs the network file tool as a separate process and checks it against the client's reading
 * code. A file the tool enciphers must load through loadConfigFileData and parse with the same
 * key, and it must decipher back to the exact input. A short key, bad input, an unknown command or
 * deciphered text that is not a JSON object must end with a non-zero exit and no output file.
 */
#include "PaddingOnlyKey.h"
#include "network/KovAES.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kov::Network;

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Succeeds only if every byte was written, so a short write fails the caller's check.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int runTool(const QStringList& arguments, QByteArray* errorText = nullptr)
{
    QProcess tool;
    // The tool's path comes from a build-time definition.
    tool.start(PLIVORA_NETWORK_FILE_TOOL, arguments);
    // A tool that did not start or runs past ten seconds gives -1.
    if (!tool.waitForFinished(10000))
        return -1;
    if (errorText)
        *errorText = tool.readAllStandardError();
    // A crash also gives -1, so a crashed tool can never meet a check that wants a positive or
    // exact status.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

const QByteArray kNetworkJson(R"({"udpUnicast": true, "servers": ["127.0.0.2"]})");

} // namespace

// plivora-network-file-tool writes the enciphered file that the client reads with the same key.
class NetworkFileToolTest : public QObject
{
    Q_OBJECT

private slots:
    void enciphersForTheClient();
    void refusesBadInput_data();
    void refusesBadInput();
    void refusesDecipheredTextThatIsNotAnObject_data();
    void refusesDecipheredTextThatIsNotAnObject();
};

void NetworkFileToolTest::enciphersForTheClient()
{
    QTemporaryDir folder;
    const QString keyFile = folder.filePath("key");
    // The key file ends in a newline, but the client below gets the key without it, so this only
    // passes if the tool leaves that newline out of the key.
    QVERIFY(writeFile(keyFile, "deploy-key-0123456789-abcdefghij\n"));
    QVERIFY(writeFile(folder.filePath("network.json.in"), kNetworkJson));
    QCOMPARE(runTool({"encrypt", folder.filePath("network.json.in"), folder.filePath("network"), "--key-file",
                      keyFile}),
             0);
    const QByteArray enciphered = readFile(folder.filePath("network"));
    // The enciphered file must be exactly 64 bytes, and the plain key name "servers" must not
    // appear in it.
    QCOMPARE(enciphered.size(), 64);
    QVERIFY(!enciphered.contains("servers"));

    // The folder is the application folder, so the tool's output "network" is the enciphered
    // candidate the client finds.
    const NetworkConfigLocations locations{folder.path(), {folder.filePath("none")}, folder.filePath("none")};
    const NetworkConfig config =
        parseNetworkConfig(loadConfigFileData(locations, QByteArray("deploy-key-0123456789-abcdefghij")));
    QVERIFY(config.udpUnicast);
    QCOMPARE(config.servers.size(), 1);

    QCOMPARE(
        runTool({"decrypt", folder.filePath("network"), folder.filePath("back.json"), "--key-file", keyFile}),
        0);
    // Deciphering must give back the input byte for byte.
    QCOMPARE(readFile(folder.filePath("back.json")), kNetworkJson);
}

void NetworkFileToolTest::refusesBadInput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("key");
    const QByteArray key("deploy-key-0123456789-abcdefghij");
    QTest::newRow("key too short") << "encrypt" << kNetworkJson << QByteArray("short");
    QTest::newRow("plain file not JSON") << "encrypt" << QByteArray("servers=127.0.0.2") << key;
    QTest::newRow("decrypt a plain file") << "decrypt" << kNetworkJson << key;
    QTest::newRow("unknown command") << "sign" << kNetworkJson << key;
}

void NetworkFileToolTest::refusesBadInput()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, key);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("key"), key));
    QVERIFY(writeFile(folder.filePath("in"), input));
    const int status = runTool(
        {command, folder.filePath("in"), folder.filePath("out"), "--key-file", folder.filePath("key")});
    // A positive status needs a normal exit with an error code; -1 from a timeout or crash does
    // not count.
    QVERIFY(status > 0);
    // A refused run must not leave even a partial output file.
    QVERIFY(!QFile::exists(folder.filePath("out")));
}

// Deciphering succeeds (the padding is right) but what comes out is not the JSON object a
// network file holds: nothing is written and the message says why.
void NetworkFileToolTest::refusesDecipheredTextThatIsNotAnObject_data()
{
    QTest::addColumn<QByteArray>("enciphered");
    const QByteArray key("deploy-key-0123456789-abcdefghij");
    // This row deciphers with no padding error into junk, so only the tool's content check can
    // refuse it.
    QTest::newRow("wrong key, padding passes") << encipherSoThatPaddingPassesWith(kNetworkJson, key);
    QTest::newRow("text that is not JSON") << KovAES::encrypt("servers=127.0.0.2", key);
    QTest::newRow("JSON array") << KovAES::encrypt(R"(["127.0.0.2"])", key);
}

void NetworkFileToolTest::refusesDecipheredTextThatIsNotAnObject()
{
    QFETCH(QByteArray, enciphered);
    QVERIFY(!enciphered.isEmpty());
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("key"), "deploy-key-0123456789-abcdefghij"));
    QVERIFY(writeFile(folder.filePath("network"), enciphered));
    QByteArray errorText;
    const int status = runTool({"decrypt", folder.filePath("network"), folder.filePath("out.json"),
                                "--key-file", folder.filePath("key")},
                               &errorText);
    // The exit code must be exactly 1, and the tool's error output is printed if the message check
    // fails.
    QCOMPARE(status, 1);
    QVERIFY2(errorText.contains("not a JSON object"), errorText.constData());
    QVERIFY(!QFile::exists(folder.filePath("out.json")));
}

QTEST_GUILESS_MAIN(NetworkFileToolTest)
#include "tst_networkfiletool.moc"
