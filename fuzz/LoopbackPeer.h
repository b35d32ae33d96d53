#pragma once

// A peer on loopback for the targets whose parser reads a TCP reply: it accepts one connection,
// reads what the client sends first, answers with the fuzzer's bytes and closes.
#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace LoopbackPeer {

// A listening socket on 127.0.0.1 and a free port, made once per run.
inline int listeningSocket(quint16* port)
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

inline bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) == 1;
}

// One connection: read what the client sends first, answer with the reply, close.
inline void answerOnce(int listener, const QByteArray& reply)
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

} // namespace LoopbackPeer
