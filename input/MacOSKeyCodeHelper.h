#pragma once

#include "platform/InputBackendEvents.h"

#include <QChar>
#include <QHash>
#include <QString>

#include <vector>

class InputBackend;

// Finds, for a letter, the key code that types it on the keyboard layout in force when the
// table was built. The table is built once; a later change of layout is not reflected.
// Built on the GUI thread before any lookup; lookups only read it.
class MacOSKeyCodeHelper
{
public:
    static constexpr quint16 kUnknownKeyCode = 0xFFFF;

    // Reads the backend's keyboard layout and builds the table; a second call does nothing.
    void init(InputBackend& backend);
    bool isInitialised() const { return initialised; }

    // The key code that types the lower-case form of the character without modifiers (only
    // A to Z change), or kUnknownKeyCode when the table is not built or has no entry.
    quint16 getKeyCodeFromChar(char character) const;

    // What the key types without modifiers, as read when the table was built; empty if nothing.
    QString createStringForKey(unsigned short keyCode) const;

private:
    bool initialised = false;
    QHash<QChar, quint16> keyCodeByCharacter;
    std::vector<KeyboardLayoutKey> layoutKeys;
};
