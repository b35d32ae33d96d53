#pragma once

#include <QLoggingCategory>

// Files sent to the room: the room, the size and how each transfer ended. Quiet unless enabled
// (QT_LOGGING_RULES="plivora.transfer.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
