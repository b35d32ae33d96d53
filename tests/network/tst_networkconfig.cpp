/*
 * Checks how the network configuration is found, read and turned into servers. parseNetworkConfig
 * gets raw bytes and its fields are compared, while isIPv4 and MachineFolders::xdgDataDirs are
 * checked on plain strings. loadConfigFileData runs over temporary folders laid out as
 * NetworkConfigLocations. Around NetworkConfigLocations::standard() the environment and working
 * folder are changed, then put back before any comparison. The last two tests build a ServerFinder
 * whose clock and host lookup come from FinderFakes, so entries are sorted into direct servers and
 * name lookups with no real resolver involved.
 */
#include "FinderFakes.h"
#include "PaddingOnlyKey.h"
#include "network/KovAES.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"
#include "network/ServerFinder.h"
#include "platform/MachineFolders.h"
#include "support/MachineConfigFolder.h"
#include "support/OddFiles.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kov::Network;

Q_DECLARE_METATYPE(QList<ServerEntry>)

namespace {

// This key enciphers the test files and reads them back; the other-key and padding-only variants
// are judged against it.
const QByteArray kTestKey("test-key-0123456789-abcdefghijkl");

// Turns entries into "host|port" strings so a whole list compares in one step and a mismatch
// prints readably.
QStringList entryTexts(const QList<ServerEntry>& entries)
{
    QStringList texts;
    for (const ServerEntry& entry : entries)
        texts.append(QStringLiteral("%1|%2").arg(entry.host).arg(entry.port));
    return texts;
}

// Uses the same "address|port" form for the finder's servers; lastProbe is checked separately by
// the callers.
QStringList unicastTexts(const QList<UnicastServer>& servers)
{
    QStringList texts;
    for (const UnicastServer& server : servers)
        texts.append(QStringLiteral("%1|%2").arg(server.ipAddress).arg(server.port));
    return texts;
}

} // namespace

// Configuration files are only parsed here: no finder is started, whatever addresses they name.
class NetworkConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesSettings_data();
    void parsesSettings();
    void parsesServerEntries_data();
    void parsesServerEntries();
    void recognisesIPv4_data();
    void recognisesIPv4();
    void picksTheFirstExistingFile_data();
    void picksTheFirstExistingFile();
    void standardLocationsFollowTheDataDirs();
    void dataDirsFollowTheRules_data();
    void dataDirsFollowTheRules();
    void machineFoldersInOrder_data();
    void machineFoldersInOrder();
    void finderSortsServerEntries_data();
    void finderSortsServerEntries();
    void resolvedNamesBecomeServers_data();
    void resolvedNamesBecomeServers();
};

void NetworkConfigTest::parsesSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<bool>("multicast");
    QTest::addColumn<QString>("multicastAddress");
    QTest::addColumn<int>("tcpPort");
    QTest::addColumn<bool>("udpUnicast");
    const QString group("239.42.33.63");
    // Content that is not a JSON object leaves every field at its default: both flags off, the
    // default group, port 18413 and no unicast.
    QTest::newRow("empty content") << QByteArray() << false << false << group << 18413 << false;
    QTest::newRow("not JSON") << QByteArray("broadcast=true") << false << false << group << 18413 << false;
    QTest::newRow("JSON array") << QByteArray("[true]") << false << false << group << 18413 << false;
    QTest::newRow("empty object") << QByteArray("{}") << false << false << group << 18413 << false;
    QTest::newRow("every key")
        << QByteArray(R"({"broadcast": true, "multicast": true, "multicastAddress": "239.1.2.3",
                         "tcpPort": 9000, "udpUnicast": true, "other": 1})")
        << true << true << QString("239.1.2.3") << 9000 << true;
    // A key that is present but has the wrong JSON type, or is null, does not keep its default:
    // the address comes back empty and the port 0, so only missing keys get defaults.
    QTest::newRow("wrong types") << QByteArray(R"({"broadcast": "yes", "multicast": 1, "multicastAddress": 5,
                         "tcpPort": "18413", "udpUnicast": "true"})")
                                 << false << false << QString() << 0 << false;
    QTest::newRow("null values") << QByteArray(
                                        R"({"broadcast": null, "tcpPort": null, "multicastAddress": null})")
                                 << false << false << QString() << 0 << false;
}

