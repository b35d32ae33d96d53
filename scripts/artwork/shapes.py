"""Small SVG writers shared by every picture (SVG Tiny features only: what Qt's renderer draws)."""
from xml.sax.saxutils import escape

import icons
import palette as pal


def _attrs(**kw):
    out = []
    for key, value in kw.items():
        if value is None:
            continue
        out.append('%s="%s"' % (key.replace("_", "-"), value))
    return " ".join(out)


def svg(w, h, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n' % (w, h, w, h, body))


def rect(x, y, w, h, r=0, fill=None, stroke=None, stroke_width=None, opacity=None, fill_opacity=None):
    return "<rect %s/>" % _attrs(x="%g" % x, y="%g" % y, width="%g" % w, height="%g" % h,
                                  rx="%g" % r if r else None, ry="%g" % r if r else None,
                                  fill=fill, stroke=stroke, stroke_width=stroke_width,
                                  opacity=opacity, fill_opacity=fill_opacity)


def circle(cx, cy, r, fill=None, stroke=None, stroke_width=None, opacity=None, dasharray=None):
    return "<circle %s/>" % _attrs(cx="%g" % cx, cy="%g" % cy, r="%g" % r, fill=fill, stroke=stroke,
                                    stroke_width=stroke_width, opacity=opacity,
                                    stroke_dasharray=dasharray)


def text(x, y, content, size, colour, weight="normal"):
    return ('<text x="%g" y="%g" font-family="Muli, sans-serif" font-size="%g" font-weight="%s" '
            'fill="%s" text-anchor="middle">%s</text>' % (x, y, size, weight, colour, escape(content)))


def icon(name, cx, cy, size, colour, stroke_width, opacity=None):
    """An icon of icons.py (drawn on a 24-unit grid) centred on cx, cy at size pixels."""
    scale = size / 24.0
    strokes, fills = icons.ICONS[name]
    body = ""
    if strokes:
        body += ('<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" '
                 'stroke-linejoin="round"/>' % (strokes, colour, stroke_width / scale))
    if fills:
        body += '<path d="%s" fill="%s"/>' % (fills, colour)
    return '<g transform="translate(%g,%g) scale(%g)"%s>%s</g>' % (
        cx - size / 2.0, cy - size / 2.0, scale, ' opacity="%g"' % opacity if opacity else "", body)


def disc_button(size, fill, glyph, glyph_colour, glyph_size, radius=None, ring=None, icon_opacity=None):
    """A round button: a soft shadow, a disc with a light edge (or a given ring) and an icon."""
    c = size / 2.0
    r = radius if radius is not None else c - 3
    edge = ring if ring else (pal.LIGHT_LINE if fill in (pal.WHITE, pal.LIGHT_TRACK) else None)
    body = circle(c, c + 1.5, r + 0.5, fill=pal.BLACK, opacity=0.10)
    if ring:
        body += circle(c, c, r, fill=ring)
        body += circle(c, c, r - 2.5, fill=fill)
    else:
        body += circle(c, c, r, fill=fill, stroke=edge, stroke_width=1 if edge else None)
    body += icon(glyph, c, c, glyph_size, glyph_colour, 2.2 * glyph_size / 24.0 if glyph_size > 24 else 2,
                 icon_opacity)
    return svg(size, size, body)
