// The update exchanges' bytes: the request layout rooms expect, and the verdict mapping.
#include "network/FrameWriter.h"
#include "update/ExpectedUpdateRequest.h"
#include "update/UpdateProtocol.h"

#include <QtTest>

using namespace UpdateProtocol;

// ClientIdentity is a data column, so QTest::addColumn and QFETCH need it registered as a
// metatype.
Q_DECLARE_METATYPE(UpdateProtocol::ClientIdentity)

class UpdateProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives an action, an identity and the whole expected frame: four length bytes, then
    // the body. The first two rows build their body with expectedUpdateRequestBody, so they check
    // the prefix and the shared layout. The third row spells its body out to show empty versions
    // and escaped quotes.
    void writesTheRequest_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<ClientIdentity>("identity");
        QTest::addColumn<QByteArray>("expected");
        const ClientIdentity client{"PLIVORA_CLIENT", "9.9.9", "2.0", "Linux"};
        QTest::newRow("check") << QByteArray("check") << client
                               << QByteArray::fromHex("e7000000") + expectedUpdateRequestBody("check");
        QTest::newRow("get") << QByteArray("get") << client
                             << QByteArray::fromHex("e5000000") + expectedUpdateRequestBody("get");
        // Empty versions (a short version file) are sent as empty texts; quotes are escaped.
        QTest::newRow("empty and quoted")
            << QByteArray("check") << ClientIdentity{"A\"B", "", "", "Linux"}
            << QByteArray::fromHex("d5000000") + "{\n"
                                                 "   \"action\" : \"check\",\n"
                                                 "   \"applicationName\" : \"A\\\"B\",\n"
                                                 "   \"applicationVersion\" : \"\",\n"
                                                 "   \"connection_protocol\" : 1,\n"
                                                 "   \"connection_type\" : \"CLIENT_UPDATE\",\n"
                                                 "   \"platformName\" : \"Linux\",\n"
                                                 "   \"protocolVersion\" : \"\"\n"
                                                 "}\n";
    }
    void writesTheRequest()
    {
        QFETCH(QByteArray, action);
        QFETCH(ClientIdentity, identity);
        QFETCH(QByteArray, expected);
        // As the connection writes it: the length, then the body.
        const QByteArray frame = FrameWriter::framed(requestBody(action.constData(), identity));
        // The bodies are compared as text first, so a failure prints readable JSON. The hex
        // comparison after it also covers the length prefix.
        QCOMPARE(QString::fromUtf8(frame.mid(4)), QString::fromUtf8(expected.mid(4))); // readable on failure
        QCOMPARE(frame.toHex(), expected.toHex());
    }

    // Verdicts 1 and 2 cross over to responses 2 and 1. Verdicts 0, 3 and 4 keep their number.
    // Verdicts 5, 7 and 255 yield no response.
    void mapsVerdicts_data()
    {
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("response"); // -1: the previous response stays
        QTest::newRow("0 up to date") << 0 << 0;
        QTest::newRow("1 optional update") << 1 << 2;
        QTest::newRow("2 required update") << 2 << 1;
        QTest::newRow("3 client too recent") << 3 << 3;
        QTest::newRow("4 no update") << 4 << 4;
        QTest::newRow("5 unknown") << 5 << -1;
        QTest::newRow("7 unknown") << 7 << -1;
        QTest::newRow("255 unknown") << 255 << -1;
    }
    void mapsVerdicts()
    {
        QFETCH(int, verdict);
        QFETCH(int, response);
        // value_or(-1) turns an empty optional into -1, so the unknown rows compare as ints. The
        // cast narrows the verdict to the quint8 that responseForVerdict takes.
        QCOMPARE(responseForVerdict(static_cast<quint8>(verdict)).value_or(-1), response);
    }
};

// No application object is created, since the tests call the protocol functions directly.
QTEST_APPLESS_MAIN(UpdateProtocolTest)
#include "tst_updateprotocol.moc"
