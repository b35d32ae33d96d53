#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// The record of one control of a window description. Texts hold UTF-8; geometry is in
// description units (the free window scales a copy, never the record it keeps).
struct ControlInfo
{
    std::string name;
    std::string type;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string backgroundImage;
    std::string backgroundImage2;
    std::string backgroundImage3;
    std::string movie;
    std::string backgroundImageMouseOver;
    std::string slot;
    std::string fontColor;
    int fontSize = 0;
    std::string titleText;
    std::string text;
    std::string descriptionText;
    std::string image;
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<ControlInfo> children;
    std::string alignment = "Left";
    Json::Value jsonValue; // the control's object after its style was applied, without "children"
    bool enable = true;
    std::string toolTipText;
    int titleMarginLeft = 0;
    int titleMarginTop = 0;
    int descriptionMarginLeft = 0;
    int descriptionMarginTop = 0;
    int titleFontSize = 10;
    int descriptionFontSize = 10;
    std::string titleFontColor = "white";
    std::string descriptionFontColor = "white";
    std::string styleSheet;
};

// One window of the description: its size in description units and its top-level controls
// in document order (which is also their stacking order). An unknown or malformed window
// gives a size of 0 × 0 and no controls.
struct WindowInfo
{
    int width = 0;
    int height = 0;
    std::vector<ControlInfo> controls;
};
