#pragma once

#include <QtGlobal>

// Bounds of the update exchanges. The waits are those every room is used to; the caps and the
// overall limits are there so that no room can make the client hold memory or disk, or wait,
// without end.
struct UpdateLimits
{
    int connectTimeoutMs = 1000;
    int replyTimeoutMs = 1000;                   // the first reply bytes; in a check also each later read
    int transferTimeoutMs = 30000;               // each write, and each read of a download once it has begun
    qint64 checkTimeLimitMs = 30 * 1000;         // a whole check, however many keep-alives come
    qint64 downloadTimeLimitMs = 30 * 60 * 1000; // a whole download, however steadily bytes trickle

    // The announced image size N: larger sizes are refused before anything is received or written.
    qint64 maxImageBytes = qint64(1) << 30; // 1 GiB
    // One frame (the header and each data frame C): longer lengths are refused before the body
    // is buffered. Only one frame at a time is held in memory.
    int maxFrameBytes = 16 << 20; // 16 MiB
};
