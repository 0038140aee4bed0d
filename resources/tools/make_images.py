#!/usr/bin/env python3
"""Draws the pictures shared by the three language resource sets.

Writes, into resources/images/ (or the folder given as the only argument):
  tree_closed_book.png, tree_open_book.png, tree_padlock.png, tree_tick.png
      the four 16 x 16 images of the category and account tree, drawn as pixel
      art on a transparent ground (the tree itself paints the light grey);
  app_icon_16.png, app_icon_32.png, app_icon_48.png, app_icon_256.png
      the application icon (a gold padlock and a quill on a teal tile), drawn
      from shapes with 4 x 4 supersampling at every size.

Python 3 standard library only; the output is byte-for-byte reproducible, so the
committed PNGs can be checked by running this script again and comparing.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rgba_rows):
    """Writes an 8-bit RGBA PNG without ancillary chunks (no dates, no gamma)."""
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------
# The tree images: one character per pixel, looked up in the palette.

PALETTE = {
    ".": None,                      # transparent: the tree's light grey shows
    "K": (32, 32, 40, 255),         # outline
    "B": (40, 80, 176, 255),        # book cover
    "b": (24, 48, 120, 255),        # book spine, cover shadow
    "L": (112, 152, 232, 255),      # cover highlight
    "W": (252, 252, 244, 255),      # paper
    "g": (150, 150, 150, 255),      # printed lines, page edges
    "Y": (232, 184, 40, 255),       # padlock body
    "y": (168, 120, 16, 255),       # padlock body shadow
    "h": (255, 232, 140, 255),      # padlock body highlight
    "S": (120, 124, 136, 255),      # shackle steel
    "s": (200, 204, 214, 255),      # shackle highlight
    "G": (24, 152, 40, 255),        # tick
    "D": (8, 96, 24, 255),          # tick outline
    "l": (110, 210, 110, 255),      # tick highlight
}

CLOSED_BOOK = [
    "................",
    "................",
    "...KKKKKKKKKKK..",
    "..KbBBBBBBBBBBK.",
    "..KbBLLLLLLLLBK.",
    "..KbBLBBBBBBBBK.",
    "..KbBLBKKKKKBBK.",
    "..KbBLBKWWWKBBK.",
    "..KbBLBKKKKKBBK.",
    "..KbBLBBBBBBBBK.",
    "..KbBBBBBBBBBBK.",
    "..KbBBBBBBBBBBK.",
    "..KbKKKKKKKKKKK.",
    "..KbWgWgWgWgWgK.",
    "...KKKKKKKKKKKK.",
    "................",
]

OPEN_BOOK = [
    "................",
    "................",
    "................",
    ".KKKK......KKKK.",
    "KWWWWKK..KKWWWWK",
    "KWggWWWKKWWWggWK",
    "KWWWWWWKKWWWWWWK",
    "KWgggWWKKWWgggWK",
    "KWWWWWWKKWWWWWWK",
    "KWggggWKKWggggWK",
    "KWWWWWWKKWWWWWWK",
    "KWWWKKKKKKKKWWWK",
    "KWKKBBBKKBBBKKWK",
    "KKBBBBBBBBBBBBKK",
    ".KKKKKKKKKKKKKK.",
    "................",
]

PADLOCK = [
    "................",
    ".....KKKKKK.....",
    "....KSsssSSK....",
    "...KSsKKKKSSK...",
    "...KSK....KSK...",
    "...KSK....KSK...",
    "...KSK....KSK...",
    "..KKKKKKKKKKKK..",
    "..KhhhhhhhhhYK..",
    "..KhYYKKKKYYyK..",
    "..KhYYKKKKYYyK..",
    "..KhYYYKKYYYyK..",
    "..KhYYYKKYYYyK..",
    "..KYyyyyyyyyyK..",
    "..KKKKKKKKKKKK..",
    "................",
]

TICK = [
    "................",
    "................",
    "............DD..",
    "...........DGGD.",
    "..........DGGlD.",
    ".........DGGlD..",
    "..DD....DGGlD...",
    ".DGGD..DGGlD....",
    ".DGlGDDGGlD.....",
    "..DGlGGGlD......",
    "...DGlGlD.......",
    "....DGGD........",
    ".....DD.........",
    "................",
    "................",
    "................",
]

TREE_IMAGES = [
    ("tree_closed_book.png", CLOSED_BOOK),
    ("tree_open_book.png", OPEN_BOOK),
    ("tree_padlock.png", PADLOCK),
    ("tree_tick.png", TICK),
]


def pixel_art(grid):
    assert len(grid) == 16 and all(len(row) == 16 for row in grid), grid
    rows = []
    for line in grid:
        row = []
        for ch in line:
            row.extend(PALETTE[ch] or (0, 0, 0, 0))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# The icon, drawn on a 256-unit canvas and sampled at each size.

def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring(cx, cy, r_out, r_in, upper_only=True):
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        return r_in * r_in <= d2 <= r_out * r_out and (not upper_only or y <= cy)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def capsule(ax, ay, bx, by, r):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= r * r
    return inside


def feather(ax, ay, bx, by, width):
    """The vane of a quill whose shaft runs from the nib (ax, ay) to the top (bx, by)."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length

    def inside(x, y):
        t = ((x - ax) * ux + (y - ay) * uy) / length   # 0 at the nib, 1 at the top
        d = (x - ax) * uy - (y - ay) * ux              # signed distance across the shaft
        if not (0.28 <= t <= 1.0):
            return False
        half = width * max(0.0, math.sin(math.pi * (t - 0.28) / 0.72)) ** 0.6
        return -half * 0.8 <= d <= half
    return inside


