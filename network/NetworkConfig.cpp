/*
 * Reads the configuration JSON into NetworkConfig, keeping a field's default only when its key is
 * absent, and tests text for IPv4 form.
 */
#include "network/NetworkConfig.h"
#include "platform/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace Kov::Network {

namespace {

ServerEntry parseServerEntry(const QString& text, int tcpPort)
{
    if (!text.contains(QLatin1Char(':')))
        return {text, tcpPort};
    const QStringList parts = text.split(QLatin1Char(':'));
    const int port = parts.size() >= 2 ? parts.at(1).toInt(nullptr, 10) : 0;
    return {parts.at(0), port};
}

} // namespace

NetworkConfig parseNetworkConfig(const QByteArray& content)
{
    NetworkConfig config;
    // Content that is not a JSON object leaves root empty, so every field keeps its default.
    const QJsonObject root = JsonText::parse(content).object();
    if (root.contains(QLatin1String("broadcast")))
        config.broadcast = root.value(QLatin1String("broadcast")).toBool(false);
    if (root.contains(QLatin1String("multicast")))
        config.multicast = root.value(QLatin1String("multicast")).toBool(false);
    if (root.contains(QLatin1String("multicastAddress")))
        config.multicastAddress = root.value(QLatin1String("multicastAddress")).toString();
    if (root.contains(QLatin1String("tcpPort")))
        config.tcpPort = root.value(QLatin1String("tcpPort")).toInt(0);
    if (root.contains(QLatin1String("udpUnicast")))
        config.udpUnicast = root.value(QLatin1String("udpUnicast")).toBool(false);
    // A missing or non-array "servers" gives no entries. A non-string element reads as "", an
    // empty host with tcpPort.
    const QJsonArray servers = root.value(QLatin1String("servers")).toArray();
    for (const QJsonValue& server : servers)
        config.servers.append(parseServerEntry(server.toString(), config.tcpPort));
    return config;
}

bool isIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

} // namespace Kov::Network
