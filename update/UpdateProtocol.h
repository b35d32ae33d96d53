#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The bytes of the update exchanges ("CLIENT_UPDATE" on the room's TCP port), without sockets.
namespace UpdateProtocol {

// What the room is told about the running client; the room alone compares versions.
struct ClientIdentity
{
    QString applicationName;
    QString applicationVersion;
    QString protocolVersion;
    QString platformName;
};

inline const char* const checkAction = "check";
inline const char* const getAction = "get";

// The update check's answers, as the entry window reads them.
enum UpdateResponse
{
    UpToDate = 0,
    UpdateRequired = 1,
    UpdateOptional = 2,
    ClientTooRecent = 3,
    NoUpdateAvailable = 4,
};

// The request body (its length is written by the connection): one JSON object with "action",
// "applicationName", "applicationVersion", "connection_protocol" (1), "connection_type" ("CLIENT_UPDATE"),
// "platformName" and "protocolVersion", in that (key) order, indented three spaces with
// " : " between key and value and a final line feed, UTF-8.
QByteArray requestBody(const char* action, const ClientIdentity& identity);

// The update response for the room's verdict byte: 1 and 2 trade places (the room says 1 for an
// optional update, 2 for a required one); 0, 3 and 4 keep their number. nullopt for any other
// byte: the check still counts as answered and the previous response stays.
std::optional<int> responseForVerdict(quint8 verdict);

} // namespace UpdateProtocol
