#!/usr/bin/env python3
"""Draws the program's pictures and writes them beside this script.

torvane-16.png, torvane-32.png  the program icon: a person in front of a
                                small table of groups
torvane-48.png ... torvane-256.png  the same icon in the larger sizes a desktop
                                shows (48, 64, 128, 256): the 32-pixel design
                                scaled
torvane.ico                     both sizes, each as a 256-colour image and as
                                a 32-bit image with soft edges
export.png                      the export button: a green spreadsheet sign
                                and the words "Export to Excel", 91 x 14

Only the standard library is used; run it again after changing a design.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def rgb(hex_colour):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, 255)


# ---------------------------------------------------------------- drawing

class Canvas:
    """Shapes painted in order and sampled n x n times per pixel."""

    def __init__(self, size, samples=8):
        self.size = size
        self.samples = samples
        self.shapes = []  # (inside(x, y) -> bool, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.shapes.append((lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour))

    def ellipse(self, cx, cy, rx, ry, colour, clip_bottom=None):
        def inside(x, y):
            if clip_bottom is not None and y >= clip_bottom:
                return False
            return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
        self.shapes.append((inside, colour))

    def render(self):
        n = self.samples
        pixels = []
        for py in range(self.size):
            row = []
            for px in range(self.size):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(n):
                    for sx in range(n):
                        x = px + (sx + 0.5) / n
                        y = py + (sy + 0.5) / n
                        for inside, colour in reversed(self.shapes):
                            if inside(x, y):
                                a = colour[3] / 255.0
                                for i in range(3):
                                    acc[i] += colour[i] * a
                                acc[3] += a
                                break
                count = n * n
                alpha = acc[3] / count
                if alpha <= 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) +
                               (int(round(alpha * 255)),))
            pixels.append(row)
        return pixels


TABLE_BORDER = rgb("#2b3a4a")
TABLE_HEADER = rgb("#3c78c3")
TABLE_CELL = rgb("#ffffff")
TABLE_LINE = rgb("#a3b1bf")
PERSON = rgb("#e07b2a")
HALO = rgb("#ffffff")


LARGE_SIZES = (48, 64, 128, 256)


def icon(size):
    """The program icon, laid out on whole pixels for 16 and 32; the larger
    sizes scale the 32-pixel design."""
    if size > 32:
        # Fewer samples per pixel: the shapes' edges span many pixels here.
        c = Canvas(size, samples=4)
        s = size / 32
    else:
        c = Canvas(size)
        s = 1
    if size >= 32:
        tx0, ty0, tx1, ty1 = (v * s for v in (11, 3, 32, 27))
        header_bottom, cols, rows = 9 * s, (18 * s, 25 * s), (15 * s, 21 * s)
        head, head_r = (9.5 * s, 15.0 * s), 4.5 * s
        body, body_r, clip = (9.5 * s, 29.5 * s), (8.0 * s, 8.0 * s), 32.0 * s
        halo = 1.5 * s
    else:
        tx0, ty0, tx1, ty1 = 5, 1, 16, 14
        header_bottom, cols, rows = 4, (9, 12), (7, 10)
        head, head_r, body, body_r, clip = (4.5, 7.0), 2.5, (4.5, 15.5), (4.3, 5.0), 16.0
        halo = 1.0
    # The table of groups.
    w = s  # the width of a line
    c.rect(tx0, ty0, tx1, ty1, TABLE_BORDER)
    c.rect(tx0 + w, ty0 + w, tx1 - w, header_bottom, TABLE_HEADER)
    c.rect(tx0 + w, header_bottom + w, tx1 - w, ty1 - w, TABLE_CELL)
    for x in cols:
        c.rect(x, header_bottom + w, x + w, ty1 - w, TABLE_LINE)
        c.rect(x, ty0 + w, x + w, header_bottom, TABLE_BORDER)
    for y in rows:
        c.rect(tx0 + w, y, tx1 - w, y + w, TABLE_LINE)
    # The person in front, with a white halo that parts it from the table.
    c.ellipse(head[0], head[1], head_r + halo, head_r + halo, HALO)
    c.ellipse(body[0], body[1], body_r[0] + halo, body_r[1] + halo, HALO, clip + halo / 2)
    c.ellipse(head[0], head[1], head_r, head_r, PERSON)
    c.ellipse(body[0], body[1], body_r[0], body_r[1], PERSON, clip)
    return c.render()


# Export button: a spreadsheet sign drawn pixel by pixel, then the words in
# a small pixel font of our own.
SHEET = [
    "GGGGGGGGGGGGG",
    "GHHHGHHHGHHHG",
    "GHHHGHHHGHHHG",
    "GGGGGGGGGGGGG",
    "GHHHLWWWLWWWG",
    "GHHHLWWWLWWWG",
    "GLLLLLLLLLLLG",
    "GHHHLWWWLWWWG",
    "GHHHLWWWLWWWG",
    "GLLLLLLLLLLLG",
    "GHHHLWWWLWWWG",
    "GHHHLWWWLWWWG",
    "GGGGGGGGGGGGG",
]
SHEET_COLOURS = {
    "G": rgb("#1d6b34"),
    "H": rgb("#34a356"),
    "L": rgb("#8cc79c"),
    "W": rgb("#ffffff"),
}

# Rows 0-7 hold capitals, 2-7 small letters, 8-9 descenders.
GLYPHS = {
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#....", "#####", ".....", "....."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#", ".....", "....."],
    "p": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "##..#", "#.##.", "#....", "#...."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....."],
    "r": ["....", "....", "#.##", "##..", "#...", "#...", "#...", "#...", "....", "...."],
    "t": ["....", ".#..", "###.", ".#..", ".#..", ".#..", ".#..", "..##", "....", "...."],
    "c": ["....", "....", ".###", "#...", "#...", "#...", "#...", ".###", "....", "...."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", "#...#", ".###.", ".....", "....."],
    "l": ["#", "#", "#", "#", "#", "#", "#", "#", ".", "."],
}
TEXT_COLOUR = rgb("#000000")
WORD_GAP = 4


def export_picture():
    width, height = 91, 14
    pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y, line in enumerate(SHEET):
        for x, ch in enumerate(line):
            pixels[y][x] = SHEET_COLOURS[ch]
    x = 15
    top = 2
    for word_index, word in enumerate("Export to Excel".split(" ")):
        if word_index:
            x += WORD_GAP
        for i, ch in enumerate(word):
            if i:
                x += 1
            glyph = GLYPHS[ch]
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == "#":
                        pixels[top + gy][x + gx] = TEXT_COLOUR
            x += len(glyph[0])
    assert x <= width, "the words do not fit: %d" % x
    return pixels


# ---------------------------------------------------------------- files

def png_bytes(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def and_mask(pixels):
    """1 bit a pixel, set where the pixel is transparent; rows bottom-up,
    each padded to 4 bytes."""
    width = len(pixels[0])
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out.extend(bits)
    return bytes(out)


def bitmap_header(size, bit_count, image_bytes, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bit_count, 0, image_bytes, 0, 0,
                       colours_used, 0)


def dib_32(pixels):
    size = len(pixels)
    xor = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            xor.extend((b, g, r, a))
    mask = and_mask(pixels)
    return bitmap_header(size, 32, len(xor) + len(mask), 0) + bytes(xor) + mask


def palette_for(pixels):
    """Up to 256 colours for the opaque pixels: exact when they fit,
    otherwise coarser and coarser channel steps until they do."""
    opaque = [p[:3] for row in pixels for p in row if p[3] >= 128]
    step = 1
    while True:
        def snap(c):
            return tuple(min(255, (v // step) * step + step // 2) if step > 1 else v for v in c)
        colours = sorted({snap(c) for c in opaque})
        if len(colours) <= 255:
            return colours, snap
        step *= 2


def dib_8(pixels):
    size = len(pixels)
    # Soft edges are mixed onto white, the usual background of a title bar
    # or desktop list, before they lose their transparency.
    flat = [[(tuple(int(round(p[i] * p[3] / 255 + 255 * (1 - p[3] / 255))) for i in range(3)) +
              (p[3],)) for p in row] for row in pixels]
    colours, snap = palette_for(flat)
    colours = [(0, 0, 0)] + colours  # index 0 under transparent pixels
    index = {c: i for i, c in enumerate(colours)}
    palette = bytearray()
    for i in range(256):
        r, g, b = colours[i] if i < len(colours) else (0, 0, 0)
        palette.extend((b, g, r, 0))
    stride = (size + 3) // 4 * 4
    xor = bytearray()
    for row in reversed(flat):
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x] = index[snap(p[:3])] if p[3] >= 128 else 0
        xor.extend(line)
    mask = and_mask(flat)
    return bitmap_header(size, 8, len(xor) + len(mask), 256) + bytes(palette) + bytes(xor) + mask


def ico_bytes(images):
    """images: list of (pixels, bit_count)."""
    entries = bytearray()
    bodies = bytearray()
    offset = 6 + 16 * len(images)
    for pixels, bit_count in images:
        size = len(pixels)
        body = dib_8(pixels) if bit_count == 8 else dib_32(pixels)
        entries.extend(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bit_count,
                                   len(body), offset + len(bodies)))
        bodies.extend(body)
    return struct.pack("<HHH", 0, 1, len(images)) + bytes(entries) + bytes(bodies)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    small, large = icon(16), icon(32)
    write("torvane-16.png", png_bytes(small))
    write("torvane-32.png", png_bytes(large))
    write("torvane.ico", ico_bytes([(small, 8), (large, 8), (small, 32), (large, 32)]))
    for size in LARGE_SIZES:
        write("torvane-%d.png" % size, png_bytes(icon(size)))
    write("export.png", png_bytes(export_picture()))


if __name__ == "__main__":
    main()
