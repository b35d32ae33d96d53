#pragma once

// The client's version text, shown by the entry window and sent with update checks.
extern const char* const ApplicationVersion;
