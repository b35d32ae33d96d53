// Writes the committed seed corpus of the fuzz targets from the room emulator's own message
// builders, so that every seed is a message a room really sends:
//   fuzz-seed-writer OUTPUT_FOLDER
// Each target's seeds go to OUTPUT_FOLDER/<target>/<name>.
#include "app/SettingsFile.h"
#include "emulator/ClientSession.h"
#include "emulator/CodeTestReply.h"
#include "emulator/DiscoveryDatagram.h"
#include "emulator/FrameCodec.h"
#include "emulator/RoomSettings.h"
#include "emulator/StreamInputEvents.h"
#include "network/KovAES.h"
#include "streaming/StreamWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstdio>

namespace {

// Set once in main before any writer runs; every seed path is built under it.
QString outputFolder;
// Counts seeds that could not be written or read; writers go on after a failure and main exits
// with 1 if any occurred.
int failures = 0;

// Creates the target's folder on demand; a short write counts as a failure just as a failed open
// does, and an existing file of the same name is truncated by WriteOnly.
void write(const QString& target, const QString& name, const QByteArray& bytes)
{
    const QString folder = outputFolder + QLatin1Char('/') + target;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "seed-writer: cannot write %s\n", qPrintable(file.fileName()));
        ++failures;
    }
}

// Compact JSON, with no blanks or line ends between tokens.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A 4-byte little-endian integer, the form of the download header's size: le32(22) gives the bytes
// 16 00 00 00 in hex.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

// The text followed by blanks up to bytes (JSON allows them after the value).
QByteArray paddedTo(QByteArray text, int bytes)
{
    // Text already at or beyond bytes comes back unchanged, so the result is never shorter than
    // the input.
    if (text.size() < bytes)
        text.append(QByteArray(bytes - text.size(), ' '));
    return text;
}

// Each body is framed by FrameCodec::encode and the frames are joined, giving a stream as it
// arrives on the wire.
QByteArray frames(const QList<QByteArray>& bodies)
{
    QByteArray bytes;
    for (const QByteArray& body : bodies)
        bytes += FrameCodec::encode(body);
    return bytes;
}

// The room every seed describes; its code XN65A is the one the valid code test below asks for.
RoomSettings room()
{
    RoomSettings settings;
    settings.code = QStringLiteral("XN65A");
    settings.name = QStringLiteral("Salle Émeraude 3");
    settings.usersCount = 3;
    return settings;
}

void discoveryReplies()
{
    const QByteArray reply = DiscoveryDatagram::buildReply(room(), 18413);
    write("discovery_reply", "reply", reply);
    // Forty bytes after a complete reply, so the parser also starts from a datagram longer than a
    // room sends.
    write("discovery_reply", "reply-long", reply + QByteArray(40, 'x'));
}

void codeValidationReplies()
{
    const QJsonObject request{{QStringLiteral("code_to_test"), QStringLiteral("XN65A")}};
    write("code_validation_reply", "valid", json(CodeTestReply::build(room(), request)));
    // A code other than the room's, so the reply is the refusal.
    const QJsonObject other{{QStringLiteral("code_to_test"), QStringLiteral("K7Q2M")}};
    write("code_validation_reply", "invalid", json(CodeTestReply::build(room(), other)));
}

void frameStreams()
{
    // cap byte (x16), piece size, then frames as on the wire
    const QByteArray stream = frames({QByteArray(), ClientSession::body(1), QByteArray(300, 'a')});
    // Byte 0x20 sets the cap to 32 * 16 = 512, above the 300-byte frame, so all three frames pass;
    // 0x03 sets pieces of 1 + 3 = 4 bytes.
    write("frame_decoder", "three-frames", QByteArray("\x20\x03", 2) + stream);
    // Byte 0x01 sets a cap of 16, below the 100-byte frame, so the decoder takes its refusal path;
    // 0x07 sets pieces of 8 bytes.
    write("frame_decoder", "over-cap", QByteArray("\x01\x07", 2) + frames({QByteArray(100, 'b')}));
}

