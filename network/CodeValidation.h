#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>

// Code validation: one short TCP connection asking a server whether it shows a room code.
// Both directions carry one length-prefixed frame (signed 32-bit little-endian length, then
// UTF-8 JSON). The request is
//   {"client_type": "CLIENT", "code_to_test": <code>, "connection_type": "CODE_TEST"}
// written as indented JSON; the reply holds "is_valid", "id", "name", "type", "users_count"
// and "max_users_count". Replies of length 0 are skipped.
namespace Kov::Network {

struct CodeValidationReply
{
    QString id;
    QString name;
    quint16 type = 0;
    qint32 usersCount = 0;
    qint32 maxUsersCount = 0;
};

struct CodeValidationLimits
{
    int connectTimeoutMs = 2000;
    int replyTimeoutMs = 2000;     // header and body, counted from sending the request
    int maxReplyBytes = 64 * 1024; // longer (or negative) announced lengths are refused
};

// The request frame, length included.
QByteArray codeTestRequestFrame(const QString& code);

// The reply when "is_valid" is exactly true; nullopt otherwise (also for text that is not a
// JSON object). Missing or mistyped texts read as "", numbers as 0.
std::optional<CodeValidationReply> parseCodeValidationReply(const QByteArray& body);

// Connects (no proxy), sends the request and returns the first non-empty reply body. Blocks
// the calling thread for at most connectTimeoutMs + replyTimeoutMs (plus the send); nullopt on
// every failure: no connection, no complete reply in time, a lost connection, a refused length.
// Every wait is cut into steps of 10 ms; once *cancelled is set (from any thread) the exchange
// gives up within one step. A host name instead of an IPv4 address is looked up and connected
// in one wait that does not look at the flag.
std::optional<QByteArray> exchangeCodeTest(const QString& code, const QString& address, quint16 port,
                                           const CodeValidationLimits& limits = {},
                                           const std::atomic<bool>* cancelled = nullptr);

} // namespace Kov::Network
