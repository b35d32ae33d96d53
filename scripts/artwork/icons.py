"""The icon set, drawn on a 24 by 24 grid: (path stroked with round ends, path filled)."""
import math


def _gear():
    teeth, outer, inner = 8, 10.0, 7.6
    points = []
    for i in range(teeth):
        base = 2 * math.pi * i / teeth
        for angle, radius in ((-0.20, inner), (-0.11, outer), (0.11, outer), (0.20, inner)):
            a = base + angle * 2 * math.pi / teeth * 2.2
            points.append((12 + radius * math.cos(a), 12 + radius * math.sin(a)))
    outline = "M" + " L".join("%.2f %.2f" % p for p in points) + " Z"
    return outline + " M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 Z"


def _star():
    points = []
    for i in range(10):
        r = 9.5 if i % 2 == 0 else 4.2
        a = -math.pi / 2 + i * math.pi / 5
        points.append((12 + r * math.cos(a), 12.8 + r * math.sin(a)))
    return "M" + " L".join("%.2f %.2f" % p for p in points) + " Z"


ICONS = {
    "close": ("M6 6 L18 18 M18 6 L6 18", ""),
    "minus": ("M6 12 H18", ""),
    "plus": ("M12 5 V19 M5 12 H19", ""),
    "check": ("M5 12.5 L10 17.5 L19 7", ""),
    "chevron_down": ("M5 9 L12 16 L19 9", ""),
    "arrow_right": ("M5 12 H19 M13 6 L19 12 L13 18", ""),
    "hash": ("M10 4 L8 20 M16 4 L14 20 M4.5 9 H20 M4 15 H19.5", ""),
    "gear": (_gear(), ""),
    "share": ("M4 5 H20 A1.5 1.5 0 0 1 21.5 6.5 V15.5 A1.5 1.5 0 0 1 20 17 H4 "
              "A1.5 1.5 0 0 1 2.5 15.5 V6.5 A1.5 1.5 0 0 1 4 5 Z M8.5 21 H15.5 M12 17 V21 "
              "M12 14 V8.5 M9 11 L12 8 L15 11", ""),
    "stop": ("", "M8 6.5 H16 A1.5 1.5 0 0 1 17.5 8 V16 A1.5 1.5 0 0 1 16 17.5 H8 "
                 "A1.5 1.5 0 0 1 6.5 16 V8 A1.5 1.5 0 0 1 8 6.5 Z"),
    "pause": ("", "M7 5 H10.5 V19 H7 Z M13.5 5 H17 V19 H13.5 Z"),
    "expand": ("M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15", ""),
    "collapse": ("M9 4 V9 H4 M20 9 H15 V4 M15 20 V15 H20 M4 15 H9 V20", ""),
    "globe": ("M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 Z M3 12 H21 "
              "M12 3 C8 7 8 17 12 21 M12 3 C16 7 16 17 12 21", ""),
    "note": ("M5 4 H19 V14 L14 20 H5 Z M14 20 V14 H19 M8.5 8.5 H15.5 M8.5 12 H12.5", ""),
    "camera": ("M5 7 H8 L9.5 4.5 H14.5 L16 7 H19 A2 2 0 0 1 21 9 V18 A2 2 0 0 1 19 20 H5 "
               "A2 2 0 0 1 3 18 V9 A2 2 0 0 1 5 7 Z M15.5 13.5 A3.5 3.5 0 1 1 8.5 13.5 "
               "A3.5 3.5 0 1 1 15.5 13.5 Z", ""),
    "document": ("M6 3 H14 L19 8 V21 H6 Z M14 3 V8 H19 M9 13 H16 M9 17 H16", ""),
    "picture": ("M5 4 H19 A2 2 0 0 1 21 6 V18 A2 2 0 0 1 19 20 H5 A2 2 0 0 1 3 18 V6 "
                "A2 2 0 0 1 5 4 Z M21 15 L16 10 L6 20", "M10 9 A1.8 1.8 0 1 1 6.4 9 A1.8 1.8 0 1 1 10 9 Z"),
    "leave": ("M10 4 H6 A2 2 0 0 0 4 6 V18 A2 2 0 0 0 6 20 H10 M14.5 7.5 L19 12 L14.5 16.5 M19 12 H9", ""),
    "folder": ("M3 7 A2 2 0 0 1 5 5 H9.5 L11.5 7.5 H19 A2 2 0 0 1 21 9.5 V17 A2 2 0 0 1 19 19 H5 "
               "A2 2 0 0 1 3 17 Z", ""),
    "backspace": ("M8.5 5 H19 A2 2 0 0 1 21 7 V17 A2 2 0 0 1 19 19 H8.5 L2.5 12 Z "
                  "M11.5 9 L16.5 15 M16.5 9 L11.5 15", ""),
    "file_import": ("M6 3 H14 L19 8 V21 H6 Z M14 3 V8 H19 M12.5 11 V17.5 M9.5 14.5 L12.5 17.5 L15.5 14.5",
                    ""),
    "palette": ("M12 3 A9 9 0 1 0 12 21 C13.5 21 14 20 13.5 18.5 C13 17 14 15.5 15.5 15.5 H17.5 "
                "A3.5 3.5 0 0 0 21 12 C21 7 17 3 12 3 Z",
                "M8.9 11 A1.4 1.4 0 1 1 6.1 11 A1.4 1.4 0 1 1 8.9 11 Z "
                "M11.4 7.5 A1.4 1.4 0 1 1 8.6 7.5 A1.4 1.4 0 1 1 11.4 7.5 Z "
                "M15.9 7.5 A1.4 1.4 0 1 1 13.1 7.5 A1.4 1.4 0 1 1 15.9 7.5 Z "
                "M10.4 15 A1.4 1.4 0 1 1 7.6 15 A1.4 1.4 0 1 1 10.4 15 Z"),
    "tag": ("M3 4.5 A1.5 1.5 0 0 1 4.5 3 H11 L21 13 L13 21 L3 11 Z",
            "M9.2 7.5 A1.7 1.7 0 1 1 5.8 7.5 A1.7 1.7 0 1 1 9.2 7.5 Z"),
    # the nine note tags
    "tag_star": ("", _star()),
    "tag_exclamation": ("M12 4.5 V14", "M13.6 19 A1.6 1.6 0 1 1 10.4 19 A1.6 1.6 0 1 1 13.6 19 Z"),
    "tag_question": ("M8.5 8.5 C8.5 4 15.5 4 15.5 8.5 C15.5 11.5 12 11.5 12 14.5",
                     "M13.6 19 A1.6 1.6 0 1 1 10.4 19 A1.6 1.6 0 1 1 13.6 19 Z"),
    "tag_thumbtack": ("M9 3.5 H15 M10 3.5 V9.5 L7 13.5 H17 L14 9.5 V3.5 M12 13.5 V20.5", ""),
    "tag_duplicate": ("M10 9 H18 A1.5 1.5 0 0 1 19.5 10.5 V18.5 A1.5 1.5 0 0 1 18 20 H10 "
                      "A1.5 1.5 0 0 1 8.5 18.5 V10.5 A1.5 1.5 0 0 1 10 9 Z "
                      "M15.5 9 V5.5 A1.5 1.5 0 0 0 14 4 H6 A1.5 1.5 0 0 0 4.5 5.5 V13.5 "
                      "A1.5 1.5 0 0 0 6 15 H8.5", ""),
    "tag_reload": ("M19 12 A7 7 0 1 1 16.9 7 M17.5 3 V7.5 H13", ""),
    "tag_check": ("M5 12.5 L10 17.5 L19 7", ""),
    "tag_approximate": ("M5 9.5 C7.5 6.5 9.5 6.5 12 9.5 C14.5 12.5 16.5 12.5 19 9.5 "
                        "M5 15.5 C7.5 12.5 9.5 12.5 12 15.5 C14.5 18.5 16.5 18.5 19 15.5", ""),
    "tag_forbidden": ("M20 12 A8 8 0 1 1 4 12 A8 8 0 1 1 20 12 Z M6.4 6.4 L17.6 17.6", ""),
}
