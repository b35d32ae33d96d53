#pragma once

#include "ui/UiFreeWindow.h"

// Any window of the description, as its description alone builds it: no window class hides
// or fills anything. The code box of the entry window is the real one.
class PreviewWindow : public UiFreeWindow
{
    Q_OBJECT

public:
    PreviewWindow(const QString& descriptionFile, const QString& windowName);

    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override;
};
