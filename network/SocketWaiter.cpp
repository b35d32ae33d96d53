#include "network/SocketWaiter.h"

#include <QString>

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// The longest wait of a waiter without its counter: how late it sees a wake.
constexpr int kSliceWithoutCounterMs = 10;
} // namespace

SocketWaiter::SocketWaiter() : wakeCounter(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wakeCounter < 0)
        qWarning("socket waiter: no wake-up counter (%s); waits are cut into %d ms slices",
                 qt_error_string(errno).toUtf8().constData(), kSliceWithoutCounterMs);
}

SocketWaiter::~SocketWaiter()
{
    if (wakeCounter >= 0)
        ::close(wakeCounter);
}

void SocketWaiter::wake()
{
    if (wakeCounter < 0)
        return;
    const std::uint64_t one = 1;
    // A counter at its limit already holds a wake: the failed write loses nothing.
    while (::write(wakeCounter, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SocketWaiter::wait(qintptr socketDescriptor, bool forWriting, int timeoutMs)
{
    if (wakeCounter < 0 && (timeoutMs < 0 || timeoutMs > kSliceWithoutCounterMs))
        timeoutMs = kSliceWithoutCounterMs;
    pollfd watched[2];
    nfds_t count = 0;
    if (wakeCounter >= 0)
        watched[count++] = {wakeCounter, POLLIN, 0};
    if (socketDescriptor >= 0)
        watched[count++] = {int(socketDescriptor), short(forWriting ? POLLIN | POLLOUT : POLLIN), 0};
    if (::poll(watched, count, timeoutMs) <= 0 || wakeCounter < 0 || !(watched[0].revents & POLLIN))
        return;
    std::uint64_t wakes = 0; // reading resets the counter: the wakes so far are seen
    while (::read(wakeCounter, &wakes, sizeof wakes) < 0 && errno == EINTR) {
    }
}
