#pragma once

#include <cstdint>
#include <optional>

// What a PipeWire buffer says about its first plane, read from the stream before any pixel
// is touched. Kept free of PipeWire's types so that the checks can be tried on made-up buffers.
struct PipeWireFrameDescription
{
    enum class Memory
    {
        Mapped, // memory the stream mapped for us (MemFd, MemPtr)
        Other,  // DMA-BUF or anything else we did not ask for
    };
    Memory memory = Memory::Other;
    bool hasData = false;          // datas[0].data is not null
    std::uint32_t mappedBytes = 0; // datas[0].maxsize
    std::uint32_t chunkOffset = 0;
    std::uint32_t chunkSize = 0;
    std::int32_t chunkStride = 0;
    bool corrupted = false; // SPA_CHUNK_FLAG_CORRUPTED
    int width = 0;          // the negotiated size
    int height = 0;
};

// Where the picture lies in a buffer that passed the checks.
struct PipeWireFrameLayout
{
    std::uint32_t offset = 0;
    int stride = 0;
};

// Largest picture side accepted from a stream; anything above is a broken stream.
constexpr int kMaxPipeWireFrameSide = 16384;

// The layout of a buffer whose picture can be read as width x height 32-bit pixels, or nullopt:
// not mapped memory, no data, corrupted, empty (a buffer that carries only the cursor), a stride
// below four bytes a pixel, or a picture that does not fit inside the chunk and the mapping.
std::optional<PipeWireFrameLayout> checkPipeWireFrame(const PipeWireFrameDescription& frame);
