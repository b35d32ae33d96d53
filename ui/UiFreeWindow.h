#pragma once

#include "ui/ControlInfo.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <vector>

class QKeyEvent;
class QMouseEvent;

// The base of every window of the client: a frameless, translucent window built from one
// window of the description (InterfaceConfigurator). It creates the described controls (a
// subclass creates its own control types in addControlCustum), finds them by name, scales
// itself and its controls to the density of the screen it lies on, and can be dragged by
// any part. GUI thread only.
class UiFreeWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit UiFreeWindow(QWidget* parent = nullptr);
    ~UiFreeWindow() override;

    // The "WindowsName" that the next loadUi() builds.
    void setUiName(const QString& name);
    QString getUiName() const { return uiName; }
    // A description file to read instead of the usual source (empty: the usual source).
    void setDescriptionFile(const QString& path) { descriptionFile = path; }

    void loadUi();
    void unloadUi();

    // The widget registered under the name; null when none is (or it was deleted).
    QWidget* getControlByName(const QString& name) const;
    template <class T> T* getControl(const QString& name) const
    {
        return qobject_cast<T*>(getControlByName(name));
    }

    QWidget* addControl(const ControlInfo& info, QWidget* parent);
    void addListControls(const std::vector<ControlInfo>& controls, QWidget* parent);

    // The picture at the given size: SVG is rasterised at exactly that size, other formats
    // keep their own. An unknown path gives an empty picture. Pictures larger than
    // BoundedPicture::kMaxPixels are drawn smaller, in the same proportions.
    static QPixmap getPixmap(const QString& path, int width, int height);
    // The picture at its own size (also SVG), within the same bound.
    static QPixmap getPixmap(const QString& path);
    // A description picture path: relative paths lie in the embedded ":/MainWidget/".
    static QString resourcePath(const std::string& path);
    // The record with every scaled value multiplied by the ratio, each truncated and kept
    // within ±QWIDGETSIZE_MAX, so that no position plus size leaves the int range.
    static ControlInfo scaledControlInfo(const ControlInfo& info, float ratio);
    static int scaledValue(int value, float ratio);

    float getSizeRatio() const { return ratio; }
    int getCurrentScreen() const { return currentScreen; }
    const WindowInfo& getWindowInfo() const { return windowInfo; }
    // The unscaled record of a created widget, without its children (each child widget has
    // its own); null for widgets the description did not make.
    const ControlInfo* getControlInfo(QWidget* widget) const;

    void updateScale();
    void updateScaleWidget(QWidget* widget);
    void updateGeometryWidget(QWidget* widget, const QRect& rect);

    // A key a control does not use; default: the window's own (empty) key handler.
    virtual void sendKeyPress(QKeyEvent* event);
    // Creates a control of a type the framework does not know; null when the type is
    // unknown to the subclass as well (the control is then skipped).
    virtual QWidget* addControlCustum(const ControlInfo& info, QWidget* parent);
    // Called once all controls of a load exist.
    virtual void onUiLoaded();

    // Mouse events that a child control passes on, so that it drags the window too.
    void onChildrenMousePress(QWidget* child, QMouseEvent* event);
    void onChildrenMouseMove(QWidget* child, QMouseEvent* event);
    void onChildrenMouseRelease(QWidget* child, QMouseEvent* event);

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createControl(const ControlInfo& scaled, QWidget* parent);
    void connectSlot(QObject* button, const std::string& slot);
    void startDrag(const QPoint& localPos);
    void dragTo(const QPoint& localPos);
    void forgetWidget(QObject* widget);

    QString uiName;
    QString descriptionFile;
    WindowInfo windowInfo;
    QHash<QString, QPointer<QWidget>> controlsByName;
    QHash<QWidget*, ControlInfo> records;
    int currentScreen = 0;
    float ratio = 1.0f;
    bool dragging = false;
    QPoint dragOffset;
};
