/*
 * Checks the meeting's bodies without sockets. Bodies built by MeetingMessages are compared with
 * hex tables, MeetingPayloads' parsers are fed a type's four bytes followed by a payload, and
 * MeetingState's extension list is checked against its cap. Each _data slot defines rows that the
 * slot of the same name fetches, so a new case is a new row. All of it is plain function calls, so
 * no application object is needed.
 */
#include "meeting/MeetingMessages.h"
#include "meeting/MeetingPayloads.h"
#include "meeting/MeetingState.h"

#include <QJsonDocument>
#include <QtTest>

// The meeting's bodies as bytes: what the client writes, checked against hand-written byte
// tables, and how it reads what a room writes.
class TestMeetingMessages : public QObject
{
    Q_OBJECT

private slots:
    void builtBodies_data();
    void builtBodies();
    void identityUserName_data();
    void identityUserName();
    void fixedFields_data();
    void fixedFields();
    void streamParameters_data();
    void streamParameters();
    void meetingSettings_data();
    void meetingSettings();
    void acceptedExtensions_data();
    void acceptedExtensions();
    void fullscreenState_data();
    void fullscreenState();
    void extensionListIsBounded();
};

void TestMeetingMessages::builtBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expectedHex");

    // Unlike every other body, the opening line carries no type bytes.
    QTest::newRow("opening line, 31 bytes, no type")
        << MeetingMessages::openingLine()
        << QByteArray("7b2022636f6e6e656374696f6e5f7479706522203a2022434c49454e54227d");
    QTest::newRow("2 identity") << MeetingMessages::clientIdentity("ws-12", "Ann")
                                << QByteArray("02000000"
                                              "7b0a2020202022636f6d70757465724e616d65223a202277732d3132222c0a"
                                              "2020202022757365724e616d65223a2022416e6e220a7d0a");
    QTest::newRow("3 stream request") << MeetingMessages::streamRequest() << QByteArray("03000000");
    QTest::newRow("6 file request") << MeetingMessages::fileRequest("a.pdf")
                                    << QByteArray(
                                           "06000000"
                                           "7b0a202020202266696c655f6e616d65223a2022612e706466220a7d0a");
    QTest::newRow("10 capture request") << MeetingMessages::captureRequest() << QByteArray("0a000000");
    // The name is written as UTF-8, so the accented letter takes two bytes.
    QTest::newRow("17 new name, UTF-8")
        << MeetingMessages::userNameChanged(QStringLiteral("Zo\u00e9"))
        << QByteArray("11000000"
                      "7b0a2020202022757365724e616d65223a20225a6fc3a9220a7d0a");
    QTest::newRow("19 file type refused")
        << MeetingMessages::fileTypeRefused("a.pdf")
        << QByteArray("13000000"
                      "7b0a202020202266696c655f6e616d65223a2022612e706466220a7d0a");
    QTest::newRow("20 remote control on")
        << MeetingMessages::remoteControlState(true)
        << QByteArray("14000000"
                      "7b0a202020202272656d6f7465436f6e74726f6c223a20747275650a7d0a");
    QTest::newRow("20 remote control off")
        << MeetingMessages::remoteControlState(false)
        << QByteArray("14000000"
                      "7b0a202020202272656d6f7465436f6e74726f6c223a2066616c73650a7d0a");
    QTest::newRow("22 full screen") << MeetingMessages::fullscreenMaximizeRequest() << QByteArray("16000000");
    QTest::newRow("23 leave full screen")
        << MeetingMessages::fullscreenMinimizeRequest() << QByteArray("17000000");
    QTest::newRow("25 screen size") << MeetingMessages::screenSize(1920, 1080)
                                    << QByteArray(
                                           "19000000"
                                           "7b0a202020202273637265656e506879736963616c486569676874223a2031"
                                           "3038302c0a202020202273637265656e506879736963616c5769647468223a"
                                           "20313932300a7d0a");
}

void TestMeetingMessages::builtBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expectedHex);
    QCOMPARE(body.toHex(), expectedHex);
}

void TestMeetingMessages::identityUserName_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("expected");

    // Priority runs from the configured name to USER, then USERNAME, then the literal "User";
    // empty counts as absent. The function takes the values directly rather than reading the
    // environment.
    QTest::newRow("configured name first") << "Ann"
                                           << "bob"
                                           << "carol"
                                           << "Ann";
    QTest::newRow("USER without a configured name") << ""
                                                    << "bob"
                                                    << "carol"
                                                    << "bob";
    QTest::newRow("USERNAME when USER is empty") << ""
                                                 << ""
                                                 << "carol"
                                                 << "carol";
    QTest::newRow("User when all are empty") << ""
                                             << ""
                                             << ""
                                             << "User";
}

void TestMeetingMessages::identityUserName()
{
    QFETCH(QString, configured);
    QFETCH(QString, user);
    QFETCH(QString, username);
    QTEST(MeetingMessages::identityUserName(configured, user, username), "expected");
}

