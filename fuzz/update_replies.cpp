// What a room answers to an update check and to a download request, played by a loopback peer
// that reads the request, sends the fuzzer's bytes and closes. The first input byte chooses the
// exchange. The limits are small so that a run never waits long.
#include "FuzzApplication.h"
#include "FuzzInput.h"
#include "update/UpdateManager.h"

#include <QHostAddress>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

int listeningSocket(quint16* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        abort();
    *port = ntohs(address.sin_port);
    return fd;
}

bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) == 1;
}

// One connection: read what the client sends first, answer with the reply, close.
void answerOnce(int listener, const QByteArray& reply)
{
    if (!readable(listener, 2000))
        return;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        return;
    char request[4096];
    if (readable(peer, 1000))
        (void)recv(peer, request, sizeof request, 0);
    for (int sent = 0; sent < reply.size();) {
        const ssize_t n = send(peer, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += int(n);
    }
    close(peer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzApplication();
    static quint16 port = 0;
    static const int listener = listeningSocket(&port);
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

    std::thread peer(answerOnce, listener, reply);
    if (download)
        manager.downloadUpdate();
    else
        manager.checkUpdate();
    peer.join();
    return 0;
}
