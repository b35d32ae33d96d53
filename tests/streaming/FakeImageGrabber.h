#pragma once

#include "streaming/ImageGrabber.h"

#include <QQueue>
#include <mutex>

#include <atomic>

// Hands out the pictures a test queued, one at a time, and counts how many were taken.
class FakeImageGrabber : public ImageGrabber
{
public:
    void queuePicture(const ImageInfo& picture)
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_pictures.enqueue(picture);
        }
        // Emitted after the lock is released, so a slot on this thread that calls
        // getImageGenerated does not lock the mutex a second time.
        pictureReady();
    }
    int taken() const { return m_taken; }
    int waiting() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_pictures.size();
    }

    void setGrabbedScreen(int) override {}
    QString getGrabbedScreenName() override { return QStringLiteral("fake"); }
    int getScreenWidth() override { return 0; }
    int getScreenHeight() override { return 0; }
    bool hasImageGenerated() override { return waiting() > 0; }
    ImageInfo getImageGenerated() override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        // An empty queue yields a default ImageInfo and leaves the taken count as it was.
        if (m_pictures.isEmpty())
            return ImageInfo();
        ++m_taken;
        return m_pictures.dequeue();
    }
    int getStatus() override { return 0; }
    void stop() override {}

    // A picture with a diagonal gradient that moves with the id, so frames differ.
    static ImageInfo gradientPicture(int id, int width, int height)
    {
        ImageInfo picture;
        picture.id = id;
        picture.width = width;
        picture.height = height;
        picture.bytesPerLine = width * 3;
        picture.data = QByteArray(width * height * 3, Qt::Uninitialized);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Three bytes per pixel, rows packed; with id 2 at x 10 the first byte is (10 + 8)
                // & 0xFF = 18.
                char* pixel = picture.data.data() + (y * width + x) * 3;
                pixel[0] = char((x + id * 4) & 0xFF);
                pixel[1] = char((y * 2) & 0xFF);
                pixel[2] = char((x + y) & 0xFF);
            }
        }
        picture.captureTime = QDateTime::currentDateTime();
        return picture;
    }

protected:
    void run() override {}

private:
    mutable std::mutex m_lock;
    QQueue<ImageInfo> m_pictures;
    std::atomic<int> m_taken{0};
};
