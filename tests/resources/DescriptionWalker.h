#pragma once

#include "ui/ControlInfo.h"
#include "ui/InterfaceConfigurator.h"

#include <json/reader.h>

#include <QFile>

#include <functional>
#include <string>
#include <vector>

// Walks every control of every window of the embedded description (never the working
// directory's override), handing each one with its window's name to a visitor.
namespace DescriptionWalker {

using Visitor = std::function<void(const std::string& window, const ControlInfo& control)>;

inline std::vector<std::string> windowNames()
{
    QFile file(InterfaceConfigurator::kEmbeddedPath);
    std::vector<std::string> names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QByteArray text = file.readAll();
    Json::Value document;
    Json::Reader reader;
    if (!reader.parse(text.constData(), text.constData() + text.size(), document, false))
        return names;
    for (const Json::Value& window : document["windows"])
        names.push_back(window["WindowsName"].asString());
    return names;
}

inline void visitControls(const std::string& window, const std::vector<ControlInfo>& controls,
                          const Visitor& visit)
{
    for (const ControlInfo& control : controls) {
        visit(window, control);
        visitControls(window, control.children, visit);
    }
}

// False when the embedded description cannot be read.
inline bool walk(const Visitor& visit)
{
    InterfaceConfigurator configurator;
    if (!configurator.initFromFile(InterfaceConfigurator::kEmbeddedPath))
        return false;
    for (const std::string& window : windowNames())
        visitControls(window, configurator.getWindowInfo(window).controls, visit);
    return true;
}

} // namespace DescriptionWalker
