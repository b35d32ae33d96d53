/*
 * Opens a non-blocking IPv4 TCP socket, starts the connect, then polls it for writability in
 * slices of at most 10 ms, checking the cancel flag and the time left before each slice, so a
 * cancel is seen within about one slice.
 */
#include "network/CancellableConnect.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace Kov::Network {

namespace {

constexpr int kStepMs = 10;

// Closes the half-made socket so that no failed path leaks a descriptor, and returns -1 so each
// failure can end in one return.
int fail(int descriptor)
{
    ::close(descriptor);
    return -1;
}

} // namespace

int connectCancellably(const QHostAddress& address, quint16 port, int timeoutMs,
                       const std::atomic<bool>* cancelled)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return -1;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(ipv4);
    target.sin_port = htons(port);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS)
        return fail(descriptor);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // The last slice is shortened to what remains: with timeoutMs 50 and 45 ms elapsed, leftMs
        // is 5 and poll waits 5 ms, not 10.
        const int leftMs = timeoutMs - static_cast<int>(waited.elapsed());
        if ((cancelled && cancelled->load()) || leftMs <= 0)
            return fail(descriptor);
        pollfd waiting{descriptor, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, std::min(kStepMs, leftMs));
        // An interrupted poll just loops again, rechecking the time and the flag.
        if (ready < 0 && errno != EINTR)
            return fail(descriptor);
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            // Writability alone does not mean connected: a refused connect also wakes poll, and
            // only SO_ERROR tells the two apart.
            if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                return fail(descriptor);
            return descriptor;
        }
    }
}

} // namespace Kov::Network
