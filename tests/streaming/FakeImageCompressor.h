#pragma once

#include "streaming/ImageCompressor.h"
#include "streaming/OneSlotMailbox.h"

#include <QElapsedTimer>
#include <QMutex>

#include <atomic>

// An encoder whose frames are "frame-<id>". In endless mode a new frame is ready as soon as
// the previous one was taken. Records when each frame was taken.
class FakeImageCompressor : public ImageCompressor
{
public:
    FakeImageCompressor() { m_clock.start(); }

    void setEndless(bool endless)
    {
        m_endless = endless;
        if (endless && !m_slot.isFull())
            publishNext();
    }
    int taken() const { return m_taken; }
    QList<qint64> takenAtMs() const
    {
        QMutexLocker locker(&m_lock);
        return m_takenAtMs;
    }

    void init() override {}
    void setImageGrabber(ImageGrabber*) override {}
    bool hasFrameGenerated() override { return m_slot.isFull(); }
    ImageInfo getFrameGenerated() override { return ImageInfo(); }
    ImageInfo getKeyframeGenerated() override
    {
        const ImageInfo frame = m_slot.take().value_or(ImageInfo());
        if (!frame.data.isEmpty()) {
            ++m_taken;
            QMutexLocker locker(&m_lock);
            m_takenAtMs.append(m_clock.elapsed());
        }
        if (m_endless)
            publishNext();
        return frame;
    }
    int getLastKeyframeId() override { return m_lastId; }
    int getLastFrameId() override { return -1; }
    void setTargetSize(QSize) override {}
    void stop() override {}
    Codec GetCodec() override { return CodecH264; }

private:
    void publishNext()
    {
        ImageInfo frame;
        frame.id = m_nextId++;
        frame.data = "frame-" + QByteArray::number(frame.id);
        m_lastId = frame.id;
        m_slot.tryPut(frame);
    }

    OneSlotMailbox<ImageInfo> m_slot;
    std::atomic<bool> m_endless{false};
    std::atomic<int> m_nextId{0};
    std::atomic<int> m_lastId{-1};
    std::atomic<int> m_taken{0};
    mutable QMutex m_lock;
    QList<qint64> m_takenAtMs;
    QElapsedTimer m_clock;
};
