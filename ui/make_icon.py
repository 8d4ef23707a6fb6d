#!/usr/bin/env python3
"""Draws the program's icon and writes it as ui/Quorvale.ico.

The picture: a blue rounded tile with a white capital A and a yellow small a,
the two faces of the letter case the tool converts. Four images: 16x16 and
32x32, each in 16 colours (the standard VGA palette) and in 256 colours
(a shaded tile with a drop shadow behind the letters).

Run it again after changing the drawing and commit the .ico with it:
    python3 ui/make_icon.py
"""

import os
import struct
import sys

# Letter bitmaps, 'X' set. Two sizes, one pair for each image size.
CAPITAL_32 = """
.....XXXX.....
.....XXXX.....
....XXXXXX....
....XXXXXX....
....XXX.XX....
...XXX..XXX...
...XXX..XXX...
...XX....XX...
..XXX....XXX..
..XXX....XXX..
..XX......XX..
.XXXXXXXXXXXX.
.XXXXXXXXXXXX.
.XXX......XXX.
XXX........XXX
XXX........XXX
XXX........XXX
XXX........XXX
XXX........XXX
"""
SMALL_32 = """
..XXXXX..
.XXXXXXX.
.XX...XXX
......XXX
..XXXXXXX
.XXXXXXXX
XXX...XXX
XX....XXX
XX....XXX
XXX..XXXX
.XXXXXXXX
..XXXX.XX
"""
CAPITAL_16 = """
..XXX..
..XXX..
.XX.XX.
.XX.XX.
XX...XX
XXXXXXX
XX...XX
XX...XX
"""
SMALL_16 = """
.XXX.
....X
.XXXX
X...X
X..XX
.XX.X
"""

# The 16-colour palette: the standard VGA colours, as Windows uses them.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def parse(bitmap):
    rows = [line for line in bitmap.strip("\n").split("\n")]
    return [[c == "X" for c in row] for row in rows]


def inside_tile(x, y, size):
    """True inside the rounded tile that fills the image but for a 1-pixel margin
    at 32 pixels (none at 16)."""
    margin = 1 if size == 32 else 0
    radius = 5 if size == 32 else 3
    lo, hi = margin, size - 1 - margin
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    # Pixel centres against the corner circle.
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + radius * 0.6


def draw(size):
    """The picture as a grid of roles: None (transparent), 'border', 'fill',
    'shadow', 'capital', 'small'."""
    grid = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if inside_tile(x, y, size):
                edge = any(
                    not inside_tile(x + dx, y + dy, size)
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                )
                grid[y][x] = "border" if edge else "fill"
    if size == 32:
        letters = [(parse(CAPITAL_32), 3, 7, "capital"), (parse(SMALL_32), 18, 14, "small")]
    else:
        letters = [(parse(CAPITAL_16), 1, 4, "capital"), (parse(SMALL_16), 9, 6, "small")]
    # The shadow first, one pixel down and right, then the letters over it.
    for bits, left, top, _ in letters:
        for row, line in enumerate(bits):
            for col, on in enumerate(line):
                x, y = left + col + 1, top + row + 1
                if on and grid[y][x] == "fill":
                    grid[y][x] = "shadow"
    for bits, left, top, role in letters:
        for row, line in enumerate(bits):
            for col, on in enumerate(line):
                if on:
                    grid[top + row][left + col] = role
    return grid


def colours_16(role, y, size):
    return {
        "border": 4,      # dark blue
        "fill": 12,       # blue
        "shadow": 4,
        "capital": 15,    # white
        "small": 11,      # yellow
    }[role]


def palette_256(size):
    """A palette for the shaded images: index 0 black (under transparent
    pixels), then the fixed colours, then one blue per row of the tile."""
    palette = [(0, 0, 0), (12, 34, 104), (8, 20, 70), (255, 255, 255), (255, 214, 48)]
    first_row = len(palette)
    for y in range(size):
        t = y / (size - 1)
        palette.append((int(90 - 60 * t), int(150 - 80 * t), int(240 - 60 * t)))
    while len(palette) < 256:
        palette.append((0, 0, 0))
    return palette, first_row


def colours_256(role, y, first_row):
    return {"border": 1, "shadow": 2, "capital": 3, "small": 4}.get(role, first_row + y)


def dib(size, bits, palette, index_of):
    """One icon image: BITMAPINFOHEADER, palette, colour rows and the AND
    mask, rows bottom-up, each padded to 4 bytes."""
    grid = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette), 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colour_rows = []
    mask_rows = []
    for y in reversed(range(size)):
        indexes = [0 if grid[y][x] is None else index_of(grid[y][x], y) for x in range(size)]
        if bits == 4:
            row = bytes((indexes[x] << 4) | indexes[x + 1] for x in range(0, size, 2))
        else:
            row = bytes(indexes)
        colour_rows.append(row + b"\0" * (-len(row) % 4))
        mask = 0
        for x in range(size):
            mask = (mask << 1) | (1 if grid[y][x] is None else 0)
        mask_bytes = mask.to_bytes(size // 8, "big")
        mask_rows.append(mask_bytes + b"\0" * (-len(mask_bytes) % 4))
    return header + table + b"".join(colour_rows) + b"".join(mask_rows)


def images():
    result = []
    for size in (16, 32):
        result.append((size, 4, 16, dib(size, 4, VGA, lambda role, y, s=size: colours_16(role, y, s))))
    for size in (16, 32):
        palette, first_row = palette_256(size)
        result.append((size, 8, 0, dib(size, 8, palette,
                                       lambda role, y, f=first_row: colours_256(role, y, f))))
    return result


def icon_file():
    entries = images()
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    data = b""
    for size, bits, colour_count, image in entries:
        directory += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits,
                                 len(image), offset + len(data))
        data += image
    return directory + data


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Quorvale.ico")
    if len(sys.argv) > 1:
        out = sys.argv[1]
    with open(out, "wb") as f:
        f.write(icon_file())


if __name__ == "__main__":
    main()
