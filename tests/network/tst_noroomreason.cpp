// Why a complete code finds no room: decided from the network file's outcome, its search and
// the interfaces, first as plain facts, then through a finder reading real files.
#include "PaddingOnlyKey.h"
#include "network/KovAES.h"
#include "network/NoRoomReason.h"
#include "network/ServerFinder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kov::Network;

// The declarations let these types travel through QVariant as data-driven columns, for QFETCH and
// QTEST.
Q_DECLARE_METATYPE(Kov::Network::NoRoomReason)
Q_DECLARE_METATYPE(Kov::Network::NetworkConfigOutcome)
Q_DECLARE_METATYPE(Kov::Network::NetworkConfig)
Q_DECLARE_METATYPE(QList<Kov::Network::NetworkInterfaceState>)

namespace {

using Interfaces = QList<NetworkInterfaceState>;

// Each entry is a name and two flags; going by the rows that use them, the first flag marks the
// interface up and the second marks it as loopback.
const Interfaces kLoopbackOnly{{QStringLiteral("lo"), true, true}};
const Interfaces kEthernetUp{{QStringLiteral("lo"), true, true}, {QStringLiteral("eth0"), true, false}};
const Interfaces kEthernetDown{{QStringLiteral("lo"), true, true}, {QStringLiteral("eth0"), false, false}};

// Given to the finder as its network file key, so only content enciphered with exactly these 32
// bytes deciphers.
const QByteArray kKey("0123456789abcdef0123456789abcdef");

// Builds a config that searches by broadcast, by multicast, or at each listed host on port 18413;
// a default NetworkConfig searches nowhere.
NetworkConfig searching(bool broadcast, bool multicast, const QStringList& servers)
{
    NetworkConfig config;
    config.broadcast = broadcast;
    config.multicast = multicast;
    for (const QString& host : servers)
        config.servers.append({host, 18413});
    return config;
}

} // namespace

class NoRoomReasonTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<NetworkConfigOutcome>("outcome");
        QTest::addColumn<NetworkConfig>("config");
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<NoRoomReason>("reason");

        const NetworkConfig broadcast = searching(true, false, {});
        // The fallback: something is searched and a non-loopback interface is up, so no reason can
        // be named.
        QTest::newRow("searching with a connection up: nothing known")
            << NetworkConfigOutcome::Read << broadcast << kEthernetUp << NoRoomReason::Unknown;
        QTest::newRow("no file at all") << NetworkConfigOutcome::NoFile << NetworkConfig{} << kEthernetUp
                                        << NoRoomReason::NothingSearched;
        QTest::newRow("a file that turns every search off")
            << NetworkConfigOutcome::Read << NetworkConfig{} << kEthernetUp << NoRoomReason::NothingSearched;
        // udpUnicast set alone still counts as searching nowhere.
        QTest::newRow("udpUnicast alone searches nowhere") << NetworkConfigOutcome::Read << [] {
            NetworkConfig config;
            config.udpUnicast = true;
            return config;
        }() << kEthernetUp << NoRoomReason::NothingSearched;
        // The outcome is weighed before the config, so an unreadable file is reported even though
        // its empty config would say NothingSearched.
        QTest::newRow("unreadable file, before its empty search")
            << NetworkConfigOutcome::Unreadable << NetworkConfig{} << kEthernetUp
            << NoRoomReason::ConfigurationUnreadable;
        // With loopback alone up, NotDeciphered still wins, so the outcome is checked before the
        // interfaces.
        QTest::newRow("not deciphered, before the interfaces")
            << NetworkConfigOutcome::NotDeciphered << NetworkConfig{} << kLoopbackOnly
            << NoRoomReason::ConfigurationNotDeciphered;
        QTest::newRow("broadcast, only loopback up")
            << NetworkConfigOutcome::Read << broadcast << kLoopbackOnly << NoRoomReason::NoInterfaceUp;
        QTest::newRow("multicast, the ethernet interface down")
            << NetworkConfigOutcome::Read << searching(false, true, {}) << kEthernetDown
            << NoRoomReason::NoInterfaceUp;
        // An empty interface list counts as no interface up.
        QTest::newRow("no interface listed at all")
            << NetworkConfigOutcome::Read << broadcast << Interfaces{} << NoRoomReason::NoInterfaceUp;
        QTest::newRow("a server on the LAN, only loopback up")
            << NetworkConfigOutcome::Read << searching(false, false, {"192.168.4.20"}) << kLoopbackOnly
            << NoRoomReason::NoInterfaceUp;
        // A host name is not resolved; it is treated like an address off this machine, so loopback
        // alone does not reach it.
        QTest::newRow("a host name may be anywhere")
            << NetworkConfigOutcome::Read << searching(false, false, {"room-12.example"}) << kLoopbackOnly
            << NoRoomReason::NoInterfaceUp;
        QTest::newRow("servers on this machine need no interface but loopback")
            << NetworkConfigOutcome::Read << searching(false, false, {"127.0.0.1", "127.0.0.2"})
            << kLoopbackOnly << NoRoomReason::Unknown;
        QTest::newRow("a LAN server among loopback ones, ethernet up")
            << NetworkConfigOutcome::Read << searching(false, false, {"127.0.0.1", "10.0.0.7"}) << kEthernetUp
            << NoRoomReason::Unknown;
    }
    void decide()
    {
        QFETCH(NetworkConfigOutcome, outcome);
        QFETCH(NetworkConfig, config);
        QFETCH(Interfaces, interfaces);
        // The three columns form the input, and QTEST compares the decided reason with the row's
        // "reason".
        QTEST(noRoomReason({outcome, config, interfaces}), "reason");
    }

    // The same decisions from files on disk, through the finder and its interface seam.
    void finderExplains_data()
    {
        // An empty name writes no file, to test the finder with none present.
        QTest::addColumn<QString>("fileName"); // empty: no file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<NoRoomReason>("reason");

        const QByteArray broadcast = R"({"broadcast": true})";
        QTest::newRow("no file") << QString() << QByteArray() << kEthernetUp << NoRoomReason::NothingSearched;
        QTest::newRow("plain file, broadcast, connection up")
            << "network.json" << broadcast << kEthernetUp << NoRoomReason::Unknown;
        QTest::newRow("plain file, broadcast, no connection")
            << "network.json" << broadcast << kLoopbackOnly << NoRoomReason::NoInterfaceUp;
        QTest::newRow("plain file, empty object")
            << "network.json" << QByteArray("{}") << kEthernetUp << NoRoomReason::NothingSearched;
        // Text that is not JSON counts as unreadable, not as a file that searches nothing.
        QTest::newRow("plain file, not JSON") << "network.json" << QByteArray("broadcast = true")
                                              << kEthernetUp << NoRoomReason::ConfigurationUnreadable;
        // A file named "network" without the extension holds enciphered content; it is read by
        // deciphering it with the environment's key.
        QTest::newRow("enciphered with the key")
            << "network" << KovAES::encrypt(broadcast, kKey) << kEthernetUp << NoRoomReason::Unknown;
        QTest::newRow("enciphered with another key")
            << "network" << KovAES::encrypt(broadcast, QByteArray(32, 'x')) << kEthernetUp
            << NoRoomReason::ConfigurationNotDeciphered;
        // Even this content, enciphered by the helper against kKey, must count as not deciphered
        // instead of being read as a config.
        QTest::newRow("another key whose padding passes")
            << "network" << encipherSoThatPaddingPassesWith(broadcast, kKey) << kEthernetUp
            << NoRoomReason::ConfigurationNotDeciphered;
    }
    void finderExplains()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(Interfaces, interfaces);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        if (!fileName.isEmpty()) {
            QFile file(root.filePath(fileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A short write would leave a truncated file and test the wrong case.
            QCOMPARE(file.write(content), content.size());
        }
        ServerFinderEnvironment environment;
        // Only the temporary folder can hold the file; the other two locations name a path in it
        // that is never created.
        environment.locations = {root.path(), {root.filePath("none")}, root.filePath("none")};
        environment.networkFileKey = kKey;
        // The lambda copies the row's list, so the outcome does not depend on the interfaces of
        // the machine running the test.
        environment.listInterfaces = [interfaces] { return interfaces; };
        // noRoomReason is asked without calling init().
        const ServerFinder finder(environment);
        QTEST(finder.noRoomReason(), "reason");
    }

    // A candidate that cannot be read as a file (here a folder) hides the later ones and says so.
    void unreadableCandidate()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A folder named network.json comes first among the locations, so it is found before the
        // valid file under "machine".
        QVERIFY(QDir(root.path()).mkdir("network.json"));
        QDir(root.path()).mkpath("machine");
        QFile later(root.filePath("machine/network.json"));
        QVERIFY(later.open(QIODevice::WriteOnly));
        later.write(R"({"broadcast": true})");
        later.close();
        ServerFinderEnvironment environment;
        environment.locations = {root.path(), {root.filePath("none")}, root.filePath("machine")};
        environment.listInterfaces = [] { return kEthernetUp; };
        // The expected warning must be registered before it is emitted, so it comes before the
        // finder is built and queried.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("network configuration file .*network.json"));
        const ServerFinder finder(environment);
        QCOMPARE(finder.noRoomReason(), NoRoomReason::ConfigurationUnreadable);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(NoRoomReasonTest)
#include "tst_noroomreason.moc"
