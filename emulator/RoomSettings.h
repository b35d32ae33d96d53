#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// What one emulated meeting room shows and where it listens.
struct RoomSettings
{
    QHostAddress address = QHostAddress(QHostAddress::LocalHost); // bound by UDP and TCP alike
    quint16 tcpPort = 18413;       // 0 picks a free port: read RoomEmulator::tcpPort() after start()
    quint16 discoveryPort = 48504; // UDP; clients always ask on 48504, other values are for tests
    QString code;                  // room code, compared byte for byte (case-sensitive)
    QString name;                  // display name, at most 255 UTF-8 bytes travel in a discovery reply
    quint32 id = 1;                // server identifier, sent as decimal text
    int kind = 2;                  // server kind; the client joins only kind 2
    int usersCount = 0;
    int maxUsersCount = 10;
};

// When and how the code test reply goes out.
enum class CodeTestTiming
{
    Immediate, // as soon as the request has arrived
    Late,      // Misbehaviour::codeTestDelayMs after the request
    Never,     // the connection stays open and silent until the client closes it
};

// The length header of the code test reply frame.
enum class CodeTestFraming
{
    Exact,            // the length of the body
    LengthBeyondBody, // 100 bytes more than the body; the connection then stays open
    NegativeLength,   // -1, no body
    HugeLength,       // 0x7fffffff followed by the body; the connection then stays open
};

// Faults the emulator produces on demand for the client's failure tests.
// They can be changed while the emulator runs; each takes effect from the next request.
struct Misbehaviour
{
    bool silentDiscovery = false;  // discovery requests are read and never answered
    int discoveryReplyBytes = 288; // below 288 cuts the reply, above pads it with zeros
    CodeTestTiming codeTestTiming = CodeTestTiming::Immediate;
    int codeTestDelayMs = 0; // for CodeTestTiming::Late
    CodeTestFraming codeTestFraming = CodeTestFraming::Exact;
    bool emptyFrameBeforeCodeTestReply = false; // a length-0 frame precedes the reply
    bool closeAfterAccept = false;              // every TCP connection is closed before reading anything
};