// The fixed-width fields and what a short body does with them.
void TestMeetingMessages::fixedFields_data()
{
    QTest::addColumn<QByteArray>("bodyHex");
    // -100 stands in, through value_or, for an absent field.
    QTest::addColumn<int>("type");     // -100: none
    QTest::addColumn<int>("transfer"); // -100: none

    // Under four bytes there is no type. A type with fewer than four bytes after it has no
    // transfer id.
    QTest::newRow("empty") << QByteArray("") << -100 << -100;
    QTest::newRow("3 bytes") << QByteArray("070000") << -100 << -100;
    QTest::newRow("type 7 of 7 bytes") << QByteArray("07000000010000") << 7 << -100;
    QTest::newRow("type 7 with id 42") << QByteArray("070000002a000000") << 7 << 42;
    // The id is a signed 32-bit little-endian value, so fbffffff reads as -5.
    QTest::newRow("type 7 with a negative id") << QByteArray("07000000fbffffff") << 7 << -5;
    // The type is signed too, so ffffffff is -1 rather than absent.
    QTest::newRow("type -1") << QByteArray("ffffffff") << -1 << -100;
}

void TestMeetingMessages::fixedFields()
{
    QFETCH(QByteArray, bodyHex);
    const QByteArray body = QByteArray::fromHex(bodyHex);
    QTEST(MeetingPayloads::messageType(body).value_or(-100), "type");
    QTEST(MeetingPayloads::transferId(body).value_or(-100), "transfer");
}

void TestMeetingMessages::streamParameters_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("id");

    QTest::newRow("all three") << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": "127.0.0.2"})") << true
                               << "127.0.0.2" << 27611 << 7u;
    // Missing keys are valid and give an empty address, port 0 and id 0.
    QTest::newRow("missing keys read as empty and 0") << QByteArray("{}") << true << "" << 0 << 0u;
    // The port keeps only its low 16 bits: 93147 - 65536 = 27611.
    QTest::newRow("port keeps its low 16 bits")
        << QByteArray(R"({"Port": 93147})") << true << "" << 27611 << 0u;
    // The id takes the full unsigned 32-bit range; one more, 4294967296, is rejected below.
    QTest::newRow("largest id") << QByteArray(R"({"ID": 4294967295})") << true << "" << 0 << 4294967295u;
    // The explicit length of 20 keeps the zero byte and the garbage after it; parsing stops at the
    // zero.
    QTest::newRow("text ends at a zero byte")
        << QByteArray("{\"Port\": 5}\0{garbage", 20) << true << "" << 5 << 0u;
    // Invalid rows give no parameters at all: a non-object, negative or fractional numbers, text
    // where a number belongs, an id above 32 bits, or an Ip that is not a string.
    QTest::newRow("not JSON") << QByteArray("Port=5") << false << "" << 0 << 0u;
    QTest::newRow("an array") << QByteArray("[5]") << false << "" << 0 << 0u;
    QTest::newRow("negative port") << QByteArray(R"({"Port": -1})") << false << "" << 0 << 0u;
    QTest::newRow("port as text") << QByteArray(R"({"Port": "27611"})") << false << "" << 0 << 0u;
    QTest::newRow("fractional port") << QByteArray(R"({"Port": 1.5})") << false << "" << 0 << 0u;
    QTest::newRow("negative id") << QByteArray(R"({"ID": -3})") << false << "" << 0 << 0u;
    QTest::newRow("id above 32 bits") << QByteArray(R"({"ID": 4294967296})") << false << "" << 0 << 0u;
    QTest::newRow("ip as a number") << QByteArray(R"({"Ip": 2130706433})") << false << "" << 0 << 0u;
    QTest::newRow("ip null") << QByteArray(R"({"Ip": null})") << false << "" << 0 << 0u;
}

void TestMeetingMessages::streamParameters()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    // The payload is prefixed with type 9's bytes, as a room sends it.
    const auto parameters = MeetingPayloads::streamParameters(QByteArray::fromHex("09000000") + json);
    QCOMPARE(parameters.has_value(), valid);
    if (valid) {
        QTEST(parameters->address, "address");
        // The port is converted to int to compare with the int column.
        QTEST(int(parameters->port), "port");
        QTEST(parameters->id, "id");
    }
}

void TestMeetingMessages::meetingSettings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isDocument");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("fullscreen");

    const QByteArray all =
        R"("device_name": "Salle A", "allowDistantScreenshot": true, "allowStreamFullscreen": true)";
    // Version rules: the string "1" honours every key, while "2" or the number 1 give the fixed
    // name with both permissions off.
    QTest::newRow("version \"1\"") << "{\"version\": \"1\", " + all + "}" << true << "Salle A" << true
                                   << true;
    QTest::newRow("version \"2\"") << "{\"version\": \"2\", " + all + "}" << true << "Plivora Advanced"
                                   << false << false;
    QTest::newRow("version the number 1")
        << "{\"version\": 1, " + all + "}" << true << "Plivora Advanced" << false << false;
    // Without a version, full screen is not offered, even when the key asks for it.
    QTest::newRow("no version: never full screen") << "{" + all + "}" << true << "Salle A" << true << false;
    // A key of the wrong JSON type reads as empty or false rather than failing the whole document.
    QTest::newRow("mistyped keys read as empty and false")
        << QByteArray(R"({"version": "1", "device_name": 5, "allowDistantScreenshot": "true"})") << true << ""
        << false << false;
    // An array counts as a document but has no keys, so every field takes its default.
    QTest::newRow("an array reads as an empty object") << QByteArray("[1]") << true << "" << false << false;
    // A 300-character name is cut to its first 255 characters.
    QTest::newRow("long name cut") << "{\"device_name\": \"" + QByteArray(300, 'n') + "\"}" << true
                                   << QString(255, 'n') << false << false;
    // Only text that is not JSON at all gives no object.
    QTest::newRow("not JSON: ignored") << QByteArray("version=1") << false << "" << false << false;
}

