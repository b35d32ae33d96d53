/*
 * Lookup tables of the note window: each colour or tag name maps to its button, to its code line
 * in the room's text and, for colours, to the text and counter styles. Lookups scan the nine
 * entries with an exact, case-sensitive comparison. They return a pointer into the static table,
 * which stays valid for the program's life.
 */
#include "meeting/NoteLook.h"

namespace NoteLook {

const std::array<Colour, 9> colours = {{
    {"YELLOW", "ButtonColorYellow", "#color=4", "white", "color: white"},
    {"ORANGE", "ButtonColorOrange", "#color=8", "white", "color: white"},
    {"RED", "ButtonColorRed", "#color=2", "white", "color: white"},
    {"GREEN", "ButtonColorGreen", "#color=1", "white", "color: white"},
    {"BLUE", "ButtonColorBlue", "#color=0", "white", "color: white"},
    {"CAMEL", "ButtonColorCamel", "#color=5", "white", "color: white"},
    {"BROWN", "ButtonColorBrown", "#color=6", "white", "color: white"},
    {"BLACK", "ButtonColorBlack", "#color=7", "white", "color: white"},
    {"GRAY", "ButtonColorGray", "#color=3", "black", "color: black"}, // light sheet: dark text
}};

const std::array<Tag, 9> tags = {{
    {"STAR", "ButtonTagStar", "#tag=1"},
    {"EXCLAMATION", "ButtonTagExclamation", "#tag=2"},
    {"QUESTION", "ButtonTagQuestion", "#tag=3"},
    {"THUMBTACK", "ButtonTagThumbtack", "#tag=4"},
    {"DUPLICATE", "ButtonTagDuplicate", "#tag=5"},
    {"RELOAD", "ButtonTagReload", "#tag=6"},
    {"CHECK", "ButtonTagCheck", "#tag=7"},
    {"APPROXIMATE", "ButtonTagApproximate", "#tag=8"},
    {"FORBIDDEN", "ButtonTagForbidden", "#tag=9"},
}};

const Colour* colour(const QString& name)
{
    for (const Colour& entry : colours) {
        // Compares against the Latin-1 name without building a QString. Case matters: "yellow"
        // finds nothing, and the result is null.
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

const Tag* tag(const QString& name)
{
    for (const Tag& entry : tags) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QString backImage(const QString& colourName)
{
    // Example: "YELLOW" gives ":/MainWidget/Advanced/note_back_yellow.svg". The name is not
    // checked against the colours table.
    return QStringLiteral(":/MainWidget/Advanced/note_back_") + colourName.toLower() + QStringLiteral(".svg");
}

} // namespace NoteLook
