#pragma once

#include "ui/ClickTracker.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>

class UiFreeWindow;

// An image button with an optional caption and three interchangeable pictures (a window
// switches between them, for instance for "on" and "off"). A press and release within the
// click tolerance is a click; farther, the press drags the window. A tool tip appears after
// the cursor stayed one second over the button. GUI thread only.
class UiCustomButton : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kToolTipDelayMs = 1000;

    explicit UiCustomButton(QWidget* parent = nullptr);
    ~UiCustomButton() override;

    void setImage1(const QString& path);
    void setImage2(const QString& path);
    void setImage3(const QString& path);
    QString getImage1() const { return image1; }
    QString getImage2() const { return image2; }
    QString getImage3() const { return image3; }
    QString getCurrentImage() const { return currentImage; }
    // Shows the picture at the button's current size.
    void setCurrentImage(const QString& path);

    void setContent(const QString& sourceText);
    QString getContent() const;
    void setContentAlignement(Qt::AlignmentFlag alignment);
    void setFontSize(int pixelSize);
    void setFontcolor(const QString& color);
    void updateTextLabelSize();
    QLabel* captionLabel() const { return caption; }

    void setToolTipText(const QString& sourceText) { toolTipText = sourceText; }
    QString getToolTipText() const { return toolTipText; }
    // Only decides whether the pointing-hand cursor shows; clicks work in both states.
    void setActivated(bool activated) { this->activated = activated; }
    bool isActivated() const { return activated; }

    virtual void setParentWindow(UiFreeWindow* window);
    virtual void onClick();

signals:
    void clicked();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showToolTip();
    void updateStyle();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString currentImage;
    QString captionColor;
    QPointer<UiFreeWindow> parentWindow;
    ClickTracker clicks;
    bool hovered = false;
    bool activated = true;
    bool overrideCursorPushed = false;
    QString image1;
    QString image2;
    QString image3;
    QString hoverImage; // read from the description, never shown
    QString toolTipText;
    QLabel* caption = nullptr;
    QTimer* toolTipTimer = nullptr;
};
