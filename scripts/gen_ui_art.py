#!/usr/bin/env python3
"""Draws the game's UI art into one sheet, content/Resources/UI/Sheet.png, and writes a sprite
asset for each picture on it (content/Resources/UI/<Name>.json: its rectangle and, for the
sliced ones, the border that keeps its size). Standard library only, so it runs anywhere the
build does; the output depends on nothing but this file, and a test checks that the committed
sheet is what it draws. Usage: scripts/gen_ui_art.py [OUTDIR]

Licence of this source and of what it draws: the Lather project's own work, under the project's
licence (LicenseRef-proprietary, as packaging/net.lathergame.lather.metainfo.xml states).

The palette (templates use these colours; greys and whites here are tinted by an image's colour):
  ink #111827 (dark text), plate #13223A (dark panels), paper #F7F9FC (popup panels),
  sun #FFC53D (buttons you can press), muted #C9D0DB (buttons you can't afford),
  go #4ED384 (collect), deep #1F6FC0 (settings and close, white labels), water #4FC3F7 (the
  progress fill), gold #8A5A00 (amounts on paper), coin #FFD04A / #C98A0B, white #FFFFFF
  (text on plates and deep buttons).
"""
import json
import math
import os
import sys

from art_png import over, png_bytes, supersample

SUPERSAMPLE = 4
PAD = 4  # transparent pixels around each picture, so filtering never reaches a neighbour
SHEET_W = 512


def hexc(h, a=1.0):
    return (int(h[1:3], 16) / 255, int(h[3:5], 16) / 255, int(h[5:7], 16) / 255, a)


def grey(v, a=1.0):
    return (v, v, v, a)


