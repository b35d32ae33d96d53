#pragma once

#include <QLoggingCategory>

// The update check and download: the room asked, the platform and version sent, the answer or
// where the exchange stopped. Quiet unless enabled (QT_LOGGING_RULES="plivora.update.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
