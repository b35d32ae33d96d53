/*
 * Answers command-line requests without a window, checks that the session has a usable display,
 * and hands the focus to a running instance if there is one. Only then does it build the
 * application, load the translation and show the code window. The event loop's status becomes the
 * exit status, after an explicit teardown.
 */
#include "app/ApplicationVersion.h"
#include "app/CommandLineAnswer.h"
#include "app/InstanceGuard.h"
#include "app/LanguageChoice.h"
#include "app/RuntimeFolder.h"
#include "app/UiCodeWindow.h"
#include "platform/AppNapFluxActivity.h"
#include "platform/DisplayCheck.h"
#include "platform/SessionCapabilities.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineAnswer answer = commandLineAnswer(arguments);
    // Requests that need no window print their answer and exit before any Qt object exists.
    if (!answer.openWindow) {
        std::fputs(qPrintable(answer.standardOutput), stdout);
        std::fputs(qPrintable(answer.standardError), stderr);
        return answer.status;
    }

    const QString program = QStringLiteral("plivora-client");
    const SessionCapabilities session = decideSessionCapabilities(currentSessionEnvironment());
    if (!session.problem.isEmpty()) {
        std::fputs(qPrintable(missingDisplayMessage(program, session.problem)), stderr);
        return 1;
    }
    // Set before QApplication is built, because the platform plugin is chosen during its
    // construction.
    if (!session.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", session.platform);
    if (!session.screenSharing)
        std::fputs(qPrintable(screenSharingUnavailableNote(program, session)), stderr);

    // The windows scale themselves from the screen's density.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);

    settleRuntimeFolder();

    // Another instance of this user answers: hand it the focus and leave at once.
    if (InstanceGuard::notifyRunningInstance(
            InstanceGuard::startupTokenFromEnvironment(QProcessEnvironment::systemEnvironment())))
        return 0;

    auto translator = std::make_unique<QTranslator>();
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MainWidget/asset_connexion_logo.svg")));
    // Wayland compositors match the windows to the menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLIVORA_APP_ID));

    // The catalogue suffix comes from the saved language choice or, failing that, the system
    // locale name.
    const QString catalogue = findCatalogue(catalogueRoots(QCoreApplication::applicationDirPath()),
                                            catalogueSuffix(getConfigLangue(), QLocale::system().name()));
    if (!catalogue.isEmpty())
        translator->load(catalogue); // a missing catalogue leaves the source texts
    QCoreApplication::installTranslator(translator.get());

    std::unique_ptr<AppNapFluxActivity> activity(AppNapFluxActivity::getNewActivity());
    if (activity)
        activity->beginActivity();

    auto window = std::make_unique<UiCodeWindow>(nullptr, session);
    window->show();
    const int status = application->exec();

    if (activity)
        activity->endActivity();
    // Teardown runs in a set order: the activity ends first, the window goes while the application
    // still exists, and the translator is freed last.
    activity.reset();
    window.reset();
    application.reset();
    translator.reset();
    return status;
}
