/*
 * Runs one check against the room given beforehand, and always emits sigUpdateChecked, even when
 * no manager or room was set.
 */
#include "update/UpdateCheckThread.h"

#include "update/UpdateLog.h"
#include "update/UpdateManager.h"

UpdateCheckThread::~UpdateCheckThread()
{
    stopAndJoin();
}

void UpdateCheckThread::setRoom(const QHostAddress& address, quint16 port)
{
    roomAddress = address;
    roomPort = port;
}

void UpdateCheckThread::stopAndJoin(int timeoutMs)
{
    if (!isRunning())
        return;
    if (updateManager)
        updateManager->requestStop();
    // A timed-out wait is only logged; the second wait blocks until run() returns, so the object
    // is never destroyed while the thread still uses it.
    if (!wait(static_cast<unsigned long>(timeoutMs))) {
        qCWarning(lcUpdate) << "the update check is still running after" << timeoutMs << "ms of its stop";
        wait();
    }
}

void UpdateCheckThread::run()
{
    if (updateManager && !roomAddress.isNull()) {
        updateManager->setHost(roomAddress, roomPort);
        updateManager->checkUpdate();
    }
    emit sigUpdateChecked();
}
