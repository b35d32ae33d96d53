/*
 * Receives PipeWire video frames, from the portal or a node given directly, on a PipeWire thread
 * loop and serves them to the grabber thread. Stream negotiates a 32-bit memory format and checks
 * each buffer with checkPipeWireFrame. It copies the picture into latest, swapped to blue-first
 * when needed, and raises frameNumber under its mutex. capture() copies latest into the capture's
 * own picture only when that number moved, then returns a view of the asked rectangle.
 * changesSinceLastCapture() compares the same numbers.
 */
#include "platform/linux/PipeWireScreenCapture.h"

#include "platform/linux/PipeWireFrameCheck.h"
#include "platform/linux/PortalScreenSession.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <unistd.h>

#include <cstring>
#include <mutex>

namespace {

// pw_init runs once per process, however many captures are opened and from whichever thread.
void initPipeWireOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// RGBx and RGBA need their first and third bytes swapped to match the blue-first order of
// ScreenPixels.
bool isRedFirst(spa_video_format format)
{
    return format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA;
}

// These are the four formats offered in openNode; any other negotiated format leaves the stream
// producing nothing.
bool isAccepted(spa_video_format format)
{
    return format == SPA_VIDEO_FORMAT_BGRx || format == SPA_VIDEO_FORMAT_BGRA || isRedFirst(format);
}

} // namespace

struct PipeWireScreenCapture::Stream
{
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // Registered by pw_stream_add_listener; it lives in Stream, so it stays valid for as long as
    // the stream.
    spa_hook listener{};

    // Written on PipeWire's thread (format on its own, the rest under the mutex).
    spa_video_format format = SPA_VIDEO_FORMAT_UNKNOWN;
    // The negotiated size, written by formatChanged and read by take, both on the PipeWire thread.
    int width = 0;
    int height = 0;
    std::mutex mutex;
    std::vector<unsigned char> latest; // width * 4 bytes a row, blue green red unused
    int latestWidth = 0;
    int latestHeight = 0;
    // The number of pictures stored. 0 means none yet, which both capture() and
    // changesSinceLastCapture() test.
    quint64 frameNumber = 0;

    // The stream and core are destroyed under the loop lock, so no callback runs meanwhile. The
    // loop is stopped before the context it drives and the loop itself are destroyed.
    ~Stream()
    {
        if (loop) {
            pw_thread_loop_lock(loop);
            if (stream) {
                pw_stream_disconnect(stream);
                pw_stream_destroy(stream);
            }
            if (core) {
                pw_core_disconnect(core);
            }
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
        }
        if (context) {
            pw_context_destroy(context);
        }
        if (loop) {
            pw_thread_loop_destroy(loop);
        }
    }

