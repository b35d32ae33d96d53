#include "app/ApplicationVersion.h"

// The project's version in the top CMakeLists.txt, the one place it is written.
const char* const ApplicationVersion = PLIVORA_VERSION;
