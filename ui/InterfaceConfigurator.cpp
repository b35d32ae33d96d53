/*
 * Loads the window description JSON, which is the override file in the working directory or else
 * the embedded resource, and keeps the parsed root and a map of named styles. init or one of the
 * initFrom calls must run first; until one succeeds, or after one fails, the document is null and
 * every lookup gives empty results. getWindowInfo finds the window and reads its size, then walks
 * its children depth first. Each control is stripped of its children, completed from its style and
 * converted by fillControl, all under shared depth and count limits.
 */
#include "ui/InterfaceConfigurator.h"

#include "platform/RegularFile.h"
#include "ui/DescriptionValues.h"

#include <json/reader.h>

#include <QDebug>
#include <QFile>
#include <QLoggingCategory>

#include <exception>
#include <memory>

using namespace DescriptionValues;

namespace {

// The windows found in a description; quiet unless QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcDescription, "plivora.description", QtInfoMsg)

const char* kLog = "window description:";

// Reads one string-valued key; an array or object keeps the default and is reported.
void readText(const Json::Value& object, const char* key, std::string& out)
{
    // A missing key leaves the caller's default untouched and logs nothing; only a key that is
    // present but of the wrong kind is reported.
    if (!object.isMember(key))
        return;
    if (!toText(object[key], out))
        qWarning() << kLog << "key" << key << "is not a text; default kept";
}

void readInteger(const Json::Value& object, const char* key, int& out)
{
    if (!object.isMember(key))
        return;
    if (!toInteger(object[key], out))
        qWarning() << kLog << "key" << key << "is not a number; default kept";
}

} // namespace

QString InterfaceConfigurator::descriptionPath()
{
    // The override wins whenever it exists, even if it later fails to read or parse; init then
    // falls back.
    const QString override = QString::fromLatin1(kOverridePath);
    return QFile::exists(override) ? override : QString::fromLatin1(kEmbeddedPath);
}

bool InterfaceConfigurator::init()
{
    const QString path = descriptionPath();
    if (initFromFile(path))
        return true;
    // A failing embedded description has nothing to fall back to, and comparing the path avoids a
    // second identical attempt.
    if (path == QLatin1String(kEmbeddedPath))
        return false;
    qWarning() << kLog << path << "is not usable; the embedded description is used instead";
    return initFromFile(QString::fromLatin1(kEmbeddedPath));
}

bool InterfaceConfigurator::initFromFile(const QString& path)
{
    QByteArray text;
    // A leading colon marks a Qt resource path, which is read through the embedded-file reader;
    // both readers get the same kMaxDocumentBytes limit.
    if (path.startsWith(QLatin1Char(':'))) { // embedded in the program
        RegularFileContent file = readEmbeddedFile(path, kMaxDocumentBytes);
        if (!file.isRead()) {
            qWarning() << kLog << "cannot read" << path;
            // Clearing on failure drops any document from an earlier load, so a failed load never
            // leaves the old windows readable.
            clear();
            return false;
        }
        text = file.content;
    } else {
        RegularFileContent file = readRegularFile(path, kMaxDocumentBytes);
        if (!file.isRead()) {
            qWarning() << kLog << "cannot read" << path << ":" << regularFileStatusText(file.status);
            clear();
            return false;
        }
        text = std::move(file.content);
    }
    return initFromText(text);
}

void InterfaceConfigurator::clear()
{
    document = Json::Value();
    styles.clear();
}

bool InterfaceConfigurator::initFromText(const QByteArray& text)
{
    QByteArray utf8 = text;
    // Text after the first NUL byte never reaches the parser.
    const int nul = utf8.indexOf('\0');
    if (nul >= 0)
        utf8.truncate(nul);

    Json::CharReaderBuilder builder;
    // Comments are accepted but not kept, and stackLimit makes a document nested deeper than
    // kMaxNesting fail instead of recursing further.
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    builder["stackLimit"] = kMaxNesting;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(utf8.constData(), utf8.constData() + utf8.size(), &root, &errors);
    } catch (const std::exception& error) {
        // The reader throws instead of failing, for one: a document nested too deep.
        errors = error.what();
    }
    // A valid JSON array or scalar at the root is rejected like a parse error, because every
    // lookup expects an object.
    if (!parsed || !root.isObject()) {
        qWarning() << kLog << (parsed ? "the root is not an object" : "does not parse:") << errors.c_str();
        clear();
        return false;
    }
    document = root;
    loadStyles();
    return true;
}

