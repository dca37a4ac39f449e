"""PNG pictures for the browser test, standard library only: read 8-bit RGB(A) PNGs (what
Chromium writes), average them into blocks, and hold them to a reference PNG as loosely as a
real-time run needs: the same screen with the object in place passes, a blank, wrong or
shifted screen fails. LATHER_UPDATE_GOLDEN=1 writes new references instead."""
import os
import struct
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def blocks(path, size=10):
    """The picture as a grid of size x size block means, (r, g, b) each."""
    width, height, channels, rows = read_png(path)
    grid = []
    for by in range(0, height - size + 1, size):
        row = []
        for bx in range(0, width - size + 1, size):
            r = g = b = 0
            for y in range(by, by + size):
                line = rows[y]
                for x in range(bx, bx + size):
                    i = x * channels
                    r += line[i]
                    g += line[i + 1]
                    b += line[i + 2]
            n = size * size
            row.append((r / n, g / n, b / n))
        grid.append(row)
    return grid


def differing_blocks(actual, reference, at_most=60):
    """Share of blocks whose colour sum differs by more than `at_most`; 1.0 for another size."""
    if len(actual) != len(reference) or len(actual[0]) != len(reference[0]):
        return 1.0
    differing = total = 0
    for row_a, row_r in zip(actual, reference):
        for a, r in zip(row_a, row_r):
            total += 1
            if sum(abs(x - y) for x, y in zip(a, r)) > at_most:
                differing += 1
    return differing / total


def check(actual_png, reference_png, max_fraction):
    """None when `actual_png` holds to the reference, else why not. Under LATHER_UPDATE_GOLDEN=1
    the actual picture becomes the reference."""
    if os.environ.get("LATHER_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(reference_png), exist_ok=True)
        with open(actual_png, "rb") as src, open(reference_png, "wb") as dst:
            dst.write(src.read())
        return None
    if not os.path.exists(reference_png):
        return f"no reference {reference_png} (LATHER_UPDATE_GOLDEN=1 writes it; look at it first)"
    fraction = differing_blocks(blocks(actual_png), blocks(reference_png))
    if fraction > max_fraction:
        return (f"{os.path.basename(actual_png)}: {fraction:.1%} of the picture differs from "
                f"{reference_png} (at most {max_fraction:.0%})")
    return None
