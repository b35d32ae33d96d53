#pragma once

#include "update/UpdateLimits.h"
#include "update/UpdateProtocol.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <functional>

// Asks a room whether a newer client exists ("check") and downloads it ("get"), each over a fresh
// TCP connection to the room's port. The room decides; the client only says who it is.
//
// Threads: checkUpdate() and downloadUpdate() block for up to their overall limits and run on a
// worker thread, never both at once; the setters are called before, getUpdateResponse() after (the
// response is atomic all the same). requestStop() may come from any thread.
// Failures are return values: false, or an empty path; nothing is thrown.
class UpdateManager
{
public:
    // Bytes received so far and the announced total, on the downloading thread.
    using ProgressCallback = std::function<void(qint64 receivedBytes, qint64 totalBytes)>;

    static constexpr const char* folderName = "PlivoraClient";
    static constexpr const char* fileName = "updater";
    static constexpr const char* fileSuffix = ".dmg";

    UpdateManager() = default;

    void setApplicationInformation(const QString& name, const QString& version,
                                   const QString& protocolVersion);
    void setHost(const QHostAddress& address, unsigned short port);
    void init() {}

    // True when a verdict byte was read; the response then follows it (an unknown byte leaves it).
    bool checkUpdate();
    // The full path of the downloaded image, or empty on any failure; no image is then left
    // under that path by this download (an older one stays).
    QString downloadUpdate();
    QString downloadUpdate(const ProgressCallback& progress);

    // 0 up to date, 1 update required, 2 optional update, 3 client too recent, 4 no update;
    // the last successful check's, 0 before any.
    int getUpdateResponse() const { return updateResponse.load(std::memory_order_acquire); }
    // The answer a failed check keeps: the window's last known one.
    void setUpdateResponse(int response) { updateResponse.store(response, std::memory_order_release); }
    // The platform the room is told about; a build setting (PLIVORA_UPDATE_PLATFORM_NAME).
    QString getPlatformName() const;
    // False when the build turned the check off (PLIVORA_UPDATE_CHECK=OFF, for distribution
    // packages, which the system's package manager updates).
    static bool isCheckBuilt();

    // Ends the running and every later exchange at its next poll, as a failure (for shutdown).
    void requestStop() { stopRequested.store(true, std::memory_order_release); }

    void setLimits(const UpdateLimits& newLimits) { limits = newLimits; }
    // Where the image's folder is made; the system's temporary folder unless set.
    void setTemporaryFolder(const QString& folder) { temporaryFolder = folder; }
    // The folder and file the image goes to.
    QString downloadFolder() const;
    QString downloadPath() const;

private:
    UpdateProtocol::ClientIdentity identity() const;
    // The check's exchange: where it stopped, or null when a verdict byte was read.
    const char* exchangeCheck();

    QString applicationName;
    QString applicationVersion;
    QString protocolVersion;
    QHostAddress serverAddress;
    quint16 serverPort = 0;
    std::atomic<int> updateResponse{0};
    std::atomic<bool> stopRequested{false};
    UpdateLimits limits;
    QString temporaryFolder;
};
