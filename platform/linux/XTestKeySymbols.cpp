/*
 * Maps the input vocabulary's special keys and UTF-16 units to X keysyms, and maps keysyms back to
 * the text they type. The three functions are independent and need no display. Latin-1 keysyms
 * equal their code points, and other characters use the Unicode range above kUnicodeKeysymBase.
 */
#include "platform/linux/XTestKeySymbols.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

// Keysyms 0x01000000 + code point stand for any Unicode character.
constexpr unsigned long kUnicodeKeysymBase = 0x01000000;

} // namespace

namespace XTestKeySymbols {

// Each listed key has its own keysym. A value outside the enumeration reaches the final return.
unsigned long keysymForSpecialKey(SpecialKey key)
{
    switch (key) {
    case SpecialKey::Backspace:
        return XK_BackSpace;
    case SpecialKey::Tab:
        return XK_Tab;
    case SpecialKey::KeypadEnter:
        return XK_KP_Enter;
    case SpecialKey::Escape:
        return XK_Escape;
    case SpecialKey::LeftArrow:
        return XK_Left;
    case SpecialKey::UpArrow:
        return XK_Up;
    case SpecialKey::RightArrow:
        return XK_Right;
    case SpecialKey::DownArrow:
        return XK_Down;
    case SpecialKey::ForwardDelete:
        return XK_Delete;
    }
    return NoSymbol;
}

// Control units with a key of their own are handled first, so the range checks below only have to
// reject the rest.
unsigned long keysymForCharacter(char16_t character)
{
    switch (character) {
    case u'\b':
        return XK_BackSpace;
    case u'\t':
        return XK_Tab;
    case u'\n':
    case u'\r':
        return XK_Return;
    case 0x1b:
        return XK_Escape;
    case 0x7f:
        return XK_Delete;
    default:
        break;
    }
    // This rejects every C0 control without a key, including the unit 0, and every C1 control from
    // 0x80 to 0x9f.
    if (character < 0x20 || (character >= 0x80 && character < 0xa0)) {
        return NoSymbol;
    }
    if (character >= 0xd800 && character <= 0xdfff) {
        return NoSymbol; // half of a surrogate pair types nothing on its own
    }
    if (character <= 0xff) {
        return character; // Latin-1 keysyms are their code points
    }
    // For example, the euro sign 0x20ac gives 0x010020ac. A char16_t never exceeds 0xffff, so the
    // result stays below kUnicodeKeysymBase + 0x10000.
    return kUnicodeKeysymBase + character;
}

QString textForKeysym(unsigned long keysym)
{
    // Printable ASCII and Latin-1 keysyms: 0x7f and the C1 range are left out, so Delete yields
    // empty text.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        return QString(QChar(char16_t(keysym)));
    }
    // This also accepts Unicode keysyms of Latin-1 code points, so kUnicodeKeysymBase + 0x41 types
    // "A" just like 0x41.
    if (keysym >= kUnicodeKeysymBase + 0x20 && keysym <= kUnicodeKeysymBase + 0x10ffff) {
        const char32_t codePoint = char32_t(keysym - kUnicodeKeysymBase);
        return QString::fromUcs4(&codePoint, 1);
    }
    return QString();
}

} // namespace XTestKeySymbols
