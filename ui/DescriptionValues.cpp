/*
 * Converts raw values of the window description into the strings, integers and flags the
 * configurator stores. Each function stands alone and keeps no state, and the bool ones report a
 * value they cannot read instead of guessing.
 */
#include "ui/DescriptionValues.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

namespace DescriptionValues {

std::vector<int> integerList(const std::string& text)
{
    std::vector<int> numbers;
    // Split keeps empty parts, so "10,,30" gives {10, 0, 30}, and an empty text gives {0}: a
    // single element, which the callers' size checks reject.
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(','));
    numbers.reserve(static_cast<size_t>(parts.size()));
    for (const QString& part : parts)
        numbers.push_back(part.trimmed().toInt()); // not a number: 0
    return numbers;
}

bool toText(const Json::Value& value, std::string& text)
{
    if (value.isString()) {
        text = value.asString();
        return true;
    }
    if (value.isNull()) {
        text.clear();
        return true;
    }
    if (value.isBool()) {
        text = value.asBool() ? "true" : "false";
        return true;
    }
    if (value.isInt64()) {
        text = std::to_string(value.asInt64());
        return true;
    }
    if (value.isUInt64()) {
        text = std::to_string(value.asUInt64());
        return true;
    }
    if (value.isDouble()) {
        // Seventeen significant digits are enough to read the same double back from the text.
        text = QString::number(value.asDouble(), 'g', 17).toStdString();
        return true;
    }
    return false; // arrays and objects
}

bool toInteger(const Json::Value& value, int& number)
{
    if (value.isBool()) {
        number = value.asBool() ? 1 : 0;
        return true;
    }
    if (!value.isNumeric())
        return false;
    // The value is truncated before the range check: 2.9 gives 2, -2.9 gives -2, and 3e10 lies
    // outside int, so the result is false and the output is untouched.
    const double truncated = std::trunc(value.asDouble());
    if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max())
        return false;
    number = static_cast<int>(truncated);
    return true;
}

bool isEnabledText(const std::string& text)
{
    return QString::fromStdString(text).toLower() == QLatin1String("true");
}

} // namespace DescriptionValues