void NetworkConfigTest::parsesSettings()
{
    QFETCH(QByteArray, content);
    const NetworkConfig config = parseNetworkConfig(content);
    QTEST(config.broadcast, "broadcast");
    QTEST(config.multicast, "multicast");
    QTEST(config.multicastAddress, "multicastAddress");
    QTEST(config.tcpPort, "tcpPort");
    QTEST(config.udpUnicast, "udpUnicast");
}

void NetworkConfigTest::parsesServerEntries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("entries");
    // An entry without a port takes tcpPort when that is given, and otherwise 18413.
    QTest::newRow("default port") << QByteArray(R"({"servers": ["10.0.0.7"]})")
                                  << QStringList{"10.0.0.7|18413"};
    QTest::newRow("tcpPort applies to entries without port")
        << QByteArray(R"({"servers": ["10.0.0.7"], "tcpPort": 9000})") << QStringList{"10.0.0.7|9000"};
    QTest::newRow("explicit port") << QByteArray(R"({"servers": ["10.0.0.7:9100"], "tcpPort": 9000})")
                                   << QStringList{"10.0.0.7|9100"};
    // A port that does not parse as a number, like an empty one, becomes 0, and the entry is still
    // kept.
    QTest::newRow("port not a number")
        << QByteArray(R"({"servers": ["10.0.0.7:abc"]})") << QStringList{"10.0.0.7|0"};
    QTest::newRow("empty port") << QByteArray(R"({"servers": ["room.example:"]})")
                                << QStringList{"room.example|0"};
    // Only the text between the first and second colon is read as the port; whatever follows is
    // dropped.
    QTest::newRow("several colons") << QByteArray(R"({"servers": ["room.example:9100:7"]})")
                                    << QStringList{"room.example|9100"};
    QTest::newRow("order kept") << QByteArray(R"({"servers": ["b.example", "10.0.0.7:1", "a.example:2"]})")
                                << QStringList{"b.example|18413", "10.0.0.7|1", "a.example|2"};
    // A string tcpPort reads as 0, so entries without their own port get 0 too.
    QTest::newRow("tcpPort as a string")
        << QByteArray(R"({"servers": ["10.0.0.7"], "tcpPort": "18413"})") << QStringList{"10.0.0.7|0"};
    // A servers value that is not an array yields no entries at all.
    QTest::newRow("servers not an array") << QByteArray(R"({"servers": "10.0.0.7"})") << QStringList();
}

void NetworkConfigTest::parsesServerEntries()
{
    QFETCH(QByteArray, content);
    QTEST(entryTexts(parseNetworkConfig(content).servers), "entries");
}

void NetworkConfigTest::recognisesIPv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ipv4");
    // Only four dot-separated decimal parts, each from 0 to 255, are accepted. A missing, extra,
    // empty, negative or too large part is rejected, and so is any name.
    QTest::newRow("private address") << "10.0.0.7" << true;
    QTest::newRow("loopback") << "127.0.0.2" << true;
    QTest::newRow("all zeros") << "0.0.0.0" << true;
    QTest::newRow("all 255") << "255.255.255.255" << true;
    QTest::newRow("part above 255") << "10.0.0.256" << false;
    QTest::newRow("three parts") << "10.0.0" << false;
    QTest::newRow("five parts") << "10.0.0.7.1" << false;
    QTest::newRow("negative part") << "10.0.0.-1" << false;
    QTest::newRow("empty part") << "10..0.7" << false;
    QTest::newRow("host name") << "room.example" << false;
    QTest::newRow("empty") << "" << false;
}

void NetworkConfigTest::recognisesIPv4()
{
    QFETCH(QString, text);
    QTEST(isIPv4(text), "ipv4");
}

