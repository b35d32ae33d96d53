#pragma once

#include "platform/Clock.h"
#include "streaming/ImageCompressor.h"
#include "streaming/OneSlotMailbox.h"

#include <QElapsedTimer>
#include <mutex>

#include <atomic>
#include <memory>

// An encoder whose frames are "frame-<id>", "frame-<id>-key" for key frames, padded to a
// size that the test may set. The first frame and the one after a key-frame request are key
// frames. In endless mode a new frame is ready as soon as the previous one was taken (made
// when the next reader looks, so that a request made meanwhile applies to it). Records when
// each frame was taken: on the clock given, or in real milliseconds since construction.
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
    void setFrameBytes(int frameBytes) { m_frameBytes = frameBytes; }
    // Before the frames are taken.
    void setClock(std::shared_ptr<Clock> clock) { m_takenClock = std::move(clock); }
    int taken() const { return m_taken; }
    int keyFrameRequests() const { return m_keyFrameRequests; }
    // What the manager last said of the rooms' pacing.
    bool consumerPaced() const { return m_consumerPaced; }
    void setConsumerPaced(bool paced) override { m_consumerPaced = paced; }
    QList<qint64> takenAtMs() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_takenAtMs;
    }

    void init() override {}
    void setImageGrabber(ImageGrabber*) override {}
    bool hasFrameGenerated() override
    {
        if (m_endless && !m_slot.isFull())
            publishNext();
        return m_slot.isFull();
    }
    void requestKeyFrame() override
    {
        ++m_keyFrameRequests;
        m_keyFrameRequested = true;
    }
    ImageInfo getFrameGenerated() override { return ImageInfo(); }
    ImageInfo getKeyframeGenerated() override
    {
        const ImageInfo frame = m_slot.take().value_or(ImageInfo());
        if (!frame.data.isEmpty()) {
            ++m_taken;
            std::lock_guard<std::mutex> locker(m_lock);
            m_takenAtMs.append(m_takenClock ? m_takenClock->nowMs() : m_clock.elapsed());
        }
        return frame;
    }
    int getLastKeyframeId() override { return m_lastId; }
    int getLastFrameId() override { return -1; }
    void setTargetSize(QSize) override {}
    void stop() override {}
    Codec GetCodec() override { return CodecH264; }

private:
    std::atomic<bool> m_consumerPaced{false};
    void publishNext()
    {
        std::lock_guard<std::mutex> locker(
            m_publishLock); // the test's thread and the reader's may both publish
        if (m_slot.isFull())
            return;
        ImageInfo frame;
        frame.id = m_nextId++;
        frame.keyFrame = frame.id == 0 || m_keyFrameRequested.exchange(false);
        frame.data = "frame-" + QByteArray::number(frame.id) + (frame.keyFrame ? "-key" : "");
        if (frame.data.size() < m_frameBytes)
            frame.data.append(QByteArray(m_frameBytes - frame.data.size(), '.'));
        m_lastId = frame.id;
        m_slot.tryPut(frame);
    }

    OneSlotMailbox<ImageInfo> m_slot;
    std::atomic<bool> m_endless{false};
    std::atomic<int> m_nextId{0};
    std::atomic<int> m_lastId{-1};
    std::atomic<int> m_taken{0};
    std::atomic<int> m_frameBytes{0};
    std::atomic<bool> m_keyFrameRequested{false};
    std::atomic<int> m_keyFrameRequests{0};
    mutable std::mutex m_lock;
    std::mutex m_publishLock;
    QList<qint64> m_takenAtMs;
    QElapsedTimer m_clock;
    std::shared_ptr<Clock> m_takenClock;
};
