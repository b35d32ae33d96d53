#include "update/UpdateProtocol.h"

#include <json/json.h>

namespace UpdateProtocol {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Rooms have always received the styled writer's layout; its successor in the library lays the
// text out differently (no final line feed), so the deprecated writer stays, warning silenced here.
std::string styledText(const Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

} // namespace

QByteArray requestBody(const char* action, const ClientIdentity& identity)
{
    Json::Value request(Json::objectValue); // members come out in key order
    request["action"] = action;
    request["applicationName"] = utf8(identity.applicationName);
    request["applicationVersion"] = utf8(identity.applicationVersion);
    request["connection_protocol"] = 1;
    request["connection_type"] = "CLIENT_UPDATE";
    request["platformName"] = utf8(identity.platformName);
    request["protocolVersion"] = utf8(identity.protocolVersion);
    const std::string body = styledText(request);

    return QByteArray(body.data(), static_cast<int>(body.size()));
}

std::optional<int> responseForVerdict(quint8 verdict)
{
    switch (verdict) {
    case 0:
        return UpToDate;
    case 1:
        return UpdateOptional;
    case 2:
        return UpdateRequired;
    case 3:
        return ClientTooRecent;
    case 4:
        return NoUpdateAvailable;
    default:
        return std::nullopt;
    }
}

} // namespace UpdateProtocol
