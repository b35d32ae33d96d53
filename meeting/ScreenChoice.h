#pragma once

// The screen that streams and local screenshots use: the configured one when the system has it,
// else the first. A negative index (a hand-edited settings file) also means the first screen.
int chosenScreenIndex(int configuredIndex, int screenCount);
