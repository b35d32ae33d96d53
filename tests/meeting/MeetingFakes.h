/*
 * Fakes for the meeting tests that record what the code under test calls on them. RecordingWindow
 * takes the toolbar's slot calls and RecordingStream takes the stream calls of a StreamParameters
 * message. Both log each call as a line of text and note whether any call ran off the main thread.
 * RecordingFacade keeps its log, its streaming and pause flags, its screen answers and every
 * callback it is handed in a State block held by shared_ptr. The test keeps its own pointer to
 * that block, so it can read the log and fire the stored callbacks after the facade has been
 * handed over.
 */
#pragma once

#include "meeting/MeetingFacade.h"
#include "meeting/MeetingPayloads.h"
#include "meeting/MeetingStream.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>

// Stands in for the meeting toolbar: records every posted slot call, and on which thread it ran.
// Settings are taken as the toolbar takes them, through MeetingPayloads::meetingSettings.
class RecordingWindow : public QObject
{
    Q_OBJECT

public:
    QStringList calls;
    // Starts true and becomes false for good the first time any call runs on another thread.
    bool allOnMainThread = true;

public slots:
    // Logs the data as the hex of its byte-array conversion.
    void sltCaptureDone(QVariant data) { add("sltCaptureDone(" + data.toByteArray().toHex() + ")"); }
    void sltCaptureRefused() { add("sltCaptureRefused()"); }
    void sltCaptureGenericError() { add("sltCaptureGenericError()"); }
    void sltSettingsReceived(QJsonObject object)
    {
        // Decodes the JSON with the same helper the toolbar uses, so the log shows the device name
        // and the two flags as the toolbar reads them.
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
        // The AND keeps a single off-thread call visible however many main-thread calls follow it.
        allOnMainThread =
            allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        calls.append(call);
    }
};

// Records the facade calls of a StreamParameters message and on which thread they ran.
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
        // Set only here and never cleared by the fake, so the test resets the flag itself when it
        // needs to.
        streaming = true;
    }
    bool isStreaming() override { return streaming; }
    bool streaming = false; // from the first streamTo on, until the test says otherwise

private:
    void add(const QString& call)
    {
        allOnMainThread =
            allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        calls.append(call);
    }
};

// The toolbar's facade without screens or sockets: records every call that changes something,
// and streams as the test says. The state lives in a shared block, so that the test still reads
// it once the toolbar owns the facade.
class RecordingFacade final : public MeetingFacade
{
public:
    struct State
    {
        QStringList calls;
        // Cleared by stop().
        bool streaming = false;        // what isStreaming() answers
        // When false, streamTo is still logged, but streaming keeps its previous value.
        bool streamsOnStreamTo = true; // streamTo() makes it stream
        bool paused = false;
        int screenWidth = 1920;
        int screenHeight = 1080;
        QString grabbedScreenName = QStringLiteral("screen-0");
        // The callbacks handed to the facade are stored here rather than logged, so the test can
        // invoke them itself.
        std::function<void()> inputReceived;
        std::function<void(PortalScreenSession::Outcome, bool)> sharingHandler;
        std::function<QString()> readRestoreToken;
        std::function<void(const QString&)> writeRestoreToken;
    };

    explicit RecordingFacade(std::shared_ptr<State> state) : state(std::move(state)) {}

    void remoteInteractionActived(bool allowed) override
    {
        state->calls << QStringLiteral("remoteInteractionActived(%1)").arg(allowed ? "true" : "false");
    }
    void start() override { state->calls << QStringLiteral("start()"); }
    void streamTo(const QString& address, unsigned short port, unsigned int distantId, bool) override
    {
        // advancedMode is not logged here, unlike in RecordingStream.
        state->calls << QStringLiteral("streamTo(%1, %2, %3)").arg(address).arg(port).arg(distantId);
        // The OR means a streamTo never ends a stream that is already running, and starts one only
        // when streamsOnStreamTo is set.
        state->streaming = state->streaming || state->streamsOnStreamTo;
    }
    void setImageQuality(int quality) override
    {
        state->calls << QStringLiteral("setImageQuality(%1)").arg(quality);
    }
    void setInputReceivedCallback(std::function<void()> callback) override
    {
        state->inputReceived = std::move(callback);
    }
    void setStreamedScreen(int screenIndex) override
    {
        state->calls << QStringLiteral("setStreamedScreen(%1)").arg(screenIndex);
    }
    // The getters answer from State and are not logged, so the log holds only calls that change
    // something.
    QString getGrabbedScreenName() override { return state->grabbedScreenName; }
    int getStreamedScreenWidth() override { return state->screenWidth; }
    int getStreamedScreenHeight() override { return state->screenHeight; }
    bool isStreaming() override { return state->streaming; }
    bool isPaused() override { return state->paused; }
    void pause() override
    {
        state->paused = true;
        state->calls << QStringLiteral("pause()");
    }
    void restart() override
    {
        state->paused = false;
        state->calls << QStringLiteral("restart()");
    }
    void stop() override
    {
        // Clears both flags, so later isStreaming() and isPaused() calls answer false.
        state->streaming = false;
        state->paused = false;
        state->calls << QStringLiteral("stop()");
    }
    void setSharingHandler(std::function<void(PortalScreenSession::Outcome, bool)> handler) override
    {
        state->sharingHandler = std::move(handler);
    }
    void setRestoreTokenStore(std::function<QString()> read,
                              std::function<void(const QString&)> write) override
    {
        state->readRestoreToken = std::move(read);
        state->writeRestoreToken = std::move(write);
    }

private:
    std::shared_ptr<State> state;
};
