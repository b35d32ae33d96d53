#pragma once

#include "app/SettingsFile.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingMessages.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "preferences/UiConfigurationWindow.h"
#include "ui/UiCustomButton.h"

#include "MeetingFakes.h"
#include "RawRoom.h"
#include "support/TemporaryHome.h"

#include <QtTest>

#include <functional>
#include <memory>

using Plivora::UiConfigurationWindow;
using Plivora::Advanced::UiMainWindowAdvanced;

inline QByteArray streamParameters()
{
    return MeetingMessages::jsonBody(MeetingMessageType::StreamParameters,
                                     {{"Port", 5600}, {"ID", 7}, {"Ip", "127.0.0.1"}});
}

inline UserSettings settings(int screen = 0, bool remoteControl = false)
{
    UserSettings values;
    values.screenId = screen;
    values.userName = QStringLiteral("Ann");
    values.configRemoteControl = remoteControl;
    values.langage = QStringLiteral("English");
    return values;
}

// One toolbar as the entry window sets it up, with its own settings file and a room to join.
struct Fixture
{
    TemporaryHome home;
    std::shared_ptr<RecordingFacade::State> facade = std::make_shared<RecordingFacade::State>();
    UiFreeWindow entry; // stands in for the entry window
    std::unique_ptr<UiConfigurationWindow> configuration;
    std::unique_ptr<UiMainWindowAdvanced> window;
    RawRoom room;
    QList<int> processEnds;

    explicit Fixture(const UserSettings& values = settings(),
                     const std::function<void(UiMainWindowAdvanced::Platform&)>& adjust = {})
    {
        SettingsFile::saveConfiguration(values);
        UiMainWindowAdvanced::Platform platform;
        platform.facade = std::make_unique<RecordingFacade>(facade);
        platform.ownTimer = false; // the test ticks
        platform.processEnd = [this](int status) { processEnds.append(status); };
        if (adjust)
            adjust(platform);
        // As the entry window makes them: both know whether the session can share the screen.
        configuration = std::make_unique<UiConfigurationWindow>(nullptr, platform.screenSharing);
        window = std::make_unique<UiMainWindowAdvanced>(std::move(platform));
        window->setUiConfigurationWindow(configuration.get());
        window->loadConfiguration();
        window->setUiBeaconsWindow(&entry);
    }
    ~Fixture()
    {
        window.reset();
        configuration.reset();
    }

    // Joins the room and reads the opening line, with the room listening on 127.0.0.3.
    bool join()
    {
        if (!room.listen(QStringLiteral("127.0.0.3")))
            return false;
        return rejoin();
    }
    bool rejoin()
    {
        Kov::Network::ServerItem server;
        server.ipAddress = room.address().toString();
        server.port = room.port();
        server.type = 2;
        window->setServerItem(server, QStringLiteral("AB12C"));
        window->show();
        return room.accept() && room.readBody() == MeetingMessages::openingLine();
    }
    // The next type the client sends, keep-alives skipped; 0 when none came.
    qint32 nextType() { return MeetingPayloads::messageType(room.readBody()).value_or(0); }
    // Nothing was sent since the last read: a capture request sent now is the next body.
    bool sentNothing()
    {
        window->meeting().sendCaptureRequest();
        return nextType() == qint32(MeetingMessageType::CaptureRequest);
    }

    UiCustomButton* button(const char* name) const { return window->getControl<UiCustomButton>(name); }
    QWidget* control(const char* name) const { return window->getControlByName(name); }
    bool shown(const char* name) const { return !control(name)->isHidden(); }
    bool usable(const char* name) const { return shown(name) && control(name)->isEnabled(); }
    int imageOf(const char* name) const
    {
        const UiCustomButton* b = button(name);
        const QString current = b->getCurrentImage();
        return current == b->getImage1()   ? 1
               : current == b->getImage2() ? 2
               : current == b->getImage3() ? 3
                                           : 0;
    }
    // Streaming as the toolbar sees it after a click and the room's answer.
    bool startStreaming()
    {
        window->stlButtonFluxClicked();
        if (nextType() != qint32(MeetingMessageType::ScreenSize) ||
            nextType() != qint32(MeetingMessageType::StreamRequest))
            return false;
        room.sendBody(streamParameters());
        if (!QTest::qWaitFor([this] { return facade->streaming; }, 5000))
            return false;
        window->tick();
        return window->isStreamingShown();
    }
};