void InterfaceConfigurator::loadStyles()
{
    styles.clear();
    // A document without "styles" simply has none, and every control then keeps only its own keys.
    if (!document.isObject() || !document.isMember("styles"))
        return;
    const Json::Value& list = document["styles"];
    if (!list.isArray()) {
        qWarning() << kLog << "\"styles\" is not an array";
        return;
    }
    for (const Json::Value& style : list) {
        if (!style.isObject()) {
            qWarning() << kLog << "a style is not an object; skipped";
            continue;
        }
        std::string name;
        // A style without a "Name" is stored under the empty name, which applyStyle never looks
        // up, so such a style is never applied.
        readText(style, "Name", name);
        styles[name] = style; // a later style of the same name replaces the earlier one
    }
}

Json::Value InterfaceConfigurator::getWindows(const std::string& windowName) const
{
    if (!document.isObject() || !document["windows"].isArray())
        return Json::Value();
    // The first window with a matching name wins, and later duplicates are never returned; a
    // window without "WindowsName" reads as the empty name.
    for (const Json::Value& window : document["windows"]) {
        if (!window.isObject())
            continue;
        std::string name;
        readText(window, "WindowsName", name);
        qCDebug(lcDescription) << "WindowsName" << name.c_str();
        if (name == windowName)
            return window;
    }
    return Json::Value();
}

std::vector<std::string> InterfaceConfigurator::windowNames() const
{
    std::vector<std::string> names;
    if (!document.isObject() || !document["windows"].isArray())
        return names;
    // Entries that are not objects still add an empty name, so each index matches the entry's
    // position in the "windows" array.
    for (const Json::Value& window : document["windows"]) {
        std::string name;
        if (window.isObject())
            readText(window, "WindowsName", name);
        names.push_back(name);
    }
    return names;
}

WindowInfo InterfaceConfigurator::getWindowInfo(const std::string& windowName) const
{
    WindowInfo info;
    const Json::Value window = getWindows(windowName);
    if (window.isNull()) {
        qWarning() << kLog << "no window named" << windowName.c_str();
        return info;
    }
    std::string size;
    readText(window, "Size", size);
    // "Size" needs at least two numbers: "800,600" gives 800 × 600. "800", or a missing key (read
    // as {0}), leaves the window 0 × 0 with no controls. Extra numbers are ignored.
    const std::vector<int> numbers = integerList(size);
    if (numbers.size() < 2) {
        qWarning() << kLog << "window" << windowName.c_str() << "has no valid \"Size\"; left empty";
        return info;
    }
    info.width = numbers[0];
    info.height = numbers[1];
    info.controls = getControls(window["children"]);
    return info;
}

std::vector<ControlInfo> InterfaceConfigurator::getControls(const Json::Value& controls) const
{
    // One budget serves the whole window: it is passed by reference through every level, so nested
    // controls draw from the same kMaxControls.
    int controlsLeft = kMaxControls;
    return collectControls(controls, 1, controlsLeft);
}

std::vector<ControlInfo> InterfaceConfigurator::collectControls(const Json::Value& controls, int depth,
                                                                int& controlsLeft) const
{
    std::vector<ControlInfo> list;
    if (controls.isNull())
        return list;
    if (!controls.isArray()) {
        qWarning() << kLog << "\"children\" is not an array; ignored";
        return list;
    }
    // Depth starts at 1 for the window's own controls, so controls on level 33 and below are
    // dropped with their subtrees; an empty list at that depth is not reported.
    if (depth > kMaxControlDepth && !controls.empty()) {
        qWarning() << kLog << "controls nested deeper than" << kMaxControlDepth << "levels skipped";
        return list;
    }
    for (const Json::Value& control : controls) {
        if (!control.isObject()) {
            qWarning() << kLog << "a control is not an object; skipped";
            continue;
        }
        // The budget is checked after the object test, so entries that are not objects do not use
        // it up.
        if (controlsLeft <= 0) {
            qWarning() << kLog << "more than" << kMaxControls << "controls in one window; the rest skipped";
            break;
        }
        ControlInfo info;
        // A control that fillControl rejects (no valid Geometry) uses no budget, and its children
        // are skipped with it.
        if (!fillControl(applyStyle(ownMembers(control)), info))
            continue;
        // The parent is counted before its children are walked, so the budget runs out in document
        // (pre-order) order.
        --controlsLeft;
        info.children = collectControls(control["children"], depth + 1, controlsLeft);
        list.push_back(std::move(info));
    }
    return list;
}

