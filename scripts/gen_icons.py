#!/usr/bin/env python3
"""Draws the game's icon (a soapy bubble cluster over a turntable on a blue tile) at the sizes
the desktop wants, as PNGs under packaging/icons/. Standard library only, so it runs anywhere
the build does. Usage: scripts/gen_icons.py [OUTDIR [SIZE...]] (the web page wants 192 and 512)"""
import math
import os
import sys

from art_png import over, png_bytes, supersample

SIZES = (48, 128, 256)
SUPERSAMPLE = 4


def png(path, size, pixels):
    with open(path, "wb") as f:
        f.write(png_bytes(size, size, pixels))


def rounded_tile(u, v, radius):
    # Signed distance to a rounded square filling the unit box with a small margin.
    m = 0.04
    qx = abs(u - 0.5) - (0.5 - m - radius)
    qy = abs(v - 0.5) - (0.5 - m - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


BUBBLES = (  # centre u, v, radius: the suds on the object
    (0.50, 0.42, 0.20), (0.33, 0.50, 0.13), (0.67, 0.50, 0.14),
    (0.41, 0.30, 0.11), (0.61, 0.29, 0.10), (0.50, 0.58, 0.11),
)


def shade(u, v):
    colour = (0.0, 0.0, 0.0, 0.0)
    if rounded_tile(u, v, 0.18) <= 0:
        t = v  # top lighter, bottom deeper blue
        colour = (0.16 + 0.10 * (1 - t), 0.52 + 0.20 * (1 - t), 0.86 + 0.08 * (1 - t), 1.0)
    else:
        return colour
    # The turntable: a flat white ellipse under the suds.
    if ((u - 0.5) / 0.36) ** 2 + ((v - 0.76) / 0.09) ** 2 <= 1:
        colour = over(colour, (0.93, 0.95, 0.98, 1.0))
    if ((u - 0.5) / 0.36) ** 2 + ((v - 0.79) / 0.09) ** 2 <= 1 and v > 0.76:
        colour = over(colour, (0.70, 0.76, 0.84, 1.0))
    # Bubbles, back to front, each with a soft rim and a highlight.
    for cu, cv, r in sorted(BUBBLES, key=lambda b: b[1]):
        d = math.hypot(u - cu, v - cv)
        if d <= r:
            rim = (d / r) ** 6
            body = (0.97 - 0.25 * rim, 0.98 - 0.18 * rim, 1.0, 1.0)
            colour = over(colour, body)
            hu, hv = cu - r * 0.38, cv - r * 0.38
            if math.hypot(u - hu, v - hv) <= r * 0.22:
                colour = over(colour, (1.0, 1.0, 1.0, 0.95))
    # A water drop at the top right.
    du, dv = u - 0.80, v - 0.20
    if dv >= 0 and math.hypot(du, dv) <= 0.07 or dv < 0 and abs(du) <= 0.07 * (1 + dv / 0.11) and dv > -0.11:
        colour = over(colour, (0.75, 0.93, 1.0, 1.0))
    return colour


def draw(size):
    return supersample(size, size, SUPERSAMPLE, lambda x, y: shade(x / size, y / size), (0.0, 0.0, 0.0))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "packaging", "icons")
    os.makedirs(outdir, exist_ok=True)
    sizes = [int(a) for a in sys.argv[2:]] or SIZES
    for size in sizes:
        png(os.path.join(outdir, f"lather-{size}.png"), size, draw(size))


if __name__ == "__main__":
    main()
