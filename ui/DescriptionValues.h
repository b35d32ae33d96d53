#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// Conversions of the values of a window description. Each returns false (and leaves its
// output alone) when the value cannot be read as asked, so the caller can report it and
// keep its default.
namespace DescriptionValues {

// "Geometry", "Size", "ImageSize": comma-separated parts, each trimmed and read as a decimal
// integer (a part that is not a number reads as 0).
std::vector<int> integerList(const std::string& text);

// String-valued keys: strings as they are, numbers and booleans as their text, null as empty.
bool toText(const Json::Value& value, std::string& text);

// Integer-valued keys: numbers (fractions truncated toward zero) and booleans (1 or 0).
bool toInteger(const Json::Value& value, int& number);

// "Enable": the value's text, lower-cased, equal to "true".
bool isEnabledText(const std::string& text);

} // namespace DescriptionValues
