#pragma once

#include <QHostAddress>
#include <QtGlobal>

#include <atomic>

// A TCP connection attempt that can be given up from another thread. QAbstractSocket's
// waitForConnected() drops the attempt when it times out, so it cannot wait in steps; this one
// connects a non-blocking socket itself and polls it in 10 ms steps, looking at *cancelled
// (when given) between steps.
namespace Kov::Network {

// The connected socket descriptor for QAbstractSocket::setSocketDescriptor() (the caller owns
// it), or -1: not an IPv4 address, refused, no connection within timeoutMs, or cancelled.
int connectCancellably(const QHostAddress& address, quint16 port, int timeoutMs,
                       const std::atomic<bool>* cancelled);

} // namespace Kov::Network