// Files are named "<folder>/<name>" with folder "app", "machine" or "user"; a suffix changes the file:
// "!unreadable" makes it a folder, "!otherkey" enciphers with another key, "!paddingonly" with
// another key whose junk passes the padding check with the right one, "!truncated" cuts
// the enciphered file, "!fifo", "!devzero" and "!oversized" put the odd files of
// support/OddFiles.h there (the oversized one holds the plain content, padded). Each file holds {"tcpPort":
// n} with n its place in the search order.
void NetworkConfigTest::picksTheFirstExistingFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no file") << QStringList() << kTestKey << QByteArray();
    // Each expected tcpPort names the winning candidate's place in the search order; here 3 means
    // the plain application file was read.
    QTest::newRow("plain in the application folder")
        << QStringList{"app/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 3})");
    QTest::newRow("plain in the machine folder")
        << QStringList{"machine/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 4})");
    QTest::newRow("plain in the user's folder")
        << QStringList{"user/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 5})");
    QTest::newRow("machine folder before the user's")
        << QStringList{"machine/network.json", "user/network.json"} << kTestKey
        << QByteArray(R"({"tcpPort": 4})");
    // user/network is not a candidate, so its file gets tcpPort 0 and is never read; the plain
    // user file, fifth in order, wins.
    QTest::newRow("the user's folder holds no enciphered candidate")
        << QStringList{"user/network", "user/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 5})");
    QTest::newRow("application folder before machine folder")
        << QStringList{"app/network.json", "machine/network.json"} << kTestKey
        << QByteArray(R"({"tcpPort": 3})");
    // Files without the .json ending in the application and machine folders come before every
    // plain file. The rows fix the order as app/network, machine/network, app/network.json,
    // machine/network.json, user/network.json.
    QTest::newRow("enciphered wins over plain")
        << QStringList{"app/network", "app/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 1})");
    QTest::newRow("machine enciphered wins over application plain")
        << QStringList{"machine/network", "app/network.json"} << kTestKey << QByteArray(R"({"tcpPort": 2})");
    QTest::newRow("application enciphered first")
        << QStringList{"app/network", "machine/network"} << kTestKey << QByteArray(R"({"tcpPort": 1})");
    // The first candidate that exists decides. When it cannot be read or deciphered the result is
    // empty, and a later valid file is not tried; that is why these rows keep a readable file
    // behind the failing one.
    QTest::newRow("unreadable first file hides the others")
        << QStringList{"app/network.json!unreadable", "machine/network.json"} << kTestKey << QByteArray();
    QTest::newRow("enciphered with another key")
        << QStringList{"app/network!otherkey", "app/network.json"} << kTestKey << QByteArray();
    QTest::newRow("another key that passes the padding check")
        << QStringList{"app/network!paddingonly", "app/network.json"} << kTestKey << QByteArray();
    QTest::newRow("truncated enciphered file")
        << QStringList{"app/network!truncated", "app/network.json"} << kTestKey << QByteArray();
    // These rows require odd files to be refused without blocking on the FIFO, reading endlessly
    // from /dev/zero, or reading past the size bound.
    QTest::newRow("FIFO is not waited on and hides the others")
        << QStringList{"app/network.json!fifo", "machine/network.json"} << kTestKey << QByteArray();
    QTest::newRow("enciphered FIFO") << QStringList{"app/network!fifo", "app/network.json"} << kTestKey
                                     << QByteArray();
    QTest::newRow("link to /dev/zero is not read")
        << QStringList{"app/network.json!devzero", "machine/network.json"} << kTestKey << QByteArray();
    QTest::newRow("larger than the bound is not read")
        << QStringList{"app/network.json!oversized", "machine/network.json"} << kTestKey << QByteArray();
    QTest::newRow("no key set") << QStringList{"app/network", "app/network.json"} << QByteArray()
                                << QByteArray();
}

