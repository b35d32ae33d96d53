/*
 * Builds one named window of a description file, setting the file and name before loadUi; only
 * UiTextboxCode controls get their own class.
 */
#include "PreviewWindow.h"

#include "ui/UiCodeTextbox.h"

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
    return UiCodeTextbox::create(info, parent, this);
}