    // A non-video or non-raw param is ignored. A raw format that is not accepted sets UNKNOWN, so
    // take() then drops every buffer.
    void formatChanged(const spa_pod* param)
    {
        uint32_t mediaType = 0;
        uint32_t mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
            return;
        }
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0 || !isAccepted(info.format)) {
            format = SPA_VIDEO_FORMAT_UNKNOWN;
            return;
        }
        format = info.format;
        width = int(info.size.width);
        height = int(info.size.height);

        // Memory buffers only: a picture in graphics memory would need a GPU to read.
        uint8_t space[256];
        // Asks for MemFd or MemPtr buffers only, matching the Mapped test of checkPipeWireFrame.
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
        const spa_pod* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        pw_stream_update_params(stream, &buffers, 1);
    }

    // Runs on the PipeWire thread for each dequeued buffer. Every field the check needs is
    // gathered before any pixel is read.
    void take(const spa_buffer* buffer)
    {
        if (buffer->n_datas < 1 || format == SPA_VIDEO_FORMAT_UNKNOWN) {
            return;
        }
        const spa_data& data = buffer->datas[0];
        PipeWireFrameDescription frame;
        frame.memory = (data.type == SPA_DATA_MemFd || data.type == SPA_DATA_MemPtr)
                           ? PipeWireFrameDescription::Memory::Mapped
                           : PipeWireFrameDescription::Memory::Other;
        // A null chunk leaves offset, size and stride at zero, so the buffer fails the check.
        frame.hasData = data.data != nullptr && data.chunk != nullptr;
        frame.mappedBytes = data.maxsize;
        if (data.chunk) {
            frame.chunkOffset = data.chunk->offset;
            frame.chunkSize = data.chunk->size;
            frame.chunkStride = data.chunk->stride;
            frame.corrupted = (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
        }
        const auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
        // Either the chunk flag or the header meta flag marks the frame corrupted.
        if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) {
            frame.corrupted = true;
        }
        frame.width = width;
        frame.height = height;
        const std::optional<PipeWireFrameLayout> layout = checkPipeWireFrame(frame);
        if (!layout) {
            return;
        }

        const auto* source = static_cast<const unsigned char*>(data.data) + layout->offset;
        const std::size_t rowBytes = std::size_t(width) * 4;
        const bool swap = isRedFirst(format);
        // The lock covers the whole copy and the size update, so capture() never sees a
        // half-written picture.
        std::lock_guard<std::mutex> lock(mutex);
        latest.resize(rowBytes * std::size_t(height));
        for (int row = 0; row < height; ++row) {
            // Rows are read at the buffer's stride but stored at width*4, dropping any padding.
            // For example, width 1366 stores 5464-byte rows even when the stride is 5504.
            const unsigned char* from = source + std::size_t(row) * std::size_t(layout->stride);
            unsigned char* to = latest.data() + std::size_t(row) * rowBytes;
            if (!swap) {
                std::memcpy(to, from, rowBytes);
                continue;
            }
            // Swaps bytes 0 and 2 of each pixel, so R,G,B,x becomes B,G,R,x.
            for (std::size_t pixel = 0; pixel < rowBytes; pixel += 4) {
                to[pixel] = from[pixel + 2];
                to[pixel + 1] = from[pixel + 1];
                to[pixel + 2] = from[pixel];
                to[pixel + 3] = from[pixel + 3];
            }
        }
        latestWidth = width;
        latestHeight = height;
        // Raised under the same lock as the copy, so a reader that sees the new number also sees
        // its picture.
        ++frameNumber;
    }

    // Returns each buffer to the stream right after copying it. When several are waiting, each is
    // copied in turn and the last stays in latest.
    void process()
    {
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream)) {
            take(buffer->buffer);
            pw_stream_queue_buffer(stream, buffer);
        }
    }
};

namespace {

void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    // Other param ids and a null param are ignored.
    if (param && id == SPA_PARAM_Format) {
        static_cast<PipeWireScreenCapture::Stream*>(data)->formatChanged(param);
    }
}

void onProcess(void* data)
{
    static_cast<PipeWireScreenCapture::Stream*>(data)->process();
}

pw_stream_events streamEvents()
{
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.param_changed = onParamChanged;
    events.process = onProcess;
    return events;
}

// Built once at static initialization; the stream holds a pointer to this table, so it must
// outlive every stream.
const pw_stream_events kStreamEvents = streamEvents();

} // namespace

// Keeps the session inside the capture so that the session stays open as long as the capture. A
// negative descriptor or a failed connect gives null.
std::unique_ptr<PipeWireScreenCapture>
PipeWireScreenCapture::open(std::shared_ptr<PortalScreenSession> session)
{
    if (!session) {
        return nullptr;
    }
    const int descriptor = session->openPipeWireRemote();
    if (descriptor < 0) {
        return nullptr;
    }
    std::unique_ptr<PipeWireScreenCapture> capture =
        openNode(descriptor, session->streamNode(), session->streamPosition());
    if (capture) {
        capture->session = std::move(session);
    }
    return capture;
}

