// What a room answers to an update check and to a download request, played by a loopback peer.
// The first input byte chooses the exchange. The limits are small so that a run never waits long.
#include "FuzzApplication.h"
#include "FuzzInput.h"
#include "LoopbackPeer.h"
#include "update/UpdateManager.h"

#include <QHostAddress>
#include <QTemporaryDir>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzApplication();
    static quint16 port = 0;
    static const int listener = LoopbackPeer::listeningSocket(&port);
    static QTemporaryDir folder;

    FuzzInput input(data, size);
    const bool download = input.byte() & 1;
    const QByteArray reply = input.rest();

    UpdateLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.replyTimeoutMs = 200;
    limits.transferTimeoutMs = 200;
    limits.checkTimeLimitMs = 1000;
    limits.downloadTimeLimitMs = 1000;
    limits.maxImageBytes = 1 << 20;
    limits.maxFrameBytes = 64 * 1024;

    UpdateManager manager;
    manager.setApplicationInformation(QStringLiteral("Plivora Client"), QStringLiteral("25.12.1"),
                                      QStringLiteral("1"));
    manager.setHost(QHostAddress(QHostAddress::LocalHost), port);
    manager.setLimits(limits);
    manager.setTemporaryFolder(folder.path());

    std::thread peer(LoopbackPeer::answerOnce, listener, reply);
    if (download)
        manager.downloadUpdate();
    else
        manager.checkUpdate();
    peer.join();
    return 0;
}
