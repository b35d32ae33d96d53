/*
 * Declares the picture, title and description button that UiFreeWindow creates for ButtonWithLabel
 * controls. The setters copy configuration into private fields, and updateUi turns those fields
 * into the geometry, text, font and colour of the three child labels. The accessors hand out the
 * child labels themselves, so geometry, text and font changed on them directly are reset by the
 * next updateUi.
 */
#pragma once

#include "ui/ClickTracker.h"

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QString>

class UiFreeWindow;

// A button made of a picture, a title and a description (description type "ButtonWithLabel").
// An inactive button neither clicks nor shows the hand cursor, but still drags its window.
// GUI thread only.
class UiConfigButton : public QLabel
{
    Q_OBJECT

public:
    explicit UiConfigButton(QWidget* parent = nullptr);
    ~UiConfigButton() override;

    void setImagePath(const QString& path);
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    void setImageSize(const QSize& size);
    void setActive(bool active);
    void setTitleMarginLeft(int margin);
    void setTitleMarginTop(int margin);
    void setDescriptionMarginLeft(int margin);
    void setDescriptionMarginTop(int margin);
    void setTitleFontSize(int pointSize);
    void setDescriptionFontSize(int pointSize);
    void setTitleFontColor(const QString& color);
    void setDescriptionFontColor(const QString& color);
    void setParentWindow(UiFreeWindow* window);

    bool isActive() const { return active; }
    QSize getImageSize() const { return imageSize; }
    QLabel* pictureLabel() const { return picture; }
    QLabel* titleLabel() const { return titleText; }
    QLabel* descriptionLabel() const { return descriptionText; }

    void updateUi();
    // Virtual, so a subclass can change what a completed click does.
    virtual void onClick();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString imagePath;
    QString title;
    QString description;
    QLabel* picture = nullptr;
    QLabel* titleText = nullptr;
    QLabel* descriptionText = nullptr;
    // Becomes null by itself if the window is deleted, so forwarding stops.
    QPointer<UiFreeWindow> parentWindow;
    ClickTracker clicks;
    QSize imageSize;
    int titleMarginLeft = 0;
    int titleMarginTop = 0;
    // A point size, used when no setter is called. A value of 0 or less would keep the inherited
    // size.
    int titleFontSize = 15;
    QString titleFontColor;
    int descriptionMarginLeft = 0;
    int descriptionMarginTop = 0;
    // A value of 0 keeps the description label's inherited point size, because setPointSize
    // ignores sizes of 0 or less.
    int descriptionFontSize = 0;
    QString descriptionFontColor;
    bool active = true;
    // True exactly while this button has one override cursor pushed; leaveEvent and the destructor
    // pop it.
    bool overrideCursorPushed = false;
};