std::unique_ptr<PipeWireScreenCapture> PipeWireScreenCapture::openNode(int descriptor, quint32 node,
                                                                       QPoint streamPosition)
{
    initPipeWireOnce();
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<PipeWireScreenCapture> capture(new PipeWireScreenCapture);
    capture->streamPosition = streamPosition;
    capture->stream = std::make_unique<Stream>();
    Stream& stream = *capture->stream;
    // Before pw_context_connect_fd, each failure closes the descriptor here, since openNode has
    // taken it over.
    stream.loop = pw_thread_loop_new("plivora-capture", nullptr);
    if (!stream.loop) {
        ::close(descriptor);
        return nullptr;
    }
    stream.context = pw_context_new(pw_thread_loop_get_loop(stream.loop), nullptr, 0);
    if (!stream.context || pw_thread_loop_start(stream.loop) < 0) {
        ::close(descriptor);
        return nullptr;
    }
    // The loop thread is already running, so the core, stream and listener are created under its
    // lock.
    pw_thread_loop_lock(stream.loop);
    stream.core = pw_context_connect_fd(stream.context, descriptor, nullptr, 0); // owns the descriptor
    if (stream.core) {
        stream.stream = pw_stream_new(stream.core, "plivora-screen",
                                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    }
    bool connected = false;
    if (stream.stream) {
        // Stream's address is the callback data, so Stream must not move; the unique_ptr keeps it
        // in place.
        pw_stream_add_listener(stream.stream, &stream.listener, &kStreamEvents, &stream);
        uint8_t space[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
        // Offers five enum entries, the first BGRx being the default, any size from 1x1 to
        // kMaxPipeWireFrameSide, and 0 to 60 frames a second with 30 preferred.
        spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
        spa_rectangle smallestSize = SPA_RECTANGLE(1, 1);
        spa_rectangle largestSize = SPA_RECTANGLE(kMaxPipeWireFrameSide, kMaxPipeWireFrameSide);
        spa_fraction defaultRate = SPA_FRACTION(30, 1);
        spa_fraction lowestRate = SPA_FRACTION(0, 1);
        spa_fraction highestRate = SPA_FRACTION(60, 1);
        const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx,
                                   SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallestSize, &largestSize),
            SPA_FORMAT_VIDEO_framerate,
            SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &lowestRate, &highestRate)));
        // MAP_BUFFERS has PipeWire map MemFd buffers so that datas[0].data points at the pixels;
        // AUTOCONNECT links to the given node.
        connected =
            pw_stream_connect(stream.stream, PW_DIRECTION_INPUT, node,
                              pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                              &format, 1) == 0;
    }
    pw_thread_loop_unlock(stream.loop);
    if (!connected) {
        // Dropping capture here runs ~Stream, which tears down whatever parts were created.
        return nullptr;
    }
    return capture;
}

PipeWireScreenCapture::~PipeWireScreenCapture() = default;

ScreenPixels PipeWireScreenCapture::capture(const QRect& desktopRect)
{
    {
        // The copy is made only when a new frame arrived. The returned pointer points into that
        // copy, not into latest, so the PipeWire thread may overwrite latest meanwhile.
        std::lock_guard<std::mutex> lock(stream->mutex);
        if (stream->frameNumber == 0) {
            // Before the first frame, null pixels send the caller to the slower capture.
            return {};
        }
        if (stream->frameNumber != capturedFrame) {
            picture = stream->latest;
            pictureWidth = stream->latestWidth;
            pictureHeight = stream->latestHeight;
            capturedFrame = stream->frameNumber;
        }
    }
    // Desktop to stream coordinates. For example, a stream at (1920,0) and a rect of
    // (2020,100,200,50) give (100,100,200,50) in the picture.
    const QRect inStream = desktopRect.translated(-streamPosition);
    // A rectangle that reaches past the picture gives null pixels, never a clipped view.
    if (inStream.isEmpty() || !QRect(0, 0, pictureWidth, pictureHeight).contains(inStream)) {
        return {};
    }
    // Rows of picture are packed at width*4, so the line step is the full picture's row, not the
    // rectangle's.
    const int bytesPerLine = pictureWidth * 4;
    ScreenPixels pixels;
    pixels.data = picture.data() + std::size_t(inStream.y()) * std::size_t(bytesPerLine) +
                  std::size_t(inStream.x()) * 4;
    pixels.width = inStream.width();
    pixels.height = inStream.height();
    pixels.bytesPerLine = bytesPerLine;
    return pixels;
}

std::optional<QRegion> PipeWireScreenCapture::changesSinceLastCapture(const QRect& desktopRect)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (capturedFrame == 0) {
        // Before any capture it cannot tell, so every picture then counts as wholly new.
        return std::nullopt;
    }
    // Works per whole frame: no new frame means nothing changed, and a new frame marks the whole
    // rectangle.
    if (stream->frameNumber == capturedFrame) {
        return QRegion();
    }
    return QRegion(QRect(QPoint(0, 0), desktopRect.size()));
}

std::unique_ptr<ScreenCapture> createPortalScreenCapture(std::shared_ptr<PortalScreenSession> session)
{
    // Returns the concrete capture through the ScreenCapture interface.
    return PipeWireScreenCapture::open(std::move(session));
}