void TestMeetingMessages::meetingSettings()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isDocument);
    const auto object = MeetingPayloads::serverSettingsObject(QByteArray::fromHex("10000000") + json);
    QCOMPARE(object.has_value(), isDocument);
    if (!isDocument)
        return;
    // Settings are derived only from an object that parsed.
    const MeetingPayloads::MeetingSettings settings = MeetingPayloads::meetingSettings(*object);
    QTEST(settings.deviceName, "deviceName");
    QTEST(settings.screenshotsAllowed, "screenshots");
    QTEST(settings.fullscreenOffered, "fullscreen");
}

void TestMeetingMessages::acceptedExtensions_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("extensions");

    QTest::newRow("strings in order")
        << QByteArray(R"(["pdf", "png", "pdf"])") << QStringList{"pdf", "png", "pdf"};
    QTest::newRow("empty array") << QByteArray("[]") << QStringList{};
    QTest::newRow("an object") << QByteArray(R"({"pdf": 1})") << QStringList{};
    QTest::newRow("not JSON") << QByteArray("pdf,png") << QStringList{};
    // Numbers, null, nested arrays and the 256-character string are skipped; the strings before
    // and after them are kept in order.
    QTest::newRow("other elements skipped")
        << "[\"pdf\", 3, null, [\"png\"], \"" + QByteArray(256, 'x') + "\", \"docx\"]"
        << QStringList{"pdf", "docx"};
    // The limit of 3 counts strings kept, not elements: the skipped 1 does not use up room, so "c"
    // is the third kept.
    QTest::newRow("cut at the room left")
        << QByteArray(R"(["a", "b", 1, "c", "d", "e"])") << QStringList{"a", "b", "c"};
}

void TestMeetingMessages::acceptedExtensions()
{
    QFETCH(QByteArray, rest);
    // The last argument is how many extensions there is still room for.
    QTEST(MeetingPayloads::acceptedExtensions(QByteArray::fromHex("12000000") + rest, 3), "extensions");
}

void TestMeetingMessages::fullscreenState_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isDocument");
    QTest::addColumn<bool>("allowedNow");
    QTest::addColumn<bool>("shown");

    QTest::newRow("both true") << QByteArray(R"({"allowFullscreen": true, "isInFullscreen": true})") << true
                               << true << true;
    QTest::newRow("allowed, not shown")
        << QByteArray(R"({"allowFullscreen": true})") << true << true << false;
    // Values of the wrong type read as false while the document still counts.
    QTest::newRow("mistyped") << QByteArray(R"({"allowFullscreen": "yes", "isInFullscreen": 1})") << true
                              << false << false;
    QTest::newRow("not JSON") << QByteArray("full") << false << false << false;
}

void TestMeetingMessages::fullscreenState()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isDocument);
    const auto state = MeetingPayloads::fullscreenState(QByteArray::fromHex("18000000") + json);
    QCOMPARE(state.has_value(), isDocument);
    if (isDocument) {
        QTEST(state->allowedNow, "allowedNow");
        QTEST(state->shownFullscreen, "shown");
    }
}

// Each AcceptedFileExtensions appends (a repeated list doubles), but a room repeating it cannot
// grow the list without bound.
void TestMeetingMessages::extensionListIsBounded()
{
    MeetingState state;
    // Appending the same list twice keeps both copies.
    state.appendAcceptedExtensions({"pdf", "png"});
    state.appendAcceptedExtensions({"pdf", "png"});
    QCOMPARE(state.acceptedExtensions(), (QStringList{"pdf", "png", "pdf", "png"}));
    QStringList many;
    // Exactly kMaxAcceptedExtensions numbered entries, on top of the four already stored.
    for (int i = 0; i < MeetingState::kMaxAcceptedExtensions; ++i)
        many.append(QString::number(i));
    state.appendAcceptedExtensions(many);
    state.appendAcceptedExtensions({"late"});
    const QStringList kept = state.acceptedExtensions();
    // The list stops at 4096 entries: the four earlier ones plus "0" through "4091". The rest of
    // the batch and "late" are dropped.
    QCOMPARE(kept.size(), 4096);
    QCOMPARE(kept.mid(0, 5), (QStringList{"pdf", "png", "pdf", "png", "0"}));
    QCOMPARE(kept.last(), QString("4091"));
}

QTEST_APPLESS_MAIN(TestMeetingMessages)
#include "tst_meetingmessages.moc"
