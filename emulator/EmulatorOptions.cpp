/*
 * Turns the emulator's command line into room settings and fault switches, and returns an outcome
 * with text instead of printing or exiting. parse registers every option with QCommandLineParser
 * and then checks, in order, the parse itself, help, stray positionals, address, code, name, the
 * numeric options and their mutual exclusion. The first failure fills text and returns with
 * outcome still BadUsage. Only when every check passes are the numeric room fields and the faults
 * filled in from local values, outcome set to Run and text cleared. randomRoomCode supplies the
 * code when none is given.
 */
#include "emulator/EmulatorOptions.h"

#include <QCommandLineParser>
#include <QRandomGenerator>
#include <limits>

namespace {

// Random codes leave out O, 0, I and 1, which a person reading the code aloud confuses.
const QString codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

bool isRoomCode(const QString& code)
{
    // Length counts UTF-16 code units; lower case passes here and is capitalised by the caller.
    if (code.size() != 5)
        return false;
    for (const QChar c : code) {
        // Explicit ASCII ranges, so accented letters or non-Latin digits fail.
        const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool asciiDigit = c >= '0' && c <= '9';
        if (!asciiLetter && !asciiDigit)
            return false;
    }
    return true;
}

// Reads an integer option within [low, high]; sets message and returns false otherwise.
bool readNumber(const QCommandLineParser& parser, const QString& name, qint64 low, qint64 high, qint64& value,
                QString& message)
{
    // An option that was not given leaves value at the caller's default and counts as valid.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // toLongLong fails on empty or overflowing text; "--port 70000" parses but exceeds 65535 and
    // gets the message.
    const qint64 read = parser.value(name).toLongLong(&ok);
    if (!ok || read < low || read > high) {
        message = QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                      .arg(name)
                      .arg(low)
                      .arg(high)
                      .arg(parser.value(name));
        return false;
    }
    value = read;
    return true;
}

} // namespace

QString randomRoomCode()
{
    QString code;
    // Each of the five picks is uniform over the 32-character alphabet, so every result also
    // passes isRoomCode.
    for (int i = 0; i < 5; ++i)
        code.append(codeAlphabet.at(QRandomGenerator::global()->bounded(codeAlphabet.size())));
    return code;
}

EmulatorOptions EmulatorOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in meeting-room server: answers discovery on UDP port 48504 and code tests on "
        "its TCP port, and prints one line per event."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show this help."));
    parser.addOptions({
        help,
        {"address", "Address to bind, UDP and TCP (default 127.0.0.1).", "address", "127.0.0.1"},
        {"port", "TCP port (default 18413; 0 picks a free port).", "port", "18413"},
        {"code", "Room code: five ASCII letters or digits, taken in capitals (random when not given).",
         "code"},
        {"name", "Room name shown to clients (at most 255 UTF-8 bytes).", "name", "Room emulator"},
        {"id", "Server identifier, 0 to 4294967295 (default 1).", "id", "1"},
        {"kind", "Server kind, 0 to 65535 (default 2).", "kind", "2"},
        {"users", "Users count (default 0).", "count", "0"},
        {"max-users", "Maximum users count (default 10).", "count", "10"},
        {"silent-udp", "Read discovery requests and never answer them."},
        {"reply-bytes",
         "Length of the discovery reply, 0 to 65507: shorter cuts it, longer pads it with zeros.", "bytes"},
        {"code-test-delay", "Answer code tests this many milliseconds late (0 to 600000).", "ms"},
        {"code-test-never", "Never answer code tests (the connection stays open)."},
        {"empty-frame-first", "Send a length-0 frame before each code test reply."},
        {"close-after-accept", "Close every TCP connection right after accepting it."},
    });

    EmulatorOptions options;
    // On a parse failure outcome stays at its default, BadUsage, and text holds the parser's own
    // message.
    if (!parser.parse(arguments)) {
        options.text = parser.errorText();
        return options;
    }
    if (parser.isSet(help)) {
        options.outcome = Outcome::ShowHelp;
        options.text = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.text = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return options;
    }

    RoomSettings& room = options.room;
    // Only numeric addresses: the emulator never asks a name server.
    const QHostAddress address(parser.value("address"));
    if (address.isNull()) {
        options.text =
            QStringLiteral("--address must be a numeric IP address, not \"%1\"").arg(parser.value("address"));
        return options;
    }
    room.address = address;

    if (parser.isSet("code")) {
        if (!isRoomCode(parser.value("code"))) {
            options.text = QStringLiteral("--code must be five ASCII letters or digits, not \"%1\"")
                               .arg(parser.value("code"));
            return options;
        }
        room.code = parser.value("code").toUpper(); // clients always search in capitals
        options.codeWasGiven = true;
    } else {
        room.code = randomRoomCode();
    }

    room.name = parser.value("name");
    // Counted in bytes because the discovery reply's name field holds 255 bytes.
    if (room.name.toUtf8().size() > 255) {
        options.text = QStringLiteral("--name is longer than 255 UTF-8 bytes");
        return options;
    }

    constexpr qint64 intMax = std::numeric_limits<qint32>::max();
    // These locals hold the defaults; replyBytes 288 is the full reply size, and delayMs -1 means
    // no delay was given, since accepted delays start at 0.
    qint64 port = 18413, id = 1, kind = 2, users = 0, maxUsers = 10, replyBytes = 288, delayMs = -1;
    QString& message = options.text;
    // The calls short-circuit, so only the first bad number is reported.
    if (!readNumber(parser, "port", 0, 65535, port, message) ||
        !readNumber(parser, "id", 0, std::numeric_limits<quint32>::max(), id, message) ||
        !readNumber(parser, "kind", 0, 65535, kind, message) ||
        !readNumber(parser, "users", 0, intMax, users, message) ||
        !readNumber(parser, "max-users", 0, intMax, maxUsers, message) ||
        !readNumber(parser, "reply-bytes", 0, 65507, replyBytes, message) ||
        !readNumber(parser, "code-test-delay", 0, 600000, delayMs, message))
        return options;
    // Checked after the numbers, so a malformed delay is reported before the conflict.
    if (delayMs >= 0 && parser.isSet("code-test-never")) {
        message = QStringLiteral("--code-test-delay and --code-test-never exclude each other");
        return options;
    }

    // No cast can truncate, because each value was range-checked above: ids up to 4294967295 fit
    // quint32, and the counts are capped at the largest qint32.
    room.tcpPort = static_cast<quint16>(port);
    room.id = static_cast<quint32>(id);
    room.kind = static_cast<int>(kind);
    room.usersCount = static_cast<int>(users);
    room.maxUsersCount = static_cast<int>(maxUsers);

    Misbehaviour& faults = options.faults;
    faults.silentDiscovery = parser.isSet("silent-udp");
    faults.discoveryReplyBytes = static_cast<int>(replyBytes);
    if (delayMs >= 0) {
        faults.codeTestTiming = CodeTestTiming::Late;
        faults.codeTestDelayMs = static_cast<int>(delayMs);
    }
    // Never and a delay cannot both reach this point, because of the exclusion check above.
    if (parser.isSet("code-test-never"))
        faults.codeTestTiming = CodeTestTiming::Never;
    faults.emptyFrameBeforeCodeTestReply = parser.isSet("empty-frame-first");
    faults.closeAfterAccept = parser.isSet("close-after-accept");

    options.outcome = Outcome::Run;
    // text served as the error message above; clearing it leaves a Run outcome with no text.
    options.text.clear();
    return options;
}
