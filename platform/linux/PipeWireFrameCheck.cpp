/*
 * Decides from a buffer's description alone whether its first plane can be read as width x height
 * 32-bit pixels. It checks, in order, the memory kind and flags, the size limits, the stride, the
 * chunk size and the chunk's place in the mapping.
 */
#include "platform/linux/PipeWireFrameCheck.h"

std::optional<PipeWireFrameLayout> checkPipeWireFrame(const PipeWireFrameDescription& frame)
{
    if (frame.memory != PipeWireFrameDescription::Memory::Mapped || !frame.hasData || frame.corrupted) {
        return std::nullopt;
    }
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxPipeWireFrameSide ||
        frame.height > kMaxPipeWireFrameSide) {
        return std::nullopt;
    }
    // 64-bit sums: none of the stream's numbers can overflow them.
    const std::uint64_t rowBytes = std::uint64_t(frame.width) * 4;
    if (frame.chunkStride <= 0 || std::uint64_t(frame.chunkStride) < rowBytes) {
        return std::nullopt;
    }
    const std::uint64_t pictureBytes = std::uint64_t(frame.chunkStride) * std::uint64_t(frame.height);
    // For example, 1920x1080 with a stride of 7680 needs a chunkSize of at least 8294400.
    if (frame.chunkSize < pictureBytes) {
        return std::nullopt; // also the empty picture of a cursor-only buffer
    }
    // The offset is widened first, so offset plus size cannot wrap around and slip under
    // mappedBytes.
    if (std::uint64_t(frame.chunkOffset) + frame.chunkSize > frame.mappedBytes) {
        return std::nullopt;
    }
    return PipeWireFrameLayout{frame.chunkOffset, frame.chunkStride};
}