def box(px, py, cx, cy, hw, hh, r):
    """Signed distance (pixels) to a rounded box centred at cx, cy with half sizes hw, hh."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def cover(d):
    """Coverage of a sample by a shape at signed distance d (samples are already small)."""
    return 1.0 if d <= 0 else 0.0


# ---- the pictures: each a function of the pixel position (x right, y down, in pixels) ----

def button(x, y, w, h):
    # A rounded slab: lit from above, a darker lip at the bottom, a thin rim for edges on any
    # background. White and greys, tinted by the image colour.
    r = 30
    outer = box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r)
    if outer > 0:
        return (0, 0, 0, 0)
    face = box(x, y, w / 2, h / 2 - 4, w / 2 - 3, h / 2 - 5, r - 2)
    if outer > -2.0:
        return grey(0.62)
    if face > 0:
        return grey(0.70)  # the lip under the face
    t = y / h
    c = grey(1.0 - 0.12 * t)
    if face > -3.0 and y < h * 0.5:
        c = grey(1.0)  # the highlight along the top edge
    return c


def panel(x, y, w, h):
    return grey(1.0) if box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 22) <= 0 else (0, 0, 0, 0)


def bar_frame(x, y, w, h):
    # A ring: the fill and the track inside sit in the hole; the ring hides their square corners.
    outer = box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 26)
    inner = box(x, y, w / 2, h / 2, w / 2 - 7, h / 2 - 7, 20)
    if outer > 0 or inner <= 0:
        return (0, 0, 0, 0)
    return grey(0.80) if outer > -1.5 or inner > -1.5 else grey(1.0)


def bar_fill(x, y, w, h):
    t = y / h
    if t < 0.18:
        return grey(1.0)
    if t < 0.42:
        return grey(0.96)
    return grey(0.96 - 0.22 * (t - 0.42) / 0.58)


def star(x, y, cx, cy, r):
    """Inside a five-pointed star of outer radius r, one point up."""
    ang = math.atan2(x - cx, cy - y)
    d = math.hypot(x - cx, y - cy)
    sector = math.pi / 5
    a = (ang % (2 * sector)) - sector  # angle from the nearest point's axis... in -36..36 degrees
    inner = r * 0.45
    # The edge from a point (r at 0) to the notch (inner at 36 degrees), in polar form.
    px, py = r, 0.0
    qx, qy = inner * math.cos(sector), inner * math.sin(sector)
    ux, uy = d * math.cos(abs(a)), d * math.sin(abs(a))
    return (qx - px) * (uy - py) - (qy - py) * (ux - px) >= 0


def coin(x, y, w, h):
    cx, cy = w / 2, h / 2
    rim = hexc("#C98A0B")
    body = hexc("#FFD04A")
    d = circle(x, y, cx, cy, w / 2 - 2)
    if d > 0:
        return (0, 0, 0, 0)
    if d > -4:
        return rim
    inner = circle(x, y, cx, cy, w / 2 - 11)
    if abs(inner) < 1.6:
        return hexc("#E0A21B")
    c = body
    if star(x, y, cx, cy + 1, w * 0.2):
        c = hexc("#E0A21B")
    # The shine, top left.
    if circle(x, y, cx - 9, cy - 10, 5.5) <= 0 and inner < 0:
        c = over(c, (1, 1, 1, 0.75))
    return c


def icon_spray(x, y, w, h):
    c = (0, 0, 0, 0)
    # A fan of water from the nozzle at the left, widening to the right.
    ox, oy = 30, h / 2
    ang = math.atan2(y - oy, x - ox)
    dist = math.hypot(x - ox, y - oy)
    if abs(ang) < 0.55 and 6 < dist < 56:
        c = hexc("#7FD3FF")
        for k in (-0.36, 0.0, 0.36):
            if abs(ang - k) < 0.07 and dist > 18:
                c = hexc("#2F8FE0")
    # Drops at the fan's end.
    for k in (-0.40, 0.0, 0.40):
        if circle(x, y, ox + 60 * math.cos(k), oy + 60 * math.sin(k), 5.5) <= 0:
            c = hexc("#2F8FE0")
    # The nozzle: a dark body and a lighter tip.
    if box(x, y, 17, oy, 13, 11, 5) <= 0:
        c = hexc("#1B2436") if box(x, y, 17, oy, 11, 9, 4) > 0 else hexc("#4A5670")
    if box(x, y, 32, oy, 4, 7, 2) <= 0:
        c = hexc("#1B2436")
    return c


def icon_coins(x, y, w, h):
    c = (0, 0, 0, 0)
    # Three coins seen edge-on in a stack, and one standing in front.
    for i, cy in enumerate((66, 54, 42)):
        e = ((x - 34) / 24) ** 2 + ((y - cy) / 9) ** 2
        side = abs(x - 34) <= 24 and cy <= y <= cy + 7
        if side:
            c = hexc("#C98A0B")
        if e <= 1:
            c = hexc("#FFD04A") if e < 0.7 else hexc("#E0A21B")
    d = circle(x, y, 64, 56, 24)
    if d <= 0:
        c = hexc("#C98A0B") if d > -4 else hexc("#FFD04A")
        if abs(circle(x, y, 64, 56, 15)) < 1.5:
            c = hexc("#E0A21B")
        if star(x, y, 64, 57, 9.5):
            c = hexc("#E0A21B")
    return c


def gem(x, y, w, h):
    cx = w / 2
    top, girdle, bottom = 12, 26, h - 8
    half = w / 2 - 6
    if y < top or y > bottom:
        return (0, 0, 0, 0)
    if y <= girdle:
        span = half * (0.55 + 0.45 * (y - top) / (girdle - top))
    else:
        span = half * (1 - (y - girdle) / (bottom - girdle))
    dx = x - cx
    if abs(dx) > span:
        return (0, 0, 0, 0)
    if abs(abs(dx) - span) < 2.2 or abs(y - girdle) < 1.5:
        return hexc("#0E6E8C")
    if y <= girdle:
        return hexc("#BFF6FF") if dx < 0 else hexc("#6FE0F5")
    return hexc("#3CC3E6") if dx < 0 else hexc("#1C9CC4")


def arrow(x, y, w, h):
    # A down-pointing arrow with a dark outline, readable over any colour.
    def shape(grow):
        stem = box(x, y, w / 2, 18, 9 + grow, 14 + grow, 3)
        # Head: a triangle pointing down, apex at the bottom.
        ty = y - 30
        hw = 24 + grow
        inside = -grow * 1.2 <= ty <= 28 + grow and abs(x - w / 2) <= hw * (1 - max(ty, 0) / (28 + grow))
        return stem <= 0 or inside
    if shape(0):
        return grey(1.0)
    if shape(3.5):
        return hexc("#1B2436")
    return (0, 0, 0, 0)


def gear(x, y, w, h):
    cx, cy = w / 2, h / 2
    ang = math.atan2(y - cy, x - cx)
    r = math.hypot(x - cx, y - cy)
    tooth = 0.5 + 0.5 * math.cos(ang * 8)
    outer = 21 + (6 if tooth > 0.45 else 0)
    if r <= outer and r >= 9:
        return grey(1.0)
    return (0, 0, 0, 0)


# name, width, height, border (left, bottom, right, top) or None, picture
SPRITES = (
    ("Button", 96, 96, (36, 36, 36, 36), button),
    ("Panel", 64, 64, (24, 24, 24, 24), panel),
    ("BarFrame", 80, 56, (28, 28, 28, 28), bar_frame),
    ("BarFill", 16, 40, None, bar_fill),
    ("Coin", 64, 64, None, coin),
    ("IconSpray", 96, 96, None, icon_spray),
    ("IconCoins", 96, 96, None, icon_coins),
    ("Gem", 64, 64, None, gem),
    ("Arrow", 64, 64, None, arrow),
    ("Gear", 64, 64, None, gear),
)


def draw(w, h, fn):
    return supersample(w, h, SUPERSAMPLE, lambda x, y: fn(x, y, w, h), (1.0, 1.0, 1.0))


def bleed(rgba, w, h, steps=PAD):
    """Gives transparent pixels the colour of their coloured neighbours (alpha stays 0), so the
    smaller mipmap levels do not pale the edges towards the sheet's white."""
    filled = [rgba[i * 4 + 3] > 0 for i in range(w * h)]
    for _ in range(steps):
        grown = []
        for y in range(h):
            for x in range(w):
                if filled[y * w + x]:
                    continue
                acc = [0, 0, 0]
                n = 0
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < w and 0 <= ny < h and filled[ny * w + nx]:
                        q = (ny * w + nx) * 4
                        for i in range(3):
                            acc[i] += rgba[q + i]
                        n += 1
                if n:
                    grown.append((y * w + x, bytes(acc[i] // n for i in range(3))))
        for i, rgb in grown:
            rgba[i * 4:i * 4 + 3] = rgb
            filled[i] = True


def layout():
    """Shelves left to right, top to bottom: (name, x, y) per sprite and the sheet height."""
    x = y = shelf = 0
    places = []
    for name, w, h, _, _ in SPRITES:
        if x + w + 2 * PAD > SHEET_W:
            x, y, shelf = 0, y + shelf, 0
        places.append((name, x + PAD, y + PAD))
        x += w + 2 * PAD
        shelf = max(shelf, h + 2 * PAD)
    height = 1
    while height < y + shelf:
        height *= 2
    return places, height


def build():
    """The sheet's PNG bytes and each sprite asset's JSON text, by file name."""
    places, height = layout()
    sheet = bytearray(SHEET_W * height * 4)
    for i in range(0, len(sheet), 4):
        sheet[i:i + 3] = b"\xff\xff\xff"  # transparent white: filtering at edges stays white
    files = {}
    for (name, w, h, border, fn), (_, px, py) in zip(SPRITES, places):
        pixels = draw(w, h, fn)
        for row in range(h):
            o = ((py + row) * SHEET_W + px) * 4
            sheet[o:o + w * 4] = pixels[row * w * 4:(row + 1) * w * 4]
        fields = {"sheet": "UI/Sheet", "rect": [px, py, w, h]}
        if border:
            fields["border"] = list(border)
        files[name + ".json"] = json.dumps({"asset": "Texture2D", "fields": fields}) + "\n"
    bleed(sheet, SHEET_W, height)
    files["Sheet.png"] = png_bytes(SHEET_W, height, sheet)
    return files


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "Resources", "UI")
    os.makedirs(outdir, exist_ok=True)
    for name, data in build().items():
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(os.path.join(outdir, name), mode) as f:
            f.write(data)


if __name__ == "__main__":
    main()
