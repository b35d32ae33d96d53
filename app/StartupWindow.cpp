/*
 * Builds a small window with the client name as its title and the version centred in a label. It
 * creates the listening side of the single-instance guard and starts it listening. A failed listen
 * is ignored.
 */
#include "app/StartupWindow.h"

#include "app/ApplicationVersion.h"
#include "app/InstanceGuard.h"

#include <QLabel>
#include <QVBoxLayout>

StartupWindow::StartupWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Plivora Client"));
    setObjectName(QStringLiteral("StartupWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("Plivora Client V%1").arg(QLatin1String(ApplicationVersion)), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // This is the initial size in pixels. The label's centre alignment keeps the version in the
    // middle of it.
    resize(500, 252);

    guard = new InstanceGuardServer(this, this);
    guard->listen(); // failure: runs without a listener, as a later instance will
}

StartupWindow::~StartupWindow() = default;