void NetworkConfigTest::picksTheFirstExistingFile()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, key);
    // Each row gets a fresh root, removed when the QTemporaryDir leaves scope.
    QTemporaryDir root;
    const QString machineDir = root.path() + "/machine/Plivora Client";
    const NetworkConfigLocations locations{
        root.path() + "/app", {machineDir}, root.path() + "/user/Plivora Client"};
    QDir().mkpath(locations.applicationDir);
    QDir().mkpath(machineDir);
    QDir().mkpath(locations.userDataDir);
    // The order comes from the code under test. Each file's tcpPort is its 1-based place in that
    // order, and it is 0 for a path that is not a candidate, since indexOf gives -1.
    const QStringList order = networkConfigCandidates(locations);
    for (const QString& file : files) {
        // The text before "!" is the file's place, and the text after it, possibly empty, is the
        // variant.
        const QString name = file.section('!', 0, 0);
        const QString variant = file.section('!', 1);
        const QString folder = name.startsWith("app/")    ? locations.applicationDir
                               : name.startsWith("user/") ? locations.userDataDir
                                                          : machineDir;
        const QString path = folder + "/" + name.section('/', 1);
        const QByteArray plain =
            QByteArray(R"({"tcpPort": )") + QByteArray::number(order.indexOf(path) + 1) + "}";
        // A folder at the file's path exists but cannot be read as a file.
        if (variant == "unreadable") {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        if (variant == "fifo" || variant == "devzero" || variant == "oversized") {
            const OddFile kind = variant == "fifo"      ? OddFile::Fifo
                                 : variant == "devzero" ? OddFile::LinkToDevZero
                                                        : OddFile::Oversized;
            // The size passed is one byte over kMaxNetworkConfigFileBytes, so the oversized
            // variant lands just past the bound.
            QVERIFY(makeOddFile(kind, path, plain, kMaxNetworkConfigFileBytes + 1));
            continue;
        }
        QByteArray content = plain;
        if (variant == "paddingonly")
            content = encipherSoThatPaddingPassesWith(plain, kTestKey);
        else if (!path.endsWith(".json"))
            content = KovAES::encrypt(plain, variant == "otherkey" ? QByteArray(32, 'x') : kTestKey);
        // Stops the row if a cipher helper returned nothing, which would otherwise write an empty
        // file and test a different case.
        QVERIFY(!content.isEmpty());
        // Cutting five bytes off the enciphered file leaves it incomplete.
        if (variant == "truncated")
            content.chop(5);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // The loaded bytes must equal the chosen file's plain content, or be empty when the first
    // existing candidate is unusable or none exists.
    QTEST(loadConfigFileData(locations, key), "content");
}

void NetworkConfigTest::standardLocationsFollowTheDataDirs()
{
    // Both variables are put back right after standard() runs, before any comparison can end the
    // test early and leave them changed.
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    // Doubled slashes, "./" and trailing slashes in these values must all be gone from the folders
    // returned.
    qputenv("XDG_DATA_DIRS", "/opt/first//share/./:/opt/second/share");
    qputenv("XDG_DATA_HOME", "/home/someone/.local//share");
    const NetworkConfigLocations locations = NetworkConfigLocations::standard();
    qputenv("XDG_DATA_DIRS", saved);
    qputenv("XDG_DATA_HOME", savedHome);
    QCOMPARE(locations.applicationDir, QCoreApplication::applicationDirPath());
    // The machine folders are the fixed /etc folder first, then each data folder with the client's
    // folder name appended, in the variable's order.
    QCOMPARE(locations.machineDirs, QStringList({"/etc/plivora-client", "/opt/first/share/Plivora Client",
                                                 "/opt/second/share/Plivora Client"}));
    QCOMPARE(locations.userDataDir, QString("/home/someone/.local/share/Plivora Client"));
}

void NetworkConfigTest::dataDirsFollowTheRules_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("folders");
    const QStringList defaults{"/usr/local/share", "/usr/share"};
    // An empty value falls back to the XDG default of /usr/local/share, then /usr/share.
    QTest::newRow("empty: the default") << "" << defaults;
    QTest::newRow("every folder in order")
        << "/opt/a:/opt/b:/usr/share" << QStringList{"/opt/a", "/opt/b", "/usr/share"};
    QTest::newRow("empty entries skipped") << "::/opt/a::/opt/b:" << QStringList{"/opt/a", "/opt/b"};
    // Only absolute entries are kept; "./b" and "~/c" are dropped along with the plain relative
    // names.
    QTest::newRow("relative entries ignored") << "share:/opt/a:./b:~/c" << QStringList{"/opt/a"};
    QTest::newRow("only relative entries: no folder") << "share:local/share" << QStringList();
    // Entries are normalised before repeats are dropped. "/opt//a/./" and "/opt/b/../a" both
    // become /opt/a, which keeps only its first place, and "/" stays as it is.
    QTest::newRow("normalised, repeats once")
        << "/opt//a/./:/opt/a:/opt/b/../a:/" << QStringList{"/opt/a", "/"};
}

void NetworkConfigTest::dataDirsFollowTheRules()
{
    QFETCH(QString, value);
    QTEST(MachineFolders::xdgDataDirs(value), "folders");
}

