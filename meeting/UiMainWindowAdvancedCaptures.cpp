// The meeting toolbar's screenshots: the room display's picture (10, answered by 11, 12 or 13),
// saved where the user chooses, and local screenshots sent through the capture queue.
#include "meeting/FileSendRules.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingFacade.h"
#include "meeting/ToolbarDialogs.h"
#include "meeting/UiMainWindowAdvanced.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace Plivora::Advanced {

namespace {
// The toolbar hides this long before a local screenshot, so that it is not in the picture.
constexpr int kHideBeforeGrabMs = 100;
} // namespace

void UiMainWindowAdvanced::stlButtonCaptureClicked()
{
    if (!controller->state().screenshotsAllowed)
        return;
    // One request at a time: each outcome (saved, cancelled, refused, error) releases it.
    if (captureRequestPending)
        return;
    captureRequestPending = true;
    setControlVisible("LoaderImage", true);
    controller->sendCaptureRequest();
}

void UiMainWindowAdvanced::sltCaptureDone(QVariant data)
{
    // Only the answer to the one request: anything else would open a dialog nobody asked for.
    if (!captureRequestPending)
        return;
    if (sendQueue->transfers().transfersInProgress == 0)
        setControlVisible("LoaderImage", false);
    const QString proposal =
        FileSendRules::roomCaptureProposal(captureFolder, now().date(), tr("capture.filename.suffix"));
    const QString path =
        dialogs->saveFileName(this, tr("capture.save.title"), proposal, tr("capture.save.filter"));
    captureRequestPending = false;
    if (path.isEmpty())
        return; // cancelled: the picture is dropped
    captureFolder = QFileInfo(path).absolutePath();
    sltCaptureDoneThread(data, path);
}

void UiMainWindowAdvanced::sltCaptureDoneThread(QVariant data, QString path)
{
    // A picture of tens of megabytes on a slow disk would hold the toolbar: written by a worker,
    // which reports a failure back here.
    const QByteArray bytes = data.toByteArray();
    pictureWriter.setMaxThreadCount(1);
    pictureWriter.start([this, bytes, path] {
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written)
            QMetaObject::invokeMethod(
                this,
                [this, path] {
                    showMessage(tr("capture.error.write.title"), tr("capture.error.write.text").arg(path));
                },
                Qt::QueuedConnection);
    });
}

void UiMainWindowAdvanced::sltCaptureRefused()
{
    if (!captureRequestPending)
        return;
    setControlVisible("LoaderImage", false);
    captureRequestPending = false;
    showMessage(tr("capture.error.refused.title"), tr("capture.error.refused.text"));
}

void UiMainWindowAdvanced::sltCaptureGenericError()
{
    if (!captureRequestPending)
        return;
    setControlVisible("LoaderImage", false);
    captureRequestPending = false;
    showMessage(tr("capture.error.generic.title"), tr("capture.error.generic.text"));
}

void UiMainWindowAdvanced::stlButtonUploadCaptureClicked()
{
    // The toolkit's grab gives no picture of a Wayland desktop, whose screen only its portal shares.
    if (!screenSharing) {
        explainSharingUnavailable();
        return;
    }
    if (!screenshotsPossible) {
        showMessage(tr("capture.unavailable.title"), tr("capture.unavailable.text"));
        return;
    }
    hide();
    QTimer::singleShot(kHideBeforeGrabMs, this, &UiMainWindowAdvanced::sltDoGrabCapture);
}

void UiMainWindowAdvanced::sltDoGrabCapture()
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        show();
        return;
    }
    const QString path =
        folder + QLatin1Char('/') +
        FileSendRules::localCaptureFileName(now(), tr("localCaptureToPlivora.filename.suffix"));
    if (sendQueue->isCaptureQueued(path)) {
        show();
        return;
    }
    // The facade's grabbed screen is shared with the stream: it follows the configured screen.
    facade->setStreamedScreen(chosenScreen());
    const QImage picture = grabScreen(facade->getGrabbedScreenName());
    show();
    // No screen of that name, or a picture that cannot be written: nothing to send.
    if (picture.isNull() || !picture.save(path, "PNG"))
        return;
    sltDoUploadCapture(path);
}

void UiMainWindowAdvanced::sltDoUploadCapture(QString path)
{
    sendQueue->sendCapture(path);
}

} // namespace Plivora::Advanced
