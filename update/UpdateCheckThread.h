#pragma once

#include <QHostAddress>
#include <QThread>

class UpdateManager;

// Runs one check of the update manager on a thread of its own. Started and owned by the GUI
// thread's object that holds it; the room to ask is given before start(), so the thread reads
// nothing of its owner. sigUpdateChecked is emitted on this thread: connected to an object of the
// GUI thread, it arrives there queued. The destructor asks the manager to stop and joins.
class UpdateCheckThread : public QThread
{
    Q_OBJECT

public:
    UpdateCheckThread() = default;
    ~UpdateCheckThread() override;

    // Before start(); the manager is not owned and outlives the thread.
    void setUpdateManager(UpdateManager* manager) { updateManager = manager; }
    // The room asked by the next run; none (a null address): the run asks nobody.
    void setRoom(const QHostAddress& address, quint16 port);

    // Asks the running check to stop and waits for the thread, logging a join that takes longer
    // than timeoutMs (the check's own limits end it in any case).
    void stopAndJoin(int timeoutMs = 5000);

signals:
    // The check has ended; the manager holds its response.
    void sigUpdateChecked();

protected:
    void run() override;

private:
    UpdateManager* updateManager = nullptr;
    QHostAddress roomAddress;
    quint16 roomPort = 0;
};
