// What a room answers on a file-transfer connection (the opening's acknowledgement, then the
// acknowledgement of the whole file), played by a loopback peer. The first input byte sets the
// size of the file sent (0 to 255 bytes); the limits are small so that a run never waits long.
#include "FuzzApplication.h"
#include "FuzzInput.h"
#include "LoopbackPeer.h"
#include "meeting/FileTransfer.h"

#include <QBuffer>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzApplication();
    static quint16 port = 0;
    static const int listener = LoopbackPeer::listeningSocket(&port);

    FuzzInput input(data, size);
    QByteArray content(input.byte(), 'f');
    const QByteArray reply = input.rest();

    FileTransfer::Limits limits;
    limits.connectTries = 1;
    limits.connectTimeoutMs = 1000;
    limits.openingAckTimeoutMs = 200;
    limits.finalAckTimeoutMs = 200;
    limits.socket.readWaitMs = 200;
    limits.socket.bodyTimeoutMs = 200;
    limits.socket.writeWaitMs = 200;
    limits.socket.drainStallMs = 50;

    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    std::thread peer(LoopbackPeer::answerOnce, listener, reply);
    FileTransfer::sendDevice({QHostAddress(QHostAddress::LocalHost), port}, 7, file, content.size(), limits);
    peer.join();
    return 0;
}
