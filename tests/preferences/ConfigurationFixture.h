#pragma once

#include "FakePreferenceDialogs.h"
#include "app/SettingsFile.h"
#include "input/AccessibilityCheck.h"
#include "preferences/UiConfigurationWindow.h"
#include "support/MachineConfigFolder.h"
#include "support/TemporaryHome.h"
#include "ui/UiCustomButton.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSemaphore>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <memory>

// Stands in for the one-second pauses of the accessibility wait (virtual time): each pause is
// counted and lasts until the test lets the next check happen, or ends the waits.
class SteppedPause
{
public:
    AccessibilityWait::Pause pause()
    {
        return [this](std::chrono::milliseconds interval) {
            ++pauses;
            if (interval != AccessibilityWait::kPollInterval)
                otherInterval = true;
            const bool stepped = steps.tryAcquire(1, 10000); // a forgotten step ends the wait
            return stepped && !ending;
        };
    }
    void nextCheck() { steps.release(); }
    void endWaits()
    {
        ending = true;
        steps.release(100);
    }
    int count() const { return pauses.load(); }
    bool allOneSecond() const { return !otherInterval.load(); }

private:
    QSemaphore steps;
    std::atomic<int> pauses{0};
    std::atomic<bool> otherInterval{false};
    std::atomic<bool> ending{false};
};

// The accessibility permission as the test sets it, with the checks made (from any thread).
struct FakePermission
{
    std::atomic<bool> granted{true};
    std::atomic<int> prompts{0}; // checks that asked the system to prompt the user
    std::atomic<int> checks{0};  // checks without a prompt
};

// A configuration window in a fresh home folder, with the dialogs answered by the test, the
// permission check answered by `permission` and the accessibility wait paused by `pauses`. The
// signals the window emits are noted in order.
struct ConfigurationFixture
{
    TemporaryHome home;
    MachineConfigFolder machineFolder{home.path() + QStringLiteral("/etc")}; // no policy unless given
    FakePreferenceDialogs::Answers dialogs;
    // Shared with the accessibility wait's thread.
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    SteppedPause pauses;
    QStringList signalLog;
    std::unique_ptr<Plivora::UiConfigurationWindow> window;

    // The settings file as the test wants it before the window first reads it; empty: none.
    // Without screen sharing: the window of a session without X. policy: the machine's
    // "policy.json"; empty: none. desktopChoosesScreen: a Wayland session's portal asks.
    explicit ConfigurationFixture(const QByteArray& settings = QByteArray(), bool screenSharing = true,
                                  const QByteArray& policy = QByteArray(), bool desktopChoosesScreen = false)
    {
        AccessibilityCheck::setProbe([permission = permission](bool prompt) {
            ++(prompt ? permission->prompts : permission->checks);
            return permission->granted.load();
        });
        if (!settings.isEmpty())
            writeSettings(settings);
        if (!policy.isEmpty())
            writePolicy(policy);
        window =
            std::make_unique<Plivora::UiConfigurationWindow>(nullptr, screenSharing, desktopChoosesScreen);
        window->setDialogs(std::make_unique<FakePreferenceDialogs>(dialogs));
        window->setAccessibilityPause(pauses.pause());
        auto* w = window.get();
        QObject::connect(w, &Plivora::UiConfigurationWindow::configurationUpdated, w,
                         [this] { signalLog << QStringLiteral("configurationUpdated"); });
        QObject::connect(w, &Plivora::UiConfigurationWindow::userNameChanged, w, [this](const QString& name) {
            signalLog << QStringLiteral("userNameChanged ") + name;
        });
        QObject::connect(w, &Plivora::UiConfigurationWindow::remoteControlAuthorizationChanged, w,
                         [this](bool on) {
                             signalLog << QStringLiteral("remoteControlAuthorizationChanged ") +
                                              QLatin1String(on ? "true" : "false");
                         });
        QObject::connect(w, &Plivora::UiConfigurationWindow::accessibilityObtained, w,
                         [this] { signalLog << QStringLiteral("accessibilityObtained"); });
    }
    ~ConfigurationFixture()
    {
        pauses.endWaits();
        window.reset(); // ends a running accessibility wait before its probe goes
        AccessibilityCheck::setProbe({});
        AccessibilityCheck::setVersionProbe({});
    }

    // Opened from the entry window's button, as the user sees it.
    void open(int profile = Plivora::UiConfigurationWindow::CodeWindowProfile)
    {
        window->setProfile(profile);
        window->show();
    }
    void click(const char* name) const
    {
        auto* button = window->getControl<UiCustomButton>(QLatin1String(name));
        QVERIFY2(button, name);
        emit button->clicked();
    }
    void close() const { click("CloseButton"); }
    // Shown with the window: a control of an earlier description is gone, or hidden with it.
    bool shown(const char* name) const
    {
        QWidget* control = window->getControlByName(QLatin1String(name));
        return control && control->isVisibleTo(window.get());
    }
    QString text(const char* name) const
    {
        auto* label = window->getControl<QLabel>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label>");
    }
    QString switchImage(const char* name) const
    {
        auto* button = window->getControl<UiCustomButton>(QLatin1String(name));
        return button ? button->getCurrentImage() : QString();
    }

    static void writeSettings(const QByteArray& content)
    {
        QDir().mkpath(SettingsFile::folderPath());
        QFile file(SettingsFile::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    void writePolicy(const QByteArray& content) const
    {
        QDir().mkpath(home.path() + QStringLiteral("/etc"));
        QFile file(home.path() + QStringLiteral("/etc/policy.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    static QByteArray settingsText()
    {
        QFile file(SettingsFile::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QJsonObject settings() { return QJsonDocument::fromJson(settingsText()).object(); }
};

// A settings file with every member set, English, remote control on and screen 0.
inline QByteArray englishSettings(int screen = 0)
{
    return QStringLiteral(R"({"CapturePath":"/tmp","ConfigIsOnTop":false,"ConfigRemoteControl":true,)"
                          R"("Langage":"English","ScreenId":%1,"UserName":"Ann"})")
        .arg(screen)
        .toUtf8();
}
