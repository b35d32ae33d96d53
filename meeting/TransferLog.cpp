/*
 * Defines the transfer logging category. Messages below warning level are off unless logging rules
 * enable them.
 */
#include "meeting/TransferLog.h"

Q_LOGGING_CATEGORY(lcTransfer, "plivora.transfer", QtWarningMsg)
