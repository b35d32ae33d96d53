#pragma once

#include <QtGlobal>

// Lets the one thread that blocks on a socket be woken by others: wait() returns when the socket
// can be read (or written, when asked), when wake() was called, or at the time-out, whichever
// comes first. A wake that comes while the thread is busy is kept: the next wait returns at once.
// Any thread may call wake(); one thread waits. The wake is one event counter of the kernel, a
// single descriptor per socket. A waiter whose counter could not be made (no descriptors left)
// still works, its waits cut to short slices so that a wake is seen late.
class SocketWaiter
{
public:
    SocketWaiter();
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    void wake();
    // socketDescriptor: the native descriptor of the socket waited on (-1: none, only the wake
    // and the time-out end the wait). timeoutMs < 0 waits without time-out.
    void wait(qintptr socketDescriptor, bool forWriting, int timeoutMs);

private:
    int wakeCounter = -1;
};
