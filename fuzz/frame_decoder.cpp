// The one frame reader of every TCP connection, fed in pieces of fuzzer-chosen sizes. Checks what
// its callers rely on: frames never exceed the cap, and the frames handed out are exactly the
// bytes that followed their lengths.
#include "FuzzInput.h"
#include "network/FrameDecoder.h"

#include <QtEndian>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int cap = input.byte() * 16; // 0 .. 4080: small caps reach the refusal path
    const int pieceBytes = 1 + input.byte() % 64;
    const QByteArray stream = input.rest();

    FrameDecoder decoder(cap);
    QByteArray rebuilt;
    bool failed = false;
    for (int at = 0; at < stream.size() && !failed; at += pieceBytes) {
        decoder.append(stream.mid(at, pieceBytes));
        QByteArray frame;
        for (;;) {
            const FrameDecoder::Status status = decoder.next(&frame);
            if (status == FrameDecoder::Status::NeedMore)
                break;
            if (status == FrameDecoder::Status::Error) {
                if (decoder.bufferedBytes() != 0)
                    abort(); // a refused stream must not keep its bytes
                failed = true;
                break;
            }
            if (frame.size() > cap)
                abort();
            char length[4];
            qToLittleEndian<qint32>(frame.size(), length);
            rebuilt.append(length, 4).append(frame);
        }
    }
    if (!failed && stream.left(rebuilt.size()) != rebuilt)
        abort();
    return 0;
}