Json::Value InterfaceConfigurator::ownMembers(const Json::Value& control)
{
    // Each record keeps its own object; the controls below have records of their own. Keeping
    // (and copying) the subtree at every level would cost the square of the nesting depth.
    Json::Value own(Json::objectValue);
    for (auto member = control.begin(); member != control.end(); ++member) {
        const std::string key = member.name();
        if (key != "children")
            own[key] = *member;
    }
    return own;
}

Json::Value InterfaceConfigurator::applyStyle(const Json::Value& control) const
{
    // Only the control's own "Style" is looked up; a style that itself names another style is not
    // followed.
    std::string styleName;
    if (control.isObject())
        readText(control, "Style", styleName);
    if (styleName.empty())
        return control;
    const auto style = styles.find(styleName);
    if (style == styles.end())
        return control; // an unknown style is an empty one
    Json::Value completed = control;
    // Keys the control sets win, and only absent ones are copied from the style. The style's own
    // "Name" is never copied, so a control without a name stays unnamed.
    for (const std::string& key : style->second.getMemberNames()) {
        if (key != "Name" && !completed.isMember(key))
            completed[key] = style->second[key];
    }
    return completed;
}

bool InterfaceConfigurator::fillControl(const Json::Value& styled, ControlInfo& info) const
{
    readText(styled, "Name", info.name);
    readText(styled, "Type", info.type);

    std::string geometry;
    readText(styled, "Geometry", geometry);
    // "Geometry" must give four numbers, in the order x, y, width, height: "10,20,100,30" places a
    // 100 × 30 control at (10, 20). With fewer numbers the control is skipped.
    const std::vector<int> rect = integerList(geometry);
    if (rect.size() < 4) {
        qWarning() << kLog << "control" << info.name.c_str() << "has no valid \"Geometry\"; skipped";
        return false;
    }
    info.x = rect[0];
    info.y = rect[1];
    info.width = rect[2];
    info.height = rect[3];

    readText(styled, "BackgroundImage", info.backgroundImage);
    readText(styled, "BackgroundImage2", info.backgroundImage2);
    readText(styled, "BackgroundImage3", info.backgroundImage3);
    readText(styled, "Movie", info.movie);
    readText(styled, "BackgroundImageMouseOver", info.backgroundImageMouseOver);
    readText(styled, "Slot", info.slot);
    readText(styled, "Fontcolor", info.fontColor);
    readInteger(styled, "FontSize", info.fontSize);
    readText(styled, "TitleText", info.titleText);
    readText(styled, "Text", info.text);
    readText(styled, "DescriptionText", info.descriptionText);
    readText(styled, "Image", info.image);

    std::string imageSize;
    readText(styled, "ImageSize", imageSize);
    const std::vector<int> size = integerList(imageSize);
    if (size.size() >= 2) {
        info.imageWidth = size[0];
        info.imageHeight = size[1];
    }

    readText(styled, "Alignment", info.alignment);
    // The styled object is kept whole, so widgets can read keys that have no field of their own,
    // such as the code box's "CaracterMargin".
    info.jsonValue = styled;

    // Any present value whose text is not "true" in some casing disables the control: JSON true
    // enables it, while false, 1 or "yes" disable it.
    if (styled.isMember("Enable")) {
        std::string enable;
        if (toText(styled["Enable"], enable))
            info.enable = isEnabledText(enable);
        else
            qWarning() << kLog << "\"Enable\" is not a text; default kept";
    }

    readText(styled, "ToolTipText", info.toolTipText);
    readInteger(styled, "TitleMarginLeft", info.titleMarginLeft);
    readInteger(styled, "TitleMarginTop", info.titleMarginTop);
    readInteger(styled, "DescriptionMarginLeft", info.descriptionMarginLeft);
    readInteger(styled, "DescriptionMarginTop", info.descriptionMarginTop);
    readInteger(styled, "TitleFontSize", info.titleFontSize);
    readInteger(styled, "DescriptionFontSize", info.descriptionFontSize);
    readText(styled, "TitleFontColor", info.titleFontColor);
    readText(styled, "DescriptionFontColor", info.descriptionFontColor);
    readText(styled, "StyleSheet", info.styleSheet);
    return true;
}