void meetingMessages()
{
    const QJsonObject settings{{QStringLiteral("device_name"), QStringLiteral("Salle Émeraude 3")},
                               {QStringLiteral("allowDistantScreenshot"), true},
                               {QStringLiteral("allowStreamFullscreen"), true}};
    const QByteArray extensions =
        QJsonDocument(QJsonArray::fromStringList({"pdf", "png", "jpg", "pptx"})).toJson();
    write("meeting_messages", "greeting",
          frames({ClientSession::body(1), ClientSession::body(16, json(settings)),
                  ClientSession::body(18, extensions), ClientSession::body(21)}));
    const QJsonObject stream{{QStringLiteral("Port"), 18414},
                             {QStringLiteral("ID"), 7.0},
                             {QStringLiteral("Ip"), QStringLiteral("127.0.0.1")}};
    write("meeting_messages", "stream", frames({ClientSession::body(9, json(stream))}));
    write(
        "meeting_messages", "transfer-and-captures",
        frames({ClientSession::body(7, le32(1)), ClientSession::body(11, ClientSession::capturePng(QImage())),
                ClientSession::body(12), ClientSession::body(13)}));
    const QJsonObject fullscreen{{QStringLiteral("allowFullscreen"), true},
                                 {QStringLiteral("isInFullscreen"), true}};
    write("meeting_messages", "fullscreen", frames({ClientSession::body(24, json(fullscreen))}));

    // Bodies as long as the client takes them, so that the fuzzer starts from inputs that large:
    // a list of extensions at its type's cap (1 MiB) and settings at the cap of the other types
    // (64 KiB), each body counted with its type.
    constexpr int kExtensionsCapBytes = 1024 * 1024;
    constexpr int kOtherCapBytes = 64 * 1024;
    constexpr int kTypeBytes = 4;
    // As many extensions as fit (found by halving), then blanks up to the cap.
    const auto extensionList = [](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("x%1").arg(i));
        return QJsonDocument(QJsonArray::fromStringList(names)).toJson();
    };
    // Binary search: fits is always a count whose list fits and tooMany one whose list does not;
    // the start value is safe because each name costs more than one byte. The first probe is
    // 524288 names, far over 1 MiB, so tooMany drops to it.
    int fits = 0;
    int tooMany = kExtensionsCapBytes;
    while (tooMany - fits > 1) {
        const int count = (fits + tooMany) / 2;
        (extensionList(count).size() <= kExtensionsCapBytes - kTypeBytes ? fits : tooMany) = count;
    }
    const QByteArray longList = extensionList(fits);
    // The type's 4 bytes count toward the cap, so the body is padded to the cap minus 4; blanks
    // after the JSON array keep it valid.
    write("meeting_messages", "extensions-at-cap",
          frames({ClientSession::body(18, paddedTo(longList, kExtensionsCapBytes - kTypeBytes))}));
    QJsonObject longName = settings;
    // 200 bytes below the cap leave room for the other keys and the JSON syntax before padding to
    // the cap minus 4.
    longName.insert(QStringLiteral("device_name"), QString(kOtherCapBytes - 200, QLatin1Char('n')));
    write("meeting_messages", "settings-at-cap",
          frames({ClientSession::body(16, paddedTo(json(longName), kOtherCapBytes - kTypeBytes))}));
}

void streamPackets()
{
    using namespace StreamInputEvents;
    write("stream_packets", "mouse",
          frames({mouseEvent(Move, 0, 0.5f, 0.5f), mouseEvent(Press, 0, 0.5f, 0.5f),
                  mouseEvent(Release, 0, 0.5f, 0.5f), mouseEvent(Wheel, 0, 120.0f, 0.0f),
                  relativeMouseEvent(Move, 0, 10.0f, -4.0f)}));
    write("stream_packets", "keyboard",
          frames({keyboardEvent(0, 0x41, u'a'), keyboardEvent(1, 0x41, u'a'), keyboardEvent(0, 0, u'é')}));
    write("stream_packets", "feedback",
          frames({StreamWire::pendingFramesPacket(5), StreamWire::returnDataPacket(),
                  StreamWire::disconnectPacket()}));
}

