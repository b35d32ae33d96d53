/*
 * Defines the declared categories, showing warnings and above by default.
 */
#include "network/NetworkLog.h"

Q_LOGGING_CATEGORY(lcDiscovery, "plivora.discovery", QtWarningMsg)
Q_LOGGING_CATEGORY(lcValidation, "plivora.validation", QtWarningMsg)
Q_LOGGING_CATEGORY(lcControl, "plivora.control", QtWarningMsg)
