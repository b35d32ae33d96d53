#include "PreviewWindow.h"

#include <QLabel>

PreviewWindow::PreviewWindow(const QString& descriptionFile, const QString& windowName)
{
    setDescriptionFile(descriptionFile);
    setUiName(windowName);
    loadUi();
}

QWidget* PreviewWindow::addControlCustum(const ControlInfo& info, QWidget* parent)
{
    if (info.type != "UiTextboxCode")
        return nullptr;
    auto* box = new QLabel(parent);
    box->setScaledContents(true);
    box->setGeometry(info.x, info.y, info.width, info.height);
    box->setPixmap(QPixmap(resourcePath(info.backgroundImage)));
    return box;
}
