#!/usr/bin/env python3
"""Draws Wordlark's toolbar strip (bitmap 110), program icon (icon 102) and
its greyed form for completion switched off (icon 103).

The images are pixel art kept here as text, so that they can be read and
changed in review; the build turns them into a BMP and an ICO.
Usage: make_art.py OUT_DIR
"""
import os
import struct
import sys

PALETTE = {
    '.': None,               # transparent (toolbar: button face)
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'g': (128, 128, 128),
    'l': (192, 192, 192),
    'b': (10, 36, 106),      # the highlight blue of the popups
    'c': (58, 110, 196),
    'y': (240, 200, 60),
    'o': (200, 120, 30),
    'r': (190, 40, 40),
    'n': (40, 150, 60),
    't': (150, 110, 70),     # clipboard board
}

# 0: clipboard text under a keyword (a page of lines and a key)
PARAGRAPH = """
.....kkkkkk.....
..tttkllllkttt..
..tkkkkkkkkkkt..
..twwwwwwwwwwt..
..twkkkkkkkwwt..
..twwwwwwwwwwt..
..twkkkkkkkkwt..
..twwwwwwwwwwt..
..twkkkkkwwwwt..
..twwwwwwyyywt..
..twkkkwwyoywt..
..twwwwwwyyywt..
..twwwwwwwyywt..
..twwwwwwwywwt..
..twwwwwwwyywt..
..tttttttttttt..
"""

# 1: words from the clipboard (a clipboard with letters)
WORDS = """
.....kkkkkk.....
..tttkllllkttt..
..tkkkkkkkkkkt..
..twwwwwwwwwwt..
..twwwwwwwwwwt..
..twbbwwbwbwwt..
..twwwbwbwbwwt..
..twbbbwbbwwwt..
..twbwbwbwbwwt..
..twbbbwbbwwwt..
..twwwwwwwwwwt..
..twkkwkkkwkwt..
..twwwwwwwwwwt..
..twkkkwkkwwwt..
..twwwwwwwwwwt..
..tttttttttttt..
"""

# 2: options (a gear)
OPTION = """
................
.......kk.......
...kk.kggk.kk...
...kgkkggkkgk...
....kggggggk....
..kkggkkkkgggkk.
..kgggk..kgggk..
...ggk....kgg...
...ggk....kgg...
..kgggk..kgggk..
..kkggkkkkgggkk.
....kggggggk....
...kgkkggkkgk...
...kk.kggk.kk...
.......kk.......
................
"""

# 3: completion on/off (a power sign)
ENABLED = """
................
.......nn.......
.......nn.......
...nn..nn..nn...
..nnn..nn..nnn..
.nnn...nn...nnn.
.nn....nn....nn.
.nn....nn....nn.
.nn..........nn.
.nn..........nn.
.nnn........nnn.
..nnn......nnn..
...nnnn..nnnn...
.....nnnnnn.....
................
................
"""

# 4: case sensitivity (a capital A and a small a)
CASE = """
................
................
....kk..........
...kkkk.........
...k..k.........
..kk..kk........
..kk..kk........
..kkkkkk...rrr..
.kk....kk.....r.
.kk....kk..rrrr.
.kk....kk.r...r.
.kk....kk.r..rr.
kkk....kkk.rr.r.
................
................
................
"""

# 5: help (a question mark)
HELP = """
................
.....cccccc.....
....cc....cc....
...cc......cc...
...cc......cc...
...........cc...
..........cc....
.........cc.....
........cc......
.......cc.......
.......cc.......
................
.......cc.......
.......cc.......
................
................
"""

# The program icon: a lark-blue tile with a white W and a caret.
ICON16 = """
bbbbbbbbbbbbbbbb
bbbbbbbbbbbbbbbb
bwwbbbbbbbbbwwbb
bwwbbbbbbbbbwwbb
bwwbbbbwwbbbwwbb
bwwbbbbwwbbbwwbb
bbwwbbwwwwbbwwbb
bbwwbbwwwwbwwbbb
bbwwbwwbbwwwwbbb
bbbwwwwbbwwwbbbb
bbbwwwbbbbwwbbbb
bbbbwwbbbbwbbbbb
bbbbbbbbbbbbbbbb
bbyyyyyyyyyyyybb
bbbbbbbbbbbbbbbb
bbbbbbbbbbbbbbbb
"""

FACE = (192, 192, 192)  # toolbar button face behind transparent pixels


def rows(art):
    lines = [l for l in art.strip('\n').split('\n')]
    assert len(lines) == 16 and all(len(l) == 16 for l in lines), art
    return lines


def pixel(ch, background):
    rgb = PALETTE[ch]
    return background if rgb is None else rgb


def bmp24(width, height, get):
    """A bottom-up 24-bit BMP; get(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = get(x, y)
            row += bytes((b, g, r))
        row += b'\0' * (stride - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def greyed(rgb):
    """A colour washed out to a light grey: the look of something switched off."""
    r, g, b = rgb
    v = 150 + (r * 30 + g * 59 + b * 11) * 70 // (100 * 255)
    return (v, v, v)


def toolbar():
    # Image 6 is completion switched off: the power sign greyed.
    images = [rows(a) for a in (PARAGRAPH, WORDS, OPTION, ENABLED, CASE, HELP, ENABLED)]

    def get(x, y):
        ch = images[x // 16][y][x % 16]
        rgb = pixel(ch, FACE)
        return greyed(rgb) if x // 16 == 6 and PALETTE[ch] is not None else rgb
    return bmp24(16 * len(images), 16, get)


def icon_image(size, off):
    art = rows(ICON16)
    scale = size // 16
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b = pixel(art[y // scale][x // scale], (0, 0, 0))
            if off:
                r, g, b = greyed((r, g, b))
            xor += bytes((b, g, r, 255))
    and_stride = ((size + 31) // 32) * 4
    and_mask = b'\0' * (and_stride * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask),
                       0, 0, 0, 0)
    return info + bytes(xor) + and_mask


def icon(off):
    images = [icon_image(16, off), icon_image(32, off)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, img in zip((16, 32), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    return out


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'toolbar.bmp'), 'wb') as f:
        f.write(toolbar())
    with open(os.path.join(out_dir, 'wordlark.ico'), 'wb') as f:
        f.write(icon(False))
    # Shown in the tray while completion is off.
    with open(os.path.join(out_dir, 'wordlark_off.ico'), 'wb') as f:
        f.write(icon(True))


if __name__ == '__main__':
    main()
