/*
 * Runs the manager's download on this thread and turns its progress callback into throttled
 * signals; it always ends with exactly one end signal, which is empty when no manager was set.
 */
#include "update/ThreadDownloadUpdate.h"

#include "update/UpdateManager.h"

#include <QElapsedTimer>

ThreadDownloadUpdate::ThreadDownloadUpdate(QWidget*) {}

ThreadDownloadUpdate::~ThreadDownloadUpdate()
{
    if (isRunning() && updateManager)
        updateManager->requestStop();
    wait();
}

void ThreadDownloadUpdate::run()
{
    if (!updateManager) {
        emit sigDownloadUpdateEnded(QString());
        return;
    }
    QElapsedTimer sinceProgress;
    const QString path = updateManager->downloadUpdate([&](qint64 received, qint64 total) {
        // A report goes out on the first call, when received reaches total, or after the interval;
        // otherwise the call is dropped.
        if (sinceProgress.isValid() && received < total && sinceProgress.elapsed() < kProgressIntervalMs)
            return;
        sinceProgress.start();
        emit sigDownloadProgress(received, total);
    });
    emit sigDownloadUpdateEnded(path);
}
