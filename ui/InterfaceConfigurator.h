#pragma once

#include "ui/ControlInfo.h"

#include <json/value.h>

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

// Reads the window description document and turns the entry of one window into a tree of
// ControlInfo records, completing each control from its named style. A window creates a new
// configurator for every load, so a changed description is picked up by the next load.
// A document that does not parse, a missing window or a malformed control is reported on
// the debug log and gives an empty window or a skipped control; nothing throws.
class InterfaceConfigurator
{
public:
    // Working-directory file that, when present, replaces the embedded description.
    static constexpr const char* kOverridePath = "Resources/windows.json";
    static constexpr const char* kEmbeddedPath = ":/MainWidget/windows.json";

    InterfaceConfigurator() = default;

    // Loads the override file when it exists, else the embedded description; then the
    // styles. False when the document could not be read or parsed.
    bool init();
    // The same from one given file, or from the text itself.
    bool initFromFile(const QString& path);
    bool initFromText(const QByteArray& text);

    void loadStyles();

    // The window object whose "WindowsName" equals the name; null when there is none.
    Json::Value getWindows(const std::string& windowName) const;
    WindowInfo getWindowInfo(const std::string& windowName) const;
    std::vector<ControlInfo> getControls(const Json::Value& controls) const;
    Json::Value applyStyle(const Json::Value& control) const;
    // The "WindowsName" of every window, in document order.
    std::vector<std::string> windowNames() const;

    // The path that init() reads: the override file when it exists.
    static QString descriptionPath();

private:
    bool fillControl(const Json::Value& styled, ControlInfo& info) const;

    Json::Value document;
    std::map<std::string, Json::Value> styles;
};
