#pragma once

#include <QWidget>

class InstanceGuardServer;

// The first window of the client; it owns the listening side of the single-instance guard
// for as long as it lives.
class StartupWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StartupWindow(QWidget* parent = nullptr);
    ~StartupWindow() override;

private:
    InstanceGuardServer* guard = nullptr;
};
