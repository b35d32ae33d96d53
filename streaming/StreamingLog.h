#pragma once

#include <QLoggingCategory>

// What a user or support person needs when a stream fails: a refused connection, the silence
// limit, an encoder that does not open, pacing that holds the stream. Quiet unless enabled,
// for example with QT_LOGGING_RULES="plivora.streaming.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcStreaming)
