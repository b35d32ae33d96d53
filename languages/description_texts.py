#!/usr/bin/env python3
"""description_texts.py WINDOWS_JSON OUTPUT_CPP

Writes the texts that the window description shows (titles, texts, descriptions, tool tips) as
QT_TRANSLATE_NOOP entries of the context the windows translate them in, so that lupdate puts
them in the catalogues like the texts of the code."""
import json
import sys

SHOWN = ("TitleText", "Text", "DescriptionText", "ToolTipText")
CONTEXT = "UiFreeWindow"


def texts(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key in SHOWN and isinstance(value, str) and value:
                yield value
            else:
                yield from texts(value)
    elif isinstance(node, list):
        for item in node:
            yield from texts(item)


def cpp_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        description = json.load(f)
    lines = [
        "// Generated from the window description for lupdate; not compiled.",
        "#include <QtGlobal>",
        "",
        "static const char* const kDescriptionTexts[] = {",
    ]
    for text in sorted(set(texts(description))):
        lines.append("    QT_TRANSLATE_NOOP(\"%s\", %s)," % (CONTEXT, cpp_string(text)))
    lines.append("};")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
