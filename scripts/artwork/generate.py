#!/usr/bin/env python3
"""Draws the client's artwork into resources/MainWidget/.

Every picture is drawn here from a handful of shapes, one palette and one icon set, so the
windows keep a single look and any picture can be redrawn the same way. Each SVG carries the
pixel size of the control that shows it. The four animations are drawn as SVG frames,
rasterised with rsvg-convert and put together with ImageMagick; the combo box arrow is
rasterised the same way. Usage: generate.py [output folder] (default: resources/MainWidget).
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import icons
import palette as pal
from shapes import circle, disc_button, icon, rect, svg, text


# --- entry window (dark) -------------------------------------------------------------------

CELL_COUNT = 5


def code_cells(width, height):
    """The cells of the code box as the box lays them out (width 80 %, margin 20 % of a fifth)."""
    fifth = width / CELL_COUNT
    cell_width, margin = int(0.8 * fifth), int(fifth * 0.2)
    return [((i + 1) * margin + i * cell_width, cell_width) for i in range(CELL_COUNT)], height


def dark_card(w, h, extra=""):
    return svg(w, h, rect(0.5, 0.5, w - 1, h - 1, 18, fill=pal.DARK_BG, stroke=pal.DARK_LINE)
               # soft rings in the lower left corner, away from the animations
               + circle(-10, h + 30, 120, fill="none", stroke=pal.WHITE, stroke_width=1, opacity=0.05)
               + circle(-10, h + 30, 160, fill="none", stroke=pal.WHITE, stroke_width=1, opacity=0.04)
               + extra)


def logo(x, y, size):
    s = size / 32.0
    return ('<g transform="translate(%g,%g) scale(%g)">' % (x, y, s)
            + rect(0, 0, 32, 32, 9, fill=pal.ACCENT)
            + rect(6, 8, 14, 11, 3, fill="none", stroke=pal.WHITE, stroke_width=2.2)
            + rect(12, 13, 14, 11, 3, fill=pal.WHITE, opacity=0.92)
            + '</g>')


def entry_window():
    files = {}
    files["asset_background_connexion.svg"] = dark_card(500, 252)
    files["asset_background_update.svg"] = dark_card(
        500, 252, rect(40, 52, 420, 152, 18, fill=pal.DARK_PANEL, stroke=pal.DARK_LINE))
    files["asset_slpash_screen.svg"] = dark_card(
        500, 252,
        circle(250, 100, 58, fill="none", stroke=pal.ACCENT, stroke_width=1.5, opacity=0.35)
        + circle(250, 100, 74, fill="none", stroke=pal.ACCENT, stroke_width=1, opacity=0.18)
        + logo(222, 72, 56)
        + text(250, 206, "Plivora", 30, pal.WHITE, weight="normal"))
    files["asset_connexion_logo.svg"] = svg(32, 32, logo(2, 2, 28))
    files["asset_close.svg"] = svg(32, 32, circle(16, 16, 13, fill=pal.WHITE, opacity=0.08)
                                   + icon("close", 16, 16, 16, pal.DARK_TEXT, 2.6))
    files["asset_button_config.svg"] = svg(32, 32, icon("gear", 16, 16, 22, pal.DARK_TEXT, 1.8))
    files["asset_diese.svg"] = svg(31, 31, icon("hash", 15.5, 15.5, 26, pal.DARK_MUTED, 2.2))
    files["asset_connexion.svg"] = svg(56, 56, circle(28, 28, 26, fill=pal.ACCENT)
                                       + icon("arrow_right", 28, 28, 28, pal.WHITE, 2.6))
    files["asset_get_update.svg"] = svg(
        136, 32, rect(1, 1, 134, 30, 15, fill=pal.ACCENT, fill_opacity=0.12, stroke=pal.ACCENT,
                      stroke_width=1.2))
    files["asset_button_orange_hilight.svg"] = svg(112, 56, rect(4, 6, 104, 44, 14, fill=pal.ACCENT))
    files["asset_button.svg"] = svg(112, 56, rect(4.5, 6.5, 103, 43, 14, fill=pal.DARK_RAISED,
                                                  stroke=pal.DARK_EDGE))

    # The box writes "_" in its empty cells itself; the background stays a plain field.
    (cells, height) = code_cells(240, 48)
    files["asset_code_background.svg"] = svg(
        240, 48, rect(0.75, 0.75, 238.5, 46.5, 12, fill=pal.DARK_FIELD, stroke=pal.DARK_EDGE,
                      stroke_width=1.5))
    cell_width = cells[0][1]
    files["asset_code_cursor_background.svg"] = svg(
        cell_width, height,
        rect(2, 4, cell_width - 4, height - 8, 8, fill=pal.ACCENT, fill_opacity=0.16)
        + rect(7, height - 10, cell_width - 14, 3, 1.5, fill=pal.ACCENT))
    return files


# --- meeting toolbar (light, round) -------------------------------------------------------

def light_card(w, h, radius=24):
    return (rect(0.5, 0.5, w - 1, h - 1, radius, fill="url(#card)", stroke=pal.LIGHT_LINE)
            + '<defs><linearGradient id="card" x1="0" y1="0" x2="0" y2="1">'
              '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
              '</linearGradient></defs>' % (pal.WHITE, pal.LIGHT_BG))


def toolbar():
    files = {}
    files["Advanced/client_background.svg"] = svg(272, 384, light_card(272, 384, 28))
    files["Advanced/client_center_back.svg"] = svg(
        224, 224, circle(112, 112, 111, fill=pal.LIGHT_TRACK, stroke=pal.LIGHT_LINE)
        + circle(112, 112, 78, fill="none", stroke=pal.LIGHT_LINE, stroke_width=1.2,
                 dasharray="2 6"))
    files["Advanced/client_center.svg"] = svg(
        128, 128, circle(64, 66, 61, fill=pal.BLACK, opacity=0.06)
        + circle(64, 64, 61, fill=pal.WHITE, stroke=pal.LIGHT_LINE, stroke_width=1.2)
        + logo(44, 44, 40))
    files["Advanced/button_close.svg"] = svg(32, 32, circle(16, 16, 13, fill=pal.LIGHT_TRACK)
                                             + icon("close", 16, 16, 14, pal.ICON, 2.4))
    files["Advanced/button_minimize.svg"] = svg(32, 32, circle(16, 16, 13, fill=pal.LIGHT_TRACK)
                                                + icon("minus", 16, 16, 14, pal.ICON, 2.4))

    big = 80
    files["Advanced/button_flux_stopped.svg"] = disc_button(big, pal.ACCENT, "share", pal.WHITE, 38)
    files["Advanced/button_flux_started.svg"] = disc_button(big, pal.DANGER, "stop", pal.WHITE, 34)
    files["Advanced/button_flux_stopped_loading.svg"] = disc_button(big, pal.ACCENT_PALE, "share",
                                                                    pal.ACCENT, 30, icon_opacity=0.5)

    # Badges over the stream button: white when available, orange when active, grey when not.
    files["Advanced/button_flux_stop.svg"] = disc_button(48, pal.WHITE, "pause", pal.ICON, 20, radius=19)
    files["Advanced/button_flux_stop_active.svg"] = disc_button(48, pal.ACCENT, "pause", pal.WHITE, 20,
                                                                radius=19)
    files["Advanced/button_flux_maximize.svg"] = disc_button(48, pal.WHITE, "expand", pal.ICON, 20, radius=19)
    files["Advanced/button_flux_maximize_disable.svg"] = disc_button(48, pal.LIGHT_TRACK, "expand",
                                                                     pal.DISABLED, 20, radius=19)
    files["Advanced/button_flux_minimize.svg"] = disc_button(48, pal.WHITE, "collapse", pal.ICON, 20,
                                                             radius=19)
    files["Advanced/button_flux_minimize_disable.svg"] = disc_button(48, pal.LIGHT_TRACK, "collapse",
                                                                     pal.DISABLED, 20, radius=19)

    files["Advanced/button_file.svg"] = disc_button(48, pal.WHITE, "plus", pal.ACCENT, 24)
    files["Advanced/button_file_deploy.svg"] = disc_button(48, pal.ACCENT, "close", pal.WHITE, 18)
    for name, glyph in (("web", "globe"), ("note", "note"), ("capture", "camera"),
                        ("explorer", "document")):
        files["Advanced/button_file_%s.svg" % name] = disc_button(40, pal.WHITE, glyph, pal.ICON, 20)

    files["Advanced/button_config.svg"] = disc_button(48, pal.WHITE, "gear", pal.ICON, 24)
    files["Advanced/button_capture.svg"] = disc_button(48, pal.WHITE, "picture", pal.ICON, 24)
    files["Advanced/button_capture_disable.svg"] = disc_button(48, pal.LIGHT_TRACK, "picture",
                                                               pal.DISABLED, 24)
    files["Advanced/button_disconnected.svg"] = disc_button(48, pal.DANGER, "leave", pal.WHITE, 22)
    return files


# --- note window ----------------------------------------------------------------------------

def note_window():
    files = {}
    files["Advanced/note.svg"] = svg(
        352, 417, light_card(352, 417, 24)
        + rect(16, 349, 320, 50, 14, fill=pal.LIGHT_TRACK))
    for name, colour in pal.NOTE_COLOURS:
        lighter = pal.mix(colour, pal.WHITE, 0.12)
        files["Advanced/note_back_%s.svg" % name] = svg(
            320, 325,
            '<defs><linearGradient id="paper" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient></defs>' % (lighter, colour)
            + rect(0, 0, 320, 325, 14, fill="url(#paper)"))
        mark = pal.BLACK_TEXT if name == "gray" else pal.WHITE
        files["Advanced/note_button1_%s.svg" % name] = svg(
            32, 32, circle(16, 16, 13, fill=pal.WHITE, stroke=pal.LIGHT_LINE)
            + circle(16, 16, 10, fill=colour))
        files["Advanced/note_button2_%s.svg" % name] = svg(
            32, 32, circle(16, 16, 15, fill=pal.SELECTED)
            + circle(16, 16, 12.5, fill=pal.WHITE)
            + circle(16, 16, 10.5, fill=colour)
            + icon("check", 16, 16, 14, mark, 3))
    for name in ("star", "exclamation", "question", "thumbtack", "duplicate", "reload", "check",
                 "approximate", "forbidden"):
        files["Advanced/note_button1_%s.svg" % name] = svg(
            32, 32, circle(16, 16, 14.5, fill=pal.WHITE, stroke=pal.LIGHT_LINE)
            + icon("tag_" + name, 16, 16, 17, pal.ICON, 2))
        files["Advanced/note_button2_%s.svg" % name] = svg(
            32, 32, circle(16, 16, 15, fill=pal.ACCENT)
            + icon("tag_" + name, 16, 16, 17, pal.WHITE, 2.2))
    for mode, glyph in (("color", "palette"), ("tag", "tag")):
        files["Advanced/note_button_%s.svg" % mode] = disc_button(58, pal.WHITE, glyph, pal.ICON, 26,
                                                                  radius=25)
        files["Advanced/note_button_%s_pressed.svg" % mode] = disc_button(
            58, pal.SELECTED, glyph, pal.WHITE, 26, radius=25, ring=pal.WHITE)
    files["Advanced/note_button_valid.svg"] = disc_button(48, pal.SUCCESS, "check", pal.WHITE, 24,
                                                          ring=pal.WHITE)
    files["Advanced/note_close.svg"] = svg(48, 48, circle(24, 24, 17, fill=pal.BLACK, opacity=0.16)
                                           + icon("close", 24, 24, 16, pal.WHITE, 2.8))
    files["Advanced/note_close_grey.svg"] = svg(48, 48, circle(24, 24, 17, fill=pal.BLACK, opacity=0.07)
                                                + icon("close", 24, 24, 16, pal.BLACK_TEXT, 2.8))
    return files


# --- web link window -------------------------------------------------------------------------

def web_window():
    return {
        "Advanced/web_background.svg": svg(592, 184, light_card(592, 184, 24)),
        "Advanced/web_text_background.svg": svg(
            456, 64, rect(0.75, 0.75, 454.5, 62.5, 14, fill=pal.FIELD, stroke=pal.LIGHT_LINE,
                          stroke_width=1.5)),
        "Advanced/web_delete_text.svg": svg(48, 48, icon("backspace", 24, 24, 24, pal.MUTED, 2)),
        "Advanced/web_button_valid.svg": disc_button(64, pal.ACCENT, "arrow_right", pal.WHITE, 30,
                                                     radius=29),
        "Advanced/web_close.svg": svg(48, 48, circle(24, 24, 17, fill=pal.LIGHT_TRACK)
                                      + icon("close", 24, 24, 16, pal.ICON, 2.6)),
    }


# --- configuration window (light) -----------------------------------------------------------

def configuration_window():
    field = pal.WHITE
    return {
        "Advanced/reglages_background.svg": svg(500, 896, rect(0.5, 0.5, 499, 895, 22, fill=pal.LIGHT_BG,
                                                               stroke=pal.LIGHT_LINE)),
        "Advanced/reglages_close.svg": svg(48, 48, circle(24, 24, 17, fill=pal.LIGHT_TRACK)
                                           + icon("close", 24, 24, 16, pal.ICON, 2.6)),
        "Advanced/reglages_combobox.svg": svg(224, 64, rect(4.5, 8.5, 215, 47, 12, fill=field,
                                                            stroke=pal.LIGHT_LINE)),
        "Advanced/reglages_text_background.svg": svg(418, 64, rect(2.5, 4.5, 413, 55, 12, fill=field,
                                                                   stroke=pal.LIGHT_LINE)),
        "Advanced/reglages_open_folderdialog.svg": svg(48, 48, icon("folder", 24, 24, 24, pal.ACCENT, 2)),
        "Advanced/reglages_switch_1.svg": svg(
            64, 40, rect(6, 8, 52, 24, 12, fill=pal.SWITCH_OFF)
            + circle(20, 21, 10, fill=pal.BLACK, opacity=0.12) + circle(20, 20, 10, fill=pal.WHITE)),
        "Advanced/reglages_switch_2.svg": svg(
            64, 40, rect(6, 8, 52, 24, 12, fill=pal.ACCENT)
            + circle(44, 21, 10, fill=pal.BLACK, opacity=0.12) + circle(44, 20, 10, fill=pal.WHITE)
            + icon("check", 44, 20, 12, pal.ACCENT, 2.6)),
        "Configuration/button_import_network.svg": svg(
            224, 64, rect(4.5, 8.5, 111, 47, 12, fill=field, stroke=pal.LIGHT_LINE)
            + icon("file_import", 60, 32, 26, pal.ACCENT, 2)),
        "Configuration/button_background.svg": svg(224, 64, rect(2, 8, 112, 48, 12, fill=pal.ACCENT)),
    }


# --- rasterised pictures --------------------------------------------------------------------

def rasterise(svg_text, png_path, work):
    source = os.path.join(work, os.path.basename(png_path) + ".svg")
    with open(source, "w") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-o", png_path, source], check=True)


def arc_path(cx, cy, r, start_deg, sweep_deg):
    a0, a1 = math.radians(start_deg), math.radians(start_deg + sweep_deg)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    return "M%.3f %.3f A%g %g 0 %d 1 %.3f %.3f" % (x0, y0, r, r, 1 if sweep_deg > 180 else 0, x1, y1)


def spinner_frame(size, radius, width, colour, track, t):
    """One frame of a spinner: an arc that turns once and breathes in length per cycle."""
    c = size / 2.0
    sweep = 70 + 50 * (1 - math.cos(2 * math.pi * t)) / 2
    start = 360 * t - 90
    body = ""
    if track:
        body += circle(c, c, radius, fill="none", stroke=track[0], stroke_width=width, opacity=track[1])
    body += '<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"/>' % (
        arc_path(c, c, radius, start, sweep), colour, width)
    return svg(size, size, body)


def pause_frame(t):
    alpha = 0.45 + 0.55 * (1 + math.cos(2 * math.pi * t)) / 2
    return svg(24, 24, rect(6.5, 5, 4, 14, 1.5, fill=pal.WHITE, opacity=alpha)
               + rect(13.5, 5, 4, 14, 1.5, fill=pal.WHITE, opacity=alpha))


ANIMATIONS = {
    # name: (frame maker, frame count, delay in 1/100 s, colour behind the label)
    "search_server.gif": (lambda t: spinner_frame(64, 22, 4, pal.ACCENT, (pal.WHITE, 0.12), t),
                          30, 3, pal.DARK_BG),
    "Advanced/loading_partage.gif": (lambda t: spinner_frame(72, 31, 4, pal.ACCENT,
                                                             (pal.LIGHT_TRACK, 1.0), t),
                                     30, 3, pal.WHITE),
    "Advanced/loading_flux.gif": (lambda t: spinner_frame(80, 32, 4, pal.ACCENT, None, t),
                                  30, 3, pal.ACCENT_PALE),
    "Advanced/pause_flux.gif": (pause_frame, 24, 5, pal.ACCENT),
}


def write_animation(path, maker, frames, delay, matte, work):
    """GIF keeps one bit of transparency: edges are blended over the colour the label stands
    on, and only pixels that are mostly transparent become transparent."""
    frame_files = []
    for i in range(frames):
        png = os.path.join(work, "frame%03d.png" % i)
        rasterise(maker(i / float(frames)), png, work)
        flat = os.path.join(work, "flat%03d.png" % i)
        subprocess.run(["convert", png,
                        "(", "+clone", "-alpha", "extract", "-threshold", "4%", ")",
                        "(", "-clone", "0", "-background", matte, "-alpha", "remove", ")",
                        "-delete", "0", "+swap", "-alpha", "off", "-compose", "CopyOpacity",
                        "-composite", flat], check=True)
        frame_files.append(flat)
    subprocess.run(["convert", "-delay", str(delay), "-loop", "0", "-dispose", "Background"]
                   + frame_files + ["+repage", path], check=True)
    for f in os.listdir(work):
        os.remove(os.path.join(work, f))


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..",
                                                     "resources", "MainWidget")
    for tool in ("rsvg-convert", "convert"):
        if shutil.which(tool) is None:
            sys.stderr.write("generate: %s is missing (scripts/install-deps.sh installs it)\n" % tool)
            return 1
    files = {}
    for part in (entry_window, toolbar, note_window, web_window, configuration_window):
        files.update(part())
    for name, body in sorted(files.items()):
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(body)
    work = tempfile.mkdtemp()
    try:
        rasterise(svg(14, 10, icon("chevron_down", 7, 5, 14, pal.ICON, 2.4)),
                  os.path.join(out, "combobox-arrow.png"), work)
        for name, (maker, frames, delay, matte) in sorted(ANIMATIONS.items()):
            write_animation(os.path.join(out, name), maker, frames, delay, matte, work)
    finally:
        shutil.rmtree(work)
    print("generate: %d pictures and %d animations in %s" % (len(files) + 1, len(ANIMATIONS), out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
