"""The colours of the client: a dark entry window, light meeting and settings windows, and
one orange accent (the orange of the description's update and warning texts)."""

ACCENT = "#FE4F00"
ACCENT_PALE = "#FFE1D3"
DANGER = "#E5484D"
SUCCESS = "#2FA55A"
SELECTED = "#2B303B"
WHITE = "#FFFFFF"
BLACK = "#000000"
BLACK_TEXT = "#23262D"

# entry window
DARK_BG = "#1C212B"
DARK_PANEL = "#242A36"
DARK_FIELD = "#12161D"
DARK_RAISED = "#313847"
DARK_LINE = "#2E3542"
DARK_EDGE = "#404959"
DARK_TEXT = "#C9CFDA"
DARK_MUTED = "#7D8697"

# light windows
LIGHT_BG = "#F5F6F8"
LIGHT_TRACK = "#EEF0F3"
LIGHT_LINE = "#DADDE3"
FIELD = "#F7F8FA"
ICON = "#4F5663"
MUTED = "#8A93A3"
DISABLED = "#B9BEC7"
SWITCH_OFF = "#C9CED6"

# the nine note colours, by the lower-case names of their back images
NOTE_COLOURS = (
    ("yellow", "#E3A400"),
    ("orange", "#F07A1A"),
    ("red", "#DC3D3D"),
    ("green", "#2E9D57"),
    ("blue", "#2F74D0"),
    ("camel", "#B98B57"),
    ("brown", "#76502F"),
    ("black", "#2A2C31"),
    ("gray", "#D3D6DB"),
)


def mix(colour, other, amount):
    """colour moved towards other by amount (0 to 1), as #RRGGBB."""
    a = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(other[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02X" % round(x + (y - x) * amount) for x, y in zip(a, b))
