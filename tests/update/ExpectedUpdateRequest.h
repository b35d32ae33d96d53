#pragma once

#include <QByteArray>

// The body of an update request as the room must receive it, written out by hand (members in key
// order, three-space indents, a final line feed) for the identity the tests use: version file
// holding 9.9.9 and 2.0, platform "Linux".
inline QByteArray expectedUpdateRequestBody(const QByteArray& action)
{
    return "{\n"
           "   \"action\" : \"" +
           action +
           "\",\n"
           "   \"applicationName\" : \"PLIVORA_CLIENT\",\n"
           "   \"applicationVersion\" : \"9.9.9\",\n"
           "   \"connection_protocol\" : 1,\n"
           "   \"connection_type\" : \"CLIENT_UPDATE\",\n"
           "   \"platformName\" : \"Linux\",\n"
           "   \"protocolVersion\" : \"2.0\"\n"
           "}\n";
}
