/*
 * Runs the real UDP discovery transport against plain QUdpSocket peers inside the test's network
 * namespace. Broadcasts must reach a listener bound to the subnet's broadcast address, and sends
 * to the group address must reach a socket that joined that group on veth0. Replies must be read
 * with their sender and cut to the read size. A ServerFinder that reads a network.json with
 * broadcast on must list a room that answers. initTestCase skips every test unless the environment
 * variable marks the run as inside that namespace.
 */
#include "network/DiscoveryDatagram.h"
#include "network/ServerFinder.h"
#include "network/UdpDiscoveryTransport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

using namespace Kov::Network;

namespace {

// Waits for one datagram on a socket; empty when none came within the time.
QByteArray receive(QUdpSocket& socket, QHostAddress* sender = nullptr, quint16* senderPort = nullptr)
{
    // Pending datagrams are checked first, because a datagram that is already queued raises no new
    // readyRead and waitForReadyRead would then wait the full 3 s.
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(3000))
        return {};
    // A 2000-byte buffer: a longer datagram is cut to its first 2000 bytes, and a read error (a
    // negative size) gives an empty result.
    QByteArray datagram(2000, '\0');
    const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), sender, senderPort);
    return size < 0 ? QByteArray() : datagram.left(static_cast<int>(size));
}

} // namespace

// The real UDP transport, run by run-in-network-namespace.sh inside a network namespace of its
// own (veth0 10.66.0.1/24): its broadcast and multicast never leave that namespace.
class UdpDiscoveryTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void broadcastsOnEveryIPv4Interface();
    void sendsToTheMulticastGroup();
    void readsRepliesWithTheirSender();
    void finderFindsRoomByBroadcast();
};

void UdpDiscoveryTransportTest::initTestCase()
{
    // A skip in initTestCase skips every test in the class.
    if (qgetenv("PLIVORA_TEST_NETWORK_NAMESPACE") != "1")
        QSKIP("broadcast and multicast are only sent inside the test's own network namespace");
}

void UdpDiscoveryTransportTest::broadcastsOnEveryIPv4Interface()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress("10.66.0.255"), kDiscoveryPort));
    UdpDiscoveryTransport transport;
    const QByteArray request = discoveryRequest("AB12C");
    transport.sendBroadcast(request, kDiscoveryPort);
    QCOMPARE(receive(listener), request);
}

void UdpDiscoveryTransportTest::sendsToTheMulticastGroup()
{
    QUdpSocket listener;
    // ShareAddress lets this bind share the discovery port with other sockets, and joining on
    // veth0 makes the group's traffic on that interface arrive here.
    QVERIFY(listener.bind(QHostAddress(QHostAddress::AnyIPv4), kDiscoveryPort, QUdpSocket::ShareAddress));
    QVERIFY(listener.joinMulticastGroup(QHostAddress("239.42.33.63"),
                                        QNetworkInterface::interfaceFromName("veth0")));
    UdpDiscoveryTransport transport;
    const QByteArray request = discoveryRequest("AB12C");
    transport.sendTo(request, QHostAddress("239.42.33.63"), kDiscoveryPort);
    QCOMPARE(receive(listener), request);
}

void UdpDiscoveryTransportTest::readsRepliesWithTheirSender()
{
    QUdpSocket room;
    QVERIFY(room.bind(QHostAddress("10.66.0.1"), kDiscoveryPort));
    UdpDiscoveryTransport transport;
    QByteArray datagram;
    QHostAddress sender;
    // With nothing sent yet, readDatagram returns false at once instead of blocking, which is what
    // the polling loop below relies on.
    QVERIFY(!transport.readDatagram(&datagram, &sender, kDiscoveryReadBytes));

    transport.sendTo(discoveryRequest("AB12C"), QHostAddress("10.66.0.1"), kDiscoveryPort);
    QHostAddress client;
    quint16 clientPort = 0;
    // The room learns the transport's address and port from the request and answers there, as a
    // discovery server would.
    QVERIFY(!receive(room, &client, &clientPort).isEmpty());
    room.writeDatagram(QByteArray(1200, 'r'), client, clientPort);

    QElapsedTimer waited;
    waited.start();
    // readDatagram does not block, so it is polled every 5 ms for up to 3 s.
    while (!transport.readDatagram(&datagram, &sender, kDiscoveryReadBytes) && waited.elapsed() < 3000)
        QThread::msleep(5);
    // The peer sent 1200 bytes but exactly kDiscoveryReadBytes of them are expected, so the
    // transport reads no more than the size it is given.
    QCOMPARE(datagram, QByteArray(kDiscoveryReadBytes, 'r'));
    QCOMPARE(sender, QHostAddress("10.66.0.1"));
}

// A room that only hears broadcasts answers from 10.66.0.1; the finder lists it.
void UdpDiscoveryTransportTest::finderFindsRoomByBroadcast()
{
    QUdpSocket broadcasts;
    QVERIFY(broadcasts.bind(QHostAddress("10.66.0.255"), kDiscoveryPort));
    QUdpSocket room;
    QVERIFY(room.bind(QHostAddress("10.66.0.1"), 0));
    // A zero-filled reply of the full discovery size, with a few fields written at fixed offsets;
    // the checks at the end compare the name, port and counts that the finder parses out of it.
    QByteArray reply(kDiscoveryReplyBytes, '\0');
    reply.replace(0, 1, "5");
    reply.replace(16, 14, "Broadcast room");
    reply.replace(271, 5, "AB12C");
    reply.replace(276, 12, QByteArray::fromHex("ed4702000100000008000000"));
    // Only an exact request for the code "AB12C" gets an answer; the handler runs while
    // QTRY_COMPARE spins the event loop.
    connect(&broadcasts, &QUdpSocket::readyRead, this, [&] {
        QHostAddress client;
        quint16 clientPort = 0;
        while (broadcasts.hasPendingDatagrams()) {
            QByteArray request(100, '\0');
            const qint64 size = broadcasts.readDatagram(request.data(), request.size(), &client, &clientPort);
            if (request.left(static_cast<int>(size)) == discoveryRequest("AB12C"))
                room.writeDatagram(reply, client, clientPort);
        }
    });

    QTemporaryDir folder;
    QFile file(folder.path() + "/network.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"broadcast": true})");
    file.close();
    ServerFinderEnvironment environment;
    // Only the temporary folder holds a network.json; the other locations point at a path that
    // does not exist.
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    ServerFinder finder(environment);
    finder.init();
    finder.setCodeToFind("AB12C");
    QTRY_COMPARE_WITH_TIMEOUT(finder.getServerItems().size(), 1, 3000);
    const ServerItem item = finder.getServerItems().constFirst();
    // The item's address comes from the reply's sender, not from the reply's bytes.
    QCOMPARE(item.ipAddress, QString("10.66.0.1"));
    QCOMPARE(item.name, QString("Broadcast room"));
    QCOMPARE(item.port, quint16(18413));
    QCOMPARE(item.usersCount, 1);
    QCOMPARE(item.maxUsersCount, 8);
}

QTEST_GUILESS_MAIN(UdpDiscoveryTransportTest)
#include "tst_udpdiscoverytransport.moc"
