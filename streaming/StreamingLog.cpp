/*
 * Defines the streaming category; only warnings and above show unless rules enable more.
 */
#include "streaming/StreamingLog.h"

Q_LOGGING_CATEGORY(lcStreaming, "plivora.streaming", QtWarningMsg)
