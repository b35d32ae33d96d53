#pragma once

#include <QLoggingCategory>

// What support needs when no room is found or a join fails. Quiet unless enabled, for example
// with QT_LOGGING_RULES="plivora.*.debug=true"; never the network file key nor the file's content.
//
// plivora.discovery   which network configuration file was read, the search modes, replies and
//                     the replies left aside
// plivora.validation  the TCP code tests of configured servers and their outcome
// plivora.control     the meeting's control channel: connection, close, frames refused
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcValidation)
Q_DECLARE_LOGGING_CATEGORY(lcControl)