def nib(ax, ay, bx, by, length, width):
    """The cut point of the quill: a narrow triangle from (ax, ay) toward (bx, by)."""
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    ex, ey = ax + ux * length, ay + uy * length
    return polygon([(ax, ay), (ex + uy * width, ey - ux * width), (ex - uy * width, ey + ux * width)])


QUILL = (150, 238, 234, 26)   # nib and top of the quill's shaft

ICON_LAYERS = [
    (rounded_rect(8, 8, 248, 248, 44), (0, 102, 102, 255)),          # teal tile
    (rounded_rect(16, 16, 240, 132, 38), (255, 255, 255, 28)),       # soft sheen
    (feather(*QUILL, 40), (236, 240, 232, 255)),                     # quill vane
    (capsule(*QUILL, 3.5), (140, 150, 140, 255)),                    # quill shaft
    (nib(*QUILL, 44, 7), (40, 44, 52, 255)),                         # quill point
    (ring(92, 116, 50, 32), (40, 44, 52, 255)),                      # shackle outline
    (ring(92, 116, 44, 38), (168, 172, 184, 255)),                   # shackle steel
    (rect(42, 114, 54, 138), (40, 44, 52, 255)),
    (rect(130, 114, 142, 138), (40, 44, 52, 255)),
    (rect(48, 114, 48, 136), (168, 172, 184, 255)),
    (rect(136, 114, 136, 136), (168, 172, 184, 255)),
    (rounded_rect(20, 126, 164, 228, 18), (40, 44, 52, 255)),        # body outline
    (rounded_rect(28, 134, 156, 220, 12), (232, 184, 40, 255)),      # body
    (rounded_rect(28, 134, 156, 156, 10), (255, 222, 120, 255)),     # body highlight
    (circle(92, 168, 13), (40, 44, 52, 255)),                        # keyhole
    (polygon([(84, 172), (100, 172), (105, 202), (79, 202)]), (40, 44, 52, 255)),
]


def render_icon(size, samples=4):
    scale = 256.0 / size
    step = scale / samples
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied r, g, b, a
            for sy in range(samples):
                y = py * scale + (sy + 0.5) * step
                for sx in range(samples):
                    x = px * scale + (sx + 0.5) * step
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in ICON_LAYERS:
                        if inside(x, y):
                            al = ca / 255.0
                            r = cr * al + r * (1 - al)
                            g = cg * al + g * (1 - al)
                            b = cb * al + b * (1 - al)
                            a = al + a * (1 - al)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha <= 0:
                row.extend((0, 0, 0, 0))
            else:
                row.extend((round(acc[0] / n / alpha), round(acc[1] / n / alpha),
                            round(acc[2] / n / alpha), round(alpha * 255)))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "images")
    os.makedirs(out, exist_ok=True)
    for name, grid in TREE_IMAGES:
        write_png(os.path.join(out, name), 16, 16, pixel_art(grid))
    for size in (16, 32, 48, 256):
        write_png(os.path.join(out, "app_icon_%d.png" % size), size, size, render_icon(size))


if __name__ == "__main__":
    main()