// Folders under a temporary root: "etc" is the machine's configuration folder, the others are
// folders of XDG_DATA_DIRS ("@" in the value is the root) whose files sit in "Plivora Client";
// "home" is XDG_DATA_HOME, the user's folder. The file of each folder holds its own port.
void NetworkConfigTest::machineFoldersInOrder_data()
{
    QTest::addColumn<bool>("dataDirsSet");
    QTest::addColumn<QString>("dataDirs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("winner"); // empty: no content
    const QString two = "@/first:@/second";
    QTest::newRow("only in the second data folder")
        << true << two << QStringList{"second/network.json"} << "second";
    QTest::newRow("first data folder before the second")
        << true << two << QStringList{"second/network.json", "first/network.json"} << "first";
    QTest::newRow("/etc before every data folder")
        << true << two << QStringList{"first/network.json", "etc/network.json"} << "etc";
    // Every enciphered candidate of the machine folders comes before any plain one, so an
    // enciphered file in the last data folder beats a plain one in /etc.
    QTest::newRow("enciphered in a data folder before plain in /etc")
        << true << two << QStringList{"etc/network.json", "second/network"} << "second";
    QTest::newRow("enciphered in /etc first")
        << true << two << QStringList{"first/network", "etc/network"} << "etc";
    // The user's folder is searched only after every machine folder.
    QTest::newRow("data folders before the user's")
        << true << two << QStringList{"home/network.json", "second/network.json"} << "second";
    QTest::newRow("empty entries skipped")
        << true << "::@/second:" << QStringList{"second/network.json"} << "second";
    // Run from the root, a relative entry would find the file.
    QTest::newRow("relative entry ignored") << true << "second" << QStringList{"second/network.json"} << "";
    // Whether unset or empty, the variable gives the default data folders, and /etc is searched
    // either way.
    QTest::newRow("variable unset: /etc still read")
        << false << "" << QStringList{"etc/network.json"} << "etc";
    QTest::newRow("variable empty: /etc still read")
        << true << "" << QStringList{"etc/network.json"} << "etc";
    QTest::newRow("no machine-wide file: the user's")
        << true << two << QStringList{"home/network.json"} << "home";
}

void NetworkConfigTest::machineFoldersInOrder()
{
    QFETCH(bool, dataDirsSet);
    QFETCH(QString, dataDirs);
    QFETCH(QStringList, files);
    QFETCH(QString, winner);
    const QStringList folderNames{"etc", "first", "second", "home"};
    QTemporaryDir root;
    // While this object is in scope, standard() lists root/etc as the machine's configuration
    // folder, as the unset-case check below confirms.
    const MachineConfigFolder etc(root.path() + "/etc");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    // Whether the variable was set is kept apart from its value, so an unset variable is unset
    // again rather than left empty.
    const bool dirsWereSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QString savedCurrent = QDir::currentPath();
    if (dataDirsSet)
        qputenv("XDG_DATA_DIRS", QString(dataDirs).replace("@", root.path()).toUtf8());
    else
        qunsetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", (root.path() + "/home").toUtf8());
    // standard() runs from the root, so a relative entry such as "second" would name a real folder
    // there if it were kept.
    QVERIFY(QDir::setCurrent(root.path()));
    const NetworkConfigLocations locations = NetworkConfigLocations::standard();
    QVERIFY(QDir::setCurrent(savedCurrent));
    if (dirsWereSet)
        qputenv("XDG_DATA_DIRS", savedDirs);
    else
        qunsetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", savedHome);
    // With the variable unset, the list is root/etc, then the XDG default folders, each with the
    // client's folder name.
    if (!dataDirsSet)
        QCOMPARE(locations.machineDirs, QStringList({root.path() + "/etc", "/usr/local/share/Plivora Client",
                                                     "/usr/share/Plivora Client"}));

    for (const QString& file : files) {
        const QString folder = file.section('/', 0, 0);
        const QString path =
            root.path() + "/" + folder + (folder == "etc" ? "/" : "/Plivora Client/") + file.section('/', 1);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // tcpPort is the folder's 1-based place in folderNames, so the expected content below
        // names the folder that should win.
        const QByteArray plain =
            QByteArray(R"({"tcpPort": )") + QByteArray::number(folderNames.indexOf(folder) + 1) + "}";
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(path.endsWith(".json") ? plain : KovAES::encrypt(plain, kTestKey));
    }
    // Loading also runs from the root, so a relative candidate path, if one were produced, would
    // resolve to a planted file.
    QDir::setCurrent(root.path());
    const QByteArray content = loadConfigFileData(locations, kTestKey);
    QVERIFY(QDir::setCurrent(savedCurrent));
    const QByteArray expected =
        winner.isEmpty()
            ? QByteArray()
            : QByteArray(R"({"tcpPort": )") + QByteArray::number(folderNames.indexOf(winner) + 1) + "}";
    QCOMPARE(content, expected);
}

void NetworkConfigTest::finderSortsServerEntries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("unicast");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QStringList>("hostPorts");
    QTest::newRow("IPv4 entries are servers at once")
        << QByteArray(R"({"tcpPort": 9000, "servers": ["10.0.0.7", "10.0.0.7:9100", "10.0.0.7:abc"]})")
        << QStringList{"10.0.0.7|9000", "10.0.0.7|9100", "10.0.0.7|0"} << QStringList() << QStringList();
    QTest::newRow("almost IPv4 texts are host names")
        << QByteArray(R"({"servers": ["10.0.0.256", "10.0.0:9100"]})") << QStringList()
        << QStringList{"10.0.0.256", "10.0.0"} << QStringList{"10.0.0|9100", "10.0.0.256|18413"};
    QTest::newRow("same host twice keeps the later port")
        << QByteArray(R"({"servers": ["room.example:9100", "room.example:9200"]})") << QStringList()
        << QStringList{"room.example", "room.example"} << QStringList{"room.example|9200"};
    QTest::newRow("no file content") << QByteArray() << QStringList() << QStringList() << QStringList();
}

