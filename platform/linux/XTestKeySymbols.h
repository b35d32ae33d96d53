#pragma once

#include "platform/InputBackendEvents.h"

#include <QString>

// Translations between the input vocabulary and X keysyms. Pure functions, no display needed.
namespace XTestKeySymbols {

// The keysym of a special key.
unsigned long keysymForSpecialKey(SpecialKey key);

// The keysym that types this UTF-16 unit; 0 (NoSymbol) when nothing can be typed for it (the
// unit 0, other control characters without a key, lone surrogates).
unsigned long keysymForCharacter(char16_t character);

// What a keysym types: Latin-1 and Unicode keysyms; empty for the others.
QString textForKeysym(unsigned long keysym);

} // namespace XTestKeySymbols
