/*
 * Builds a frameless window from one entry of the interface description and keeps it scaled to the
 * screen it sits on. loadUi reads the description, sizes the window unscaled and creates the
 * controls through addControl. addControl scales a copy of each record, makes the widget in
 * createControl or addControlCustum, registers it by name and in records, and recurses into its
 * children. records holds each widget's unscaled record until the widget is destroyed, so
 * updateScale can recompute every geometry from the original numbers when the window moves to a
 * screen of another density. Child controls forward mouse events to startDrag and dragTo, so the
 * window can be dragged by any part.
 */
#include "ui/UiFreeWindow.h"

#include "ui/BoundedPicture.h"
#include "ui/InterfaceConfigurator.h"
#include "ui/ScreenLayout.h"
#include "ui/UiConfigButton.h"
#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPaintEvent>
#include <QPainter>
#include <QTextEdit>

#include <algorithm>

namespace {

// The logical DPI that maps to a ratio of 1; a 144-DPI screen gives 1.5.
constexpr double kReferenceDpi = 96.0;

QString translated(const std::string& text)
{
    // Uses the same translation context, UiFreeWindow, as the buttons.
    return QCoreApplication::translate("UiFreeWindow", text.c_str());
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

void setPixelSize(QWidget* widget, int pixelSize)
{
    if (pixelSize <= 0)
        return; // the toolkit ignores it as well
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

// Widget sizes cannot exceed QWIDGETSIZE_MAX; bounding positions the same way keeps every sum
// of a position and a size (as QRect makes) far from the int range.
constexpr float kMaxCoordinate = QWIDGETSIZE_MAX;

// Clamps first and then truncates toward zero. For example, 15 at ratio 1.5 is 22.5 and gives 22,
// while -3 at 1.5 gives -4.
int scaled(int value, float ratio)
{
    const float product = static_cast<float>(value) * ratio;
    return static_cast<int>(std::clamp(product, -kMaxCoordinate, kMaxCoordinate));
}

} // namespace

UiFreeWindow::UiFreeWindow(QWidget* parent) : QMainWindow(parent)
{
    // Together with the frameless flag, the translucent background lets paintEvent clear the
    // window so that only the controls' pictures show.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::FramelessWindowHint);

    QFont font(QStringLiteral("Muli"));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setPixelSize(14);
    // This sets the font for the whole application, not just this window.
    QApplication::setFont(font);
}

UiFreeWindow::~UiFreeWindow()
{
    // The children outlive this part of the object: their destruction must not reach us.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        disconnect(it.key(), &QObject::destroyed, this, nullptr);
}

void UiFreeWindow::setUiName(const QString& name)
{
    uiName = name;
}

void UiFreeWindow::loadUi()
{
    // Controls are created at the ratio of the densest screen present, while the window itself
    // keeps its unscaled size. For example, with screens at 96 and 192 DPI the controls are built
    // at ratio 2. With no screens the ratio stays 1.
    float loadRatio = 1.0f;
    const ScreenLayout& screens = ScreenLayout::current();
    if (screens.screenCount() > 0) {
        double largest = 0.0;
        for (int i = 0; i < screens.screenCount(); ++i)
            largest = std::max(largest, screens.logicalDpi(i) / kReferenceDpi);
        loadRatio = static_cast<float>(largest);
    }
    ratio = loadRatio;

    InterfaceConfigurator configurator;
    if (descriptionFile.isEmpty())
        configurator.init();
    else
        configurator.initFromFile(descriptionFile);
    windowInfo = configurator.getWindowInfo(uiName.toStdString());

    setFixedSize(scaled(windowInfo.width, 1.0f), scaled(windowInfo.height, 1.0f)); // unscaled, in range
    addListControls(windowInfo.controls, this);
    // onUiLoaded runs while ratio still holds the load ratio, so controls it adds through
    // addControl are scaled the same way.
    onUiLoaded();
    // updateScale rescales unconditionally while ratio is at or below 0.1, so the first move or
    // resize fits both the window and the controls to the actual screen.
    ratio = 0.0f; // the first move or resize after a load rescales
}

void UiFreeWindow::unloadUi()
{
    // Only the central widget and its descendants are deleted, and each deletion's destroyed
    // signal removes that widget's record. The name table is emptied all at once.
    controlsByName.clear();
    delete takeCentralWidget();
}

QWidget* UiFreeWindow::getControlByName(const QString& name) const
{
    // A name whose widget was deleted gives null through the QPointer, and an unknown name gives a
    // default null pointer.
    return controlsByName.value(name).data();
}

const ControlInfo* UiFreeWindow::getControlInfo(QWidget* widget) const
{
    const auto it = records.constFind(widget);
    return it == records.constEnd() ? nullptr : &it.value();
}

// Example: "img/a.png" becomes ":/MainWidget/img/a.png", while ":/x.png", "/abs.png" and an empty
// path come back unchanged.
QString UiFreeWindow::resourcePath(const std::string& path)
{
    const QString value = text(path);
    if (value.isEmpty() || value.startsWith(QLatin1Char(':')) || value.startsWith(QLatin1Char('/')))
        return value;
    return QStringLiteral(":/MainWidget/") + value;
}

int UiFreeWindow::scaledValue(int value, float ratio)
{
    return scaled(value, ratio);
}

ControlInfo UiFreeWindow::scaledControlInfo(const ControlInfo& info, float ratio)
{
    ControlInfo copy = info;
    copy.x = scaled(info.x, ratio);
    copy.y = scaled(info.y, ratio);
    copy.width = scaled(info.width, ratio);
    copy.height = scaled(info.height, ratio);
    copy.imageWidth = scaled(info.imageWidth, ratio);
    copy.imageHeight = scaled(info.imageHeight, ratio);
    copy.titleMarginLeft = scaled(info.titleMarginLeft, ratio);
    copy.titleMarginTop = scaled(info.titleMarginTop, ratio);
    copy.descriptionMarginLeft = scaled(info.descriptionMarginLeft, ratio);
    copy.descriptionMarginTop = scaled(info.descriptionMarginTop, ratio);
    copy.fontSize = scaled(info.fontSize, ratio);
    return copy;
}

QWidget* UiFreeWindow::addControl(const ControlInfo& info, QWidget* parent)
{
    // The widget is built from the scaled copy, but the unscaled record is the one stored, so
    // every later rescale starts from the description's numbers and rounding never accumulates.
    const ControlInfo scaledInfo = scaledControlInfo(info, ratio);
    QWidget* widget = createControl(scaledInfo, parent);
    if (!widget) {
        qWarning() << "window" << uiName << ": control" << text(info.name) << "of unknown type"
                   << text(info.type) << "skipped";
        return nullptr;
    }
    if (!info.name.empty()) {
        widget->setObjectName(text(info.name));
        controlsByName.insert(text(info.name), widget); // a later control of the same name wins
    }
    // Children are created before this widget's record is stored and before it is shown.
    addListControls(info.children, widget);
    ControlInfo record = info;
    record.children.clear(); // each child widget has its own record
    records.insert(widget, std::move(record));
    // The connection removes the record whenever the widget is destroyed, by whatever path.
    connect(widget, &QObject::destroyed, this, &UiFreeWindow::forgetWidget);
    // A child created after its parent is shown stays hidden unless shown explicitly. Controls
    // created under a window that is not yet visible appear when the window does.
    if (parent && parent->isVisible() && widget != centralWidget())
        widget->show();
    return widget;
}

void UiFreeWindow::addListControls(const std::vector<ControlInfo>& controls, QWidget* parent)
{
    for (const ControlInfo& control : controls)
        addControl(control, parent);
}

// Picks the widget by an exact match on the description type; types it does not recognise go to
// addControlCustum.
QWidget* UiFreeWindow::createControl(const ControlInfo& c, QWidget* parent)
{
    const QRect geometry(c.x, c.y, c.width, c.height);
    const QString type = text(c.type);

    if (type == QLatin1String("QLabel")) {
        // A label placed directly on the window becomes its central widget; any other label is an
        // ordinary child.
        const bool central = parent == this;
        auto* label = new QLabel(central ? nullptr : parent);
        if (central)
            setCentralWidget(label); // the previous central widget goes, with its controls
        label->setScaledContents(true);
        label->setTextFormat(Qt::PlainText); // its text may be replaced by one from a room
        label->setGeometry(geometry);
        label->setPixmap(getPixmap(resourcePath(c.backgroundImage), c.width, c.height));
        if (!c.text.empty())
            label->setText(translated(c.text));
        setPixelSize(label, c.fontSize);
        if (!c.fontColor.empty())
            label->setStyleSheet(QStringLiteral("QLabel { color : ") + text(c.fontColor) +
                                 QStringLiteral("  }"));
        // Any other alignment string, including an empty one, leaves the label's default
        // alignment.
        if (c.alignment == "Left")
            label->setAlignment(Qt::AlignLeft);
        else if (c.alignment == "Center")
            label->setAlignment(Qt::AlignCenter);
        else if (c.alignment == "Right")
            label->setAlignment(Qt::AlignRight);
        if (!c.movie.empty()) {
            // The movie is parented to the label. When animation returns null, the label is left
            // without animation.
            if (QMovie* movie = BoundedPicture::animation(resourcePath(c.movie), label)) {
                label->setMovie(movie);
                movie->start();
            }
        }
        return label;
    }
    if (type == QLatin1String("UiCustomButton")) {
        auto* button = new UiCustomButton(parent);
        button->setParentWindow(this);
        // The geometry is set before the images, so setCurrentImage renders them at the final
        // size.
        button->setGeometry(geometry);
        button->setToolTipText(text(c.toolTipText));
        button->setFontcolor(text(c.fontColor));
        if (!c.text.empty())
            button->setContent(text(c.text));
        button->setImage1(resourcePath(c.backgroundImage));
        button->setImage2(resourcePath(c.backgroundImage2));
        button->setImage3(resourcePath(c.backgroundImage3));
        button->setCurrentImage(resourcePath(c.backgroundImage));
        // A size of 0 keeps the caption's inherited size; negative sizes are ignored inside
        // setFontSize.
        if (c.fontSize != 0)
            button->setFontSize(c.fontSize);
        // Stretches the caption over the button and applies the stored font colour.
        button->updateTextLabelSize();
        button->setContentAlignement(Qt::AlignCenter);
        connectSlot(button, c.slot);
        return button;
    }
    if (type == QLatin1String("ButtonWithLabel")) {
        auto* button = new UiConfigButton(parent);
        button->setParentWindow(this);
        button->setGeometry(geometry);
        button->setImagePath(resourcePath(c.image));
        button->setTitle(translated(c.titleText));
        button->setDescription(translated(c.descriptionText));
        button->setActive(c.enable);
        button->setImageSize(QSize(c.imageWidth, c.imageHeight));
        button->setTitleMarginLeft(c.titleMarginLeft);
        button->setTitleMarginTop(c.titleMarginTop);
        button->setDescriptionMarginLeft(c.descriptionMarginLeft);
        button->setDescriptionMarginTop(c.descriptionMarginTop);
        button->setTitleFontSize(c.titleFontSize);
        button->setDescriptionFontSize(c.descriptionFontSize);
        button->setTitleFontColor(text(c.titleFontColor));
        button->setDescriptionFontColor(text(c.descriptionFontColor));
        connectSlot(button, c.slot);
        setPixelSize(button, c.titleFontSize);
        return button;
    }
    // The editable types share one path: geometry, the described style sheet and the font size.
    QWidget* edit = nullptr;
    if (type == QLatin1String("QComboBox"))
        edit = new QComboBox(parent);
    else if (type == QLatin1String("QLineEdit"))
        edit = new QLineEdit(parent);
    else if (type == QLatin1String("UiCustomLineEdit"))
        edit = new UiCustomLineEdit(parent);
    else if (type == QLatin1String("QTextEdit"))
        edit = new QTextEdit(parent);
    if (edit) {
        edit->setGeometry(geometry);
        edit->setStyleSheet(text(c.styleSheet));
        setPixelSize(edit, c.fontSize);
        return edit;
    }
    return addControlCustum(c, parent);
}

// The name is normalised and checked against this window's meta-object, including slots declared
// in subclasses, so a misspelt name only logs a warning. For example, "onOk( )" normalises to
// "onOk()", and clicked() is connected to it.
void UiFreeWindow::connectSlot(QObject* button, const std::string& slot)
{
    if (slot.empty())
        return;
    const QByteArray normalized = QMetaObject::normalizedSignature(slot.c_str());
    if (metaObject()->indexOfSlot(normalized.constData()) < 0) {
        qWarning() << "window" << uiName << "has no slot" << normalized << "; button left unconnected";
        return;
    }
    // The string form of connect: "2" marks a signal, "1" a slot.
    connect(button, "2clicked()", this, ("1" + normalized).constData());
}

// Runs from QObject's destroyed signal, after the QWidget part is already gone; the pointer serves
// only as a hash key.
void UiFreeWindow::forgetWidget(QObject* widget)
{
    records.remove(static_cast<QWidget*>(widget));
}

QPixmap UiFreeWindow::getPixmap(const QString& path, int width, int height)
{
    if (path.isEmpty())
        return QPixmap();
    // The ".svg" check is a case-insensitive substring match anywhere in the path.
    if (path.toLower().contains(QLatin1String(".svg")))
        return QPixmap::fromImage(BoundedPicture::svgPicture(path, QSize(width, height)));
    return getPixmap(path);
}

QPixmap UiFreeWindow::getPixmap(const QString& path)
{
    if (path.isEmpty())
        return QPixmap();
    return QPixmap::fromImage(BoundedPicture::naturalPicture(path));
}

void UiFreeWindow::updateScale()
{
    const ScreenLayout& screens = ScreenLayout::current();
    const QPoint topLeft = pos();
    // Rescales only when all four corners lie on one screen that differs from the last one, or
    // when ratio is at or below 0.1, as loadUi leaves it. A window straddling two screens keeps
    // its scale.
    const int corners[4] = {
        screens.screenAt(topLeft),
        screens.screenAt(topLeft + QPoint(width(), 0)),
        screens.screenAt(topLeft + QPoint(0, height())),
        screens.screenAt(topLeft + QPoint(width(), height())),
    };
    const bool oneScreen = corners[0] == corners[1] && corners[1] == corners[2] && corners[2] == corners[3];
    if (!(oneScreen && corners[0] != currentScreen) && ratio > 0.1f)
        return;

    // The screen is taken from the bottom-right corner. It is stored even when negative, so that
    // reaching a valid screen later counts as a change.
    currentScreen = corners[3];
    if (currentScreen < 0)
        return;
    const float newRatio = static_cast<float>(screens.logicalDpi(currentScreen) / kReferenceDpi);
    // Example: a 400×300 description on a 144-DPI screen gives a 600×450 window.
    setFixedSize(scaled(windowInfo.width, newRatio), scaled(windowInfo.height, newRatio));
    ratio = newRatio;
    // The walk descends only through widgets that have records, so a recorded control whose parent
    // has no record is not reached.
    for (QObject* child : children()) {
        if (child->isWidgetType())
            updateScaleWidget(static_cast<QWidget*>(child));
    }
    repaint();
}

void UiFreeWindow::updateScaleWidget(QWidget* widget)
{
    const auto it = records.constFind(widget);
    if (it == records.constEnd())
        return;
    // Recomputed from the unscaled record, so repeated screen changes don't compound rounding.
    const ControlInfo c = scaledControlInfo(it.value(), ratio);
    widget->setGeometry(c.x, c.y, c.width, c.height);
    if (c.type == "ButtonWithLabel") {
        if (auto* button = qobject_cast<UiConfigButton*>(widget)) {
            button->setTitleMarginLeft(c.titleMarginLeft);
            button->setTitleMarginTop(c.titleMarginTop);
            button->setDescriptionMarginLeft(c.descriptionMarginLeft);
            button->setDescriptionMarginTop(c.descriptionMarginTop);
        }
    } else if (c.type == "UiCustomButton") {
        if (auto* button = qobject_cast<UiCustomButton*>(widget))
            button->updateTextLabelSize();
    }
    // A fontSize of 0 or less leaves the widget's font as it is.
    setPixelSize(widget, c.fontSize);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            updateScaleWidget(static_cast<QWidget*>(child));
    }
}

void UiFreeWindow::updateGeometryWidget(QWidget* widget, const QRect& rect)
{
    // Widgets the description did not make are ignored. The rectangle is applied as given, without
    // scaling.
    if (records.contains(widget))
        widget->setGeometry(rect);
}

void UiFreeWindow::sendKeyPress(QKeyEvent* event)
{
    keyPressEvent(event);
}

// By default there are no extra types, so addControl skips the control with a warning.
QWidget* UiFreeWindow::addControlCustum(const ControlInfo&, QWidget*)
{
    return nullptr;
}

void UiFreeWindow::onUiLoaded() {}

void UiFreeWindow::startDrag(const QPoint& localPos)
{
    // The offset keeps the cursor over the same spot of the window. For example, with the window
    // at (100,100), a press at local (50,20) gives offset (50,20); a later move reading local
    // (60,25) puts the window at (110,105).
    dragOffset = mapToGlobal(localPos) - pos();
    dragging = true;
}

void UiFreeWindow::dragTo(const QPoint& localPos)
{
    if (dragging)
        move(mapToGlobal(localPos) - dragOffset);
}

void UiFreeWindow::onChildrenMousePress(QWidget*, QMouseEvent* event)
{
    startDrag(event->pos());
}

void UiFreeWindow::onChildrenMouseMove(QWidget*, QMouseEvent* event)
{
    dragTo(event->pos());
}

void UiFreeWindow::onChildrenMouseRelease(QWidget*, QMouseEvent*)
{
    dragging = false;
}

void UiFreeWindow::mousePressEvent(QMouseEvent* event)
{
    startDrag(event->pos());
    // Accepting the event keeps the press from propagating to a parent widget.
    event->accept();
}

void UiFreeWindow::mouseMoveEvent(QMouseEvent* event)
{
    dragTo(event->pos());
}

void UiFreeWindow::mouseReleaseEvent(QMouseEvent* event)
{
    dragging = false;
    event->accept();
}

// Empty, so keys passed through sendKeyPress are dropped unless a subclass overrides this.
void UiFreeWindow::keyPressEvent(QKeyEvent*) {}

void UiFreeWindow::paintEvent(QPaintEvent* event)
{
    // Only a paint that covers the whole window clears it to fully transparent pixels before the
    // base class paints; partial updates draw without clearing.
    if (event->rect() == rect()) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(rect(), Qt::transparent);
    }
    QMainWindow::paintEvent(event);
}

void UiFreeWindow::moveEvent(QMoveEvent*)
{
    updateScale();
}

void UiFreeWindow::resizeEvent(QResizeEvent*)
{
    // The resize caused by updateScale's own setFixedSize re-enters it, and returns early as long
    // as all corners stay on the screen just recorded.
    updateScale();
}