void NetworkConfigTest::finderSortsServerEntries()
{
    QFETCH(QByteArray, content);
    QTemporaryDir root;
    QFile file(root.path() + "/network.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    RecordedLookups lookups;
    auto clock = std::make_shared<FixedClock>();
    ServerFinderEnvironment environment;
    // Only the application folder exists, so the network.json written above is the only candidate
    // found.
    environment.locations = {root.path(), {root.path() + "/none"}, root.path() + "/none"};
    clock->install(environment);
    // Host lookups go to the recorder, so the names asked for can be compared with the expected
    // list.
    environment.lookupHost = lookups.lookup();
    ServerFinder finder(environment);

    const QList<UnicastServer> servers = finder.getUnicastServers();
    QTEST(unicastTexts(servers), "unicast");
    for (const UnicastServer& server : servers)
        QCOMPARE(server.lastProbe, clock->time.addDays(-1));
    QTEST(lookups.names, "lookups");
    QStringList hostPorts;
    const QMap<QString, int> ports = finder.getHostPorts();
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        hostPorts.append(QStringLiteral("%1|%2").arg(it.key()).arg(it.value()));
    QTEST(hostPorts, "hostPorts");
}

void NetworkConfigTest::resolvedNamesBecomeServers_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("unicast");
    QTest::newRow("first address with the configured port")
        << "room.example" << QStringList{"10.0.0.9", "10.0.0.10"} << false << QStringList{"10.0.0.9|9200"};
    // A name not in the configuration gets port 0.
    QTest::newRow("name not configured gets port 0")
        << "other.example" << QStringList{"10.0.0.9"} << false << QStringList{"10.0.0.9|0"};
    QTest::newRow("failed lookup adds nothing") << "room.example" << QStringList() << true << QStringList();
    QTest::newRow("no address adds nothing") << "room.example" << QStringList() << false << QStringList();
}

void NetworkConfigTest::resolvedNamesBecomeServers()
{
    QFETCH(QString, hostName);
    QFETCH(QStringList, addresses);
    QFETCH(bool, fails);
    QTemporaryDir root;
    QFile file(root.path() + "/network.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same name twice leaves 9200 as its port in the finder, which is the port the first row
    // expects.
    file.write(R"({"servers": ["room.example:9100", "room.example:9200"]})");
    file.close();
    RecordedLookups lookups;
    auto clock = std::make_shared<FixedClock>();
    ServerFinderEnvironment environment;
    environment.locations = {root.path(), {root.path() + "/none"}, root.path() + "/none"};
    clock->install(environment);
    environment.lookupHost = lookups.lookup();
    ServerFinder finder(environment);

    QHostInfo info;
    // The lookup result is built by hand and passed straight to the finder, just as a finished
    // lookup would be.
    info.setHostName(hostName);
    QList<QHostAddress> hostAddresses;
    for (const QString& address : addresses)
        hostAddresses.append(QHostAddress(address));
    info.setAddresses(hostAddresses);
    if (fails) {
        info.setError(QHostInfo::HostNotFound);
        info.setErrorString("Host not found");
        // The failing row requires this exact debug line, and the test fails if it is not printed.
        QTest::ignoreMessage(QtDebugMsg, "ERROR IN DNS RESOLUTION : Host not found");
    }
    finder.resolveIpFromNetworkName(info);
    const QList<UnicastServer> servers = finder.getUnicastServers();
    QTEST(unicastTexts(servers), "unicast");
    for (const UnicastServer& server : servers)
        QCOMPARE(server.lastProbe, clock->time.addDays(-1));
}

// A core application is created, which applicationDirPath in the standard-locations test relies
// on.
QTEST_GUILESS_MAIN(NetworkConfigTest)
#include "tst_networkconfig.moc"
