#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The UDP discovery exchange on port 48504.
//   request (14 bytes): 2 zero bytes, the code (first 5 bytes of its UTF-8 form, zero-filled),
//                       "CLIENT", 1 zero byte
//   reply (288 bytes, little-endian): id[16] name[255] code[5] port u16, type u16,
//                       usersCount i32, maxUsersCount i32; texts end at the first zero byte
namespace Kov::Network {

inline constexpr quint16 kDiscoveryPort = 48504;
inline constexpr int kDiscoveryRequestBytes = 14;
inline constexpr int kDiscoveryReplyBytes = 288;
inline constexpr int kDiscoveryReadBytes = 1000; // longer datagrams are cut

struct DiscoveryReply
{
    QString id;   // not trimmed
    QString name; // trimmed
    QString code; // trimmed
    quint16 port = 0;
    quint16 type = 0;
    qint32 usersCount = 0;
    qint32 maxUsersCount = 0;
};

QByteArray discoveryRequest(const QString& code);

// A datagram shorter than the reply carries no complete reply: nullopt.
std::optional<DiscoveryReply> parseDiscoveryReply(const QByteArray& datagram);

} // namespace Kov::Network
