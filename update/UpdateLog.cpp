/*
 * Defines the category with only warnings and above enabled by default.
 */
#include "update/UpdateLog.h"

Q_LOGGING_CATEGORY(lcUpdate, "plivora.update", QtWarningMsg)
