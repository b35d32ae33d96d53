#pragma once

#include "meeting/MeetingPayloads.h"
#include "meeting/MeetingStream.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariant>

// Stands in for the meeting toolbar: records every posted slot call, and on which thread it ran.
// Settings are taken as the toolbar takes them, through MeetingPayloads::meetingSettings.
class RecordingWindow : public QObject
{
    Q_OBJECT

public:
    QStringList calls;
    bool allOnMainThread = true;

public slots:
    void sltCaptureDone(QVariant data) { add("sltCaptureDone(" + data.toByteArray().toHex() + ")"); }
    void sltCaptureRefused() { add("sltCaptureRefused()"); }
    void sltCaptureGenericError() { add("sltCaptureGenericError()"); }
    void sltSettingsReceived(QJsonObject object)
    {
        const MeetingPayloads::MeetingSettings settings = MeetingPayloads::meetingSettings(object);
        add(QStringLiteral("sltSettingsReceived(%1, screenshots %2, full screen %3)")
                .arg(settings.deviceName, settings.screenshotsAllowed ? "on" : "off",
                     settings.fullscreenOffered ? "on" : "off"));
    }
    void sltUpdateFluxButtonState() { add("sltUpdateFluxButtonState()"); }
    void stlConnectionStopped() { add("stlConnectionStopped()"); }

private:
    void add(const QString& call)
    {
        allOnMainThread =
            allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        calls.append(call);
    }
};

// Records the facade calls of a type 9 and on which thread they ran.
class RecordingStream final : public MeetingStream
{
public:
    QStringList calls;
    bool allOnMainThread = true;

    void remoteInteractionActived(bool allowed) override
    {
        add(QStringLiteral("remoteInteractionActived(%1)").arg(allowed ? "true" : "false"));
    }
    void start() override { add(QStringLiteral("start()")); }
    void streamTo(const QString& address, unsigned short port, unsigned int distantId,
                  bool advancedMode) override
    {
        add(QStringLiteral("streamTo(%1, %2, %3, %4)")
                .arg(address)
                .arg(port)
                .arg(distantId)
                .arg(advancedMode ? "true" : "false"));
    }

private:
    void add(const QString& call)
    {
        allOnMainThread =
            allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        calls.append(call);
    }
};
