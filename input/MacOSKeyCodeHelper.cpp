/*
 * Builds a character-to-key-code table once from the backend's keyboard layout and keeps the raw
 * layout for reverse lookups. Until init() has run, lookups find nothing and give kUnknownKeyCode
 * or an empty string.
 */
#include "input/MacOSKeyCodeHelper.h"

#include "platform/InputBackend.h"

void MacOSKeyCodeHelper::init(InputBackend& backend)
{
    if (initialised) {
        return;
    }
    // Set before the layout is read, so even an empty layout counts as built and a later call
    // never reads it again.
    initialised = true;
    layoutKeys = backend.keyboardLayout();
    for (const KeyboardLayoutKey& key : layoutKeys) {
        if (key.text.isEmpty()) {
            continue;
        }
        // The lowest key code that types a character wins: the layout comes lowest first.
        const QChar first = key.text.at(0);
        if (!keyCodeByCharacter.contains(first)) {
            keyCodeByCharacter.insert(first, key.keyCode);
        }
    }
}

quint16 MacOSKeyCodeHelper::getKeyCodeFromChar(char character) const
{
    // Only ASCII capitals fold, 'Q' becoming 'q'; other characters are looked up as they are.
    if (character >= 'A' && character <= 'Z') {
        character = char(character - 'A' + 'a');
    }
    return keyCodeByCharacter.value(QChar::fromLatin1(character), kUnknownKeyCode);
}

QString MacOSKeyCodeHelper::createStringForKey(unsigned short keyCode) const
{
    for (const KeyboardLayoutKey& key : layoutKeys) {
        if (key.keyCode == keyCode) {
            return key.text.left(1);
        }
    }
    return QString();
}
