#include "app/ApplicationVersion.h"

const char* const ApplicationVersion = "25.12.1";
