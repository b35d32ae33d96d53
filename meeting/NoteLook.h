#pragma once

#include <QString>

#include <array>

// The nine colours and nine tags of a note: what each looks like in the note window and the code
// that tells the room about it in the note's text.
namespace NoteLook {

struct Colour
{
    const char* name;         // the "colorName" of its button, and the key of this table
    const char* button;       // the button's control name
    const char* code;         // first line of the note's text
    const char* textColour;   // colour of the written text
    const char* counterStyle; // style sheet of the remaining-characters counter
};

struct Tag
{
    const char* name;   // the "tagName" of its button
    const char* button; // the button's control name
    const char* code;   // second line of the note's text
};

extern const std::array<Colour, 9> colours;
extern const std::array<Tag, 9> tags;

// The second line of a note without tag.
constexpr const char* noTagCode = "#tag=0";
constexpr const char* defaultColour = "YELLOW";

// The entry of that name; null for an unknown name.
const Colour* colour(const QString& name);
const Tag* tag(const QString& name);

// The sheet drawn behind the text in that colour.
QString backImage(const QString& colourName);

} // namespace NoteLook
