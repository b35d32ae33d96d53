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

    // Bounds on a description, which may come from any working folder. The shipped one is
    // about 40 KB, nests controls 3 levels deep and has at most 28 controls a window.
    static constexpr int kMaxDocumentBytes = 4 * 1024 * 1024; // a larger file is not read
    static constexpr int kMaxNesting = 512;                   // deeper JSON does not parse
    static constexpr int kMaxControlDepth = 32;               // deeper controls are skipped
    static constexpr int kMaxControls = 500;                  // per window; the rest are skipped

    InterfaceConfigurator() = default;

    // Loads the override file when it exists, else the embedded description; then the
    // styles. An override that cannot be read or parsed is reported and the embedded
    // description is used instead. False when no document could be read or parsed.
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
    std::vector<ControlInfo> collectControls(const Json::Value& controls, int depth, int& controlsLeft) const;
    // The control's object without its "children".
    static Json::Value ownMembers(const Json::Value& control);
    void clear();

    Json::Value document;
    std::map<std::string, Json::Value> styles;
};
