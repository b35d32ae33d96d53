/*
 * Example: index 2 with 2 screens is out of range and gives screen 0; index 1 gives 1.
 */
#include "meeting/ScreenChoice.h"

int chosenScreenIndex(int configuredIndex, int screenCount)
{
    return configuredIndex >= 0 && configuredIndex < screenCount ? configuredIndex : 0;
}