void networkConfigs()
{
    const QByteArray plain =
        json(QJsonObject{{QStringLiteral("servers"),
                          QJsonArray{QStringLiteral("127.0.0.1:18413"), QStringLiteral("10.0.0.2")}},
                         {QStringLiteral("tcpPort"), 18413},
                         {QStringLiteral("udpUnicast"), true}});
    // The target takes the first byte's low bit as the choice: 0 here selects the plain form, 1
    // below the enciphered one.
    write("network_config", "plain", QByteArray(1, '\0') + plain);
    // The fuzz target deciphers with this key.
    const QByteArray key("0123456789abcdef0123456789abcdef");
    // The target deciphers with the same key, so this seed reaches the parser as the plain JSON
    // above.
    write("network_config", "enciphered", QByteArray(1, '\1') + KovAES::encrypt(plain, key));
}

void settingsFiles()
{
    write("settings_file", "created",
          QJsonDocument(SettingsFile::toJson(SettingsFile::creationValues())).toJson());
    // As long as a settings file that is still read.
    UserSettings longName = SettingsFile::creationValues();
    // 400 bytes below the file cap leave room for the other settings before padding to exactly
    // kMaxFileBytes.
    longName.userName = QString(int(SettingsFile::kMaxFileBytes) - 400, QLatin1Char('u'));
    write("settings_file", "at-cap",
          paddedTo(QJsonDocument(SettingsFile::toJson(longName)).toJson(), int(SettingsFile::kMaxFileBytes)));
}

void windowDescriptions()
{
    // A path starting with ':' is a Qt resource; when it cannot be opened no seed is written and
    // the failure is counted.
    QFile description(QStringLiteral(":/MainWidget/windows.json"));
    if (description.open(QIODevice::ReadOnly))
        write("window_description", "shipped", description.readAll());
    else
        ++failures;
}

void updateReplies()
{
    // first byte: 0 check, 1 download; then what the room sends
    write("update_replies", "check-optional",
          QByteArray(1, '\0') + FrameCodec::encode(QByteArray()) + FrameCodec::encode(QByteArray(1, '\2')));
    const QByteArray image("#!/bin/sh\necho update\n");
    // After an empty frame, the header carries le32(22) for the 22-byte image, which then follows
    // split into frames of 10 and 12 bytes.
    write("update_replies", "download",
          QByteArray(1, '\1') + frames({QByteArray(), le32(image.size()), image.left(10), image.mid(10)}));
}

void transferReplies()
{
    // first byte: the file's size; then the room's two acknowledgements, as the emulator words them
    const QByteArray acknowledgement = FrameCodec::encode(QByteArrayLiteral("OK"));
    // Byte 0x20 gives the target a 32-byte file; both acknowledgement frames carry "OK".
    write("transfer_replies", "both-acknowledgements",
          QByteArray(1, '\x20') + acknowledgement + acknowledgement);
    // A size of 0 and an empty frame before the two acknowledgements.
    write("transfer_replies", "keep-alive-first",
          QByteArray(1, '\0') + FrameCodec::encode(QByteArray()) + acknowledgement + acknowledgement);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seed-writer OUTPUT_FOLDER\n");
        return 2;
    }
    // fromLocal8Bit decodes the path in the system's local 8-bit encoding.
    outputFolder = QString::fromLocal8Bit(argv[1]);
    discoveryReplies();
    codeValidationReplies();
    frameStreams();
    meetingMessages();
    streamPackets();
    networkConfigs();
    settingsFiles();
    windowDescriptions();
    updateReplies();
    transferReplies();
    // Every writer has run by now, so one run reports all seeds that failed rather than only the
    // first.
    return failures == 0 ? 0 : 1;
}
