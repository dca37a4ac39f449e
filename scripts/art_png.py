"""What the project's art scripts share (standard-library Python): RGBA pictures written as PNG,
source-over blending of straight-alpha colours, and drawing a picture by supersampling."""
import struct
import zlib


def png_bytes(w, h, rgba):
    """An 8-bit RGBA PNG of `rgba`, w x h bytes of 4, rows from the top."""
    raw = b"".join(b"\x00" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def over(dst, src):
    """Source-over blend of straight-alpha RGBA tuples (floats 0..1)."""
    sa = src[3]
    da = dst[3] * (1 - sa)
    a = sa + da
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * sa + dst[i] * da) / a for i in range(3)) + (a,)


def supersample(w, h, n, colour_at, empty):
    """A w x h RGBA picture (bytes, rows from the top) of colour_at(x, y), a straight-alpha RGBA
    tuple (0..1) at pixel coordinates, averaged over n x n samples a pixel (alpha-weighted);
    `empty` is the RGB of a pixel no sample covers."""
    out = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = colour_at(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            a = acc[3] / (n * n)
            rgb = [acc[i] / acc[3] if acc[3] > 0 else empty[i] for i in range(3)]
            o = (y * w + x) * 4
            out[o:o + 4] = bytes(int(round(max(0.0, min(1.0, ch)) * 255)) for ch in rgb + [a])
    return out
