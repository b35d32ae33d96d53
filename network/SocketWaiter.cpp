#include "network/SocketWaiter.h"

#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// The longest wait of a waiter without a pipe: how late it sees a wake.
constexpr int kSliceWithoutPipeMs = 10;

bool makeNonBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0;
}
} // namespace

SocketWaiter::SocketWaiter()
{
    int ends[2];
    if (::pipe(ends) != 0) {
        qWarning("socket waiter: no wake-up pipe (%s); waits are cut into %d ms slices",
                 qt_error_string(errno).toUtf8().constData(), kSliceWithoutPipeMs);
        return;
    }
    if (!makeNonBlocking(ends[0]) || !makeNonBlocking(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        qWarning(
            "socket waiter: the wake-up pipe cannot be made non-blocking; waits are cut into %d ms slices",
            kSliceWithoutPipeMs);
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
}

SocketWaiter::~SocketWaiter()
{
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd >= 0)
        ::close(writeEnd);
}

void SocketWaiter::wake()
{
    if (writeEnd < 0)
        return;
    const char byte = 1;
    // A full pipe already holds a wake: the failed write loses nothing.
    while (::write(writeEnd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void SocketWaiter::wait(qintptr socketDescriptor, bool forWriting, int timeoutMs)
{
    if (readEnd < 0 && (timeoutMs < 0 || timeoutMs > kSliceWithoutPipeMs))
        timeoutMs = kSliceWithoutPipeMs;
    pollfd watched[2];
    nfds_t count = 0;
    if (readEnd >= 0)
        watched[count++] = {readEnd, POLLIN, 0};
    if (socketDescriptor >= 0)
        watched[count++] = {int(socketDescriptor), short(forWriting ? POLLIN | POLLOUT : POLLIN), 0};
    if (::poll(watched, count, timeoutMs) <= 0 || readEnd < 0 || !(watched[0].revents & POLLIN))
        return;
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) {
    }
}
