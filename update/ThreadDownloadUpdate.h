#pragma once

#include <QThread>

class QWidget;
class UpdateManager;

// Runs one download of the update manager on a thread of its own and reports its end. The manager
// is not owned and outlives the thread. The signals are emitted on this thread; connected to a
// window they arrive queued on the GUI thread. The destructor stops a running download and waits.
class ThreadDownloadUpdate : public QThread
{
    Q_OBJECT

public:
    // Progress signals come at most this often, and once more for the last frame.
    static constexpr int kProgressIntervalMs = 100;

    explicit ThreadDownloadUpdate(QWidget* parent = nullptr); // the parent is not used
    ~ThreadDownloadUpdate() override;

    // Before start().
    void setUpdateManager(UpdateManager* manager) { updateManager = manager; }

signals:
    // The downloaded image's path, or an empty text when the download failed.
    void sigDownloadUpdateEnded(const QString& path);
    // Bytes received of the announced total.
    void sigDownloadProgress(qint64 receivedBytes, qint64 totalBytes);

protected:
    void run() override;

private:
    UpdateManager* updateManager = nullptr;
};
