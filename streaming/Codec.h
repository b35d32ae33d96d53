#pragma once

// Stream codecs; the number travels as one byte in the "CODEC" header packet.
enum Codec : int
{
    CodecNone = 0,
    CodecH264 = 1,
};
