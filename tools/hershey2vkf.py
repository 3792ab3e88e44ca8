#!/usr/bin/python3
"""Converts the Hershey glyph data (.jhf files) into the stroke fonts of home/ (0.VKF .. 16.VKF).

    tools/hershey2vkf.py [HERSHEY_DIR [OUT_DIR]]

HERSHEY_DIR defaults to /usr/share/hershey-fonts (Debian package hershey-fonts-data), OUT_DIR to the
home/ folder beside this script. Standard library only.

Font numbers and the Hershey sets they come from:

     0  futural    simplex sans serif, one stroke (the drafting font)
     1  futuram    duplex sans serif
     2  rowmans    simplex roman
     3  rowmand    duplex roman
     4  rowmant    triplex roman
     5  timesr     Times-like roman
     6  timesi     Times-like italic
     7  timesrb    Times-like bold
     8  timesib    Times-like bold italic
     9  scripts    simplex script
    10  scriptc    complex script
    11  cursive    cursive
    12  gothiceng  gothic English
    13  gothicger  gothic German
    14  gothicita  gothic Italian
    15  greek      simplex Greek on the Latin letters (codes 32..127 only)
    16  symbolic   symbols for line styles (codes 32..127 only), each centred on its grid

Fonts 0..14 carry codes 128..255 in Windows-1250: accented letters are composed from the base glyph and
an accent drawn here, the other signs from existing glyphs or small stroke drawings; unassigned codes are
blank with the width of a space.

Grid: the glyphs fill the byte grid the format is made for, so that the 256-unit text box (extents, the
box display) is the character cell: a Hershey unit is 6 grid units upwards and 2 across (x must stay
below 128). Text fonts put the Hershey baseline (y 9) at grid y 72 and the cap height (y -12) at 198, so
the header is "72 198 0 42 0", a text's height is its capital height, and the lowest descender (Hershey
y 21) lands at grid 0 and the highest accent near 234. The symbol font scales by 2 both ways and centres
every glyph on x = advance / 2 and y = 96 with a nominal size of 28 units.

The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National Bureau
of Standards. The format of the Font data in this distribution was originally created by James Hurt,
Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).
The same acknowledgement is written to HERSHEY.TXT beside the fonts, as the data's licence requires.
"""

import math
import os
import sys

TEXT_SETS = ["futural", "futuram", "rowmans", "rowmand", "rowmant", "timesr", "timesi", "timesrb",
             "timesib", "scripts", "scriptc", "cursive", "gothiceng", "gothicger", "gothicita"]
GREEK_SET = "greek"
SYMBOL_SET = "symbolic"

BASELINE = 9        # Hershey y of the baseline (y grows downwards)
CAP = -12           # Hershey y of the capital height
TEXT_X, TEXT_Y = 2, 6      # grid units per Hershey unit across and upwards
GRID_BASE = 12 * TEXT_Y     # grid y of the baseline
TEXT_HEADER = (GRID_BASE, GRID_BASE + (BASELINE - CAP) * TEXT_Y, 0, (BASELINE - CAP) * TEXT_X, 0)
SYMBOL_SCALE = 2
SYMBOL_CENTRE = 48 * SYMBOL_SCALE
SYMBOL_HALF = 7 * SYMBOL_SCALE
SYMBOL_HEADER = (SYMBOL_CENTRE - SYMBOL_HALF, SYMBOL_CENTRE + SYMBOL_HALF, 0, 2 * SYMBOL_HALF, 0)

ACKNOWLEDGEMENT = """The stroke fonts 0.VKF to 16.VKF are converted from the Hershey Fonts.

- The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S.
  National Bureau of Standards.
- The format of the Font data in this distribution was originally created by
  James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821
  (mit-eddie!ci-dandelion!hurt)
"""


class Glyph:
    """Strokes as lists of (x, y) in Hershey units, x relative to the glyph centre, y downwards."""

    def __init__(self, left, right, strokes):
        self.left, self.right, self.strokes = left, right, strokes

    def copy(self):
        return Glyph(self.left, self.right, [list(s) for s in self.strokes])

    def points(self):
        return [p for s in self.strokes for p in s]


def read_jhf(path):
    """The glyphs of a .jhf file in order. Records may wrap over several lines; the vertex count
    (which includes the left/right pair) says how many coordinate pairs follow."""
    with open(path, encoding="latin-1") as f:
        data = "".join(line.rstrip("\r\n") for line in f)
    glyphs, pos = [], 0
    while pos + 8 <= len(data):
        count = int(data[pos + 5:pos + 8])
        body = data[pos + 8:pos + 8 + 2 * count]
        pos += 8 + 2 * count
        if len(body) != 2 * count:
            raise ValueError("%s: truncated glyph record" % path)
        strokes, current = [], []
        for i in range(2, len(body), 2):
            pair = body[i:i + 2]
            if pair == " R":
                if current:
                    strokes.append(current)
                current = []
            else:
                current.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
        if current:
            strokes.append(current)
        glyphs.append(Glyph(ord(body[0]) - ord("R"), ord(body[1]) - ord("R"), strokes))
    return glyphs


def arc(cx, cy, r, a0, a1, steps=12):
    """Points on a circle, angles in degrees counter-clockwise on the page (y is downwards)."""
    out = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        out.append((round(cx + r * math.cos(a)), round(cy - r * math.sin(a))))
    return out


def dot(cx, cy):
    return [(cx, cy - 1), (cx - 1, cy), (cx, cy + 1), (cx + 1, cy), (cx, cy - 1)]


# Accents above a letter: strokes relative to (centre of the ink, 2 units above its top); y up is negative.
ACCENTS_ABOVE = {
    "acute": [[(-1, 0), (2, -3)]],
    "circumflex": [[(-3, 0), (0, -3), (3, 0)]],
    "caron": [[(-3, -3), (0, 0), (3, -3)]],
    "breve": [[(-3, -3), (-2, -1), (0, 0), (2, -1), (3, -3)]],
    "diaeresis": [dot(-2, -1), dot(2, -1)],
    "dot": [dot(0, -1)],
    "ring": [[(-1, -4), (1, -4), (2, -3), (2, -1), (1, 0), (-1, 0), (-2, -1), (-2, -3), (-1, -4)]],
    "doubleacute": [[(-3, 0), (-1, -3)], [(1, 0), (3, -3)]],
}
# Accents below: relative to (centre of the ink, the baseline).
ACCENTS_BELOW = {
    "cedilla": [[(0, 0), (0, 2), (2, 3), (1, 5), (-1, 5)]],
}

# Windows-1250 letters: code -> (base letter, accent).
LETTERS_1250 = {
    0x8A: ("S", "caron"), 0x8C: ("S", "acute"), 0x8D: ("T", "caron"), 0x8E: ("Z", "caron"),
    0x8F: ("Z", "acute"), 0x9A: ("s", "caron"), 0x9C: ("s", "acute"), 0x9D: ("t", "apostrophe"),
    0x9E: ("z", "caron"), 0x9F: ("z", "acute"), 0xA3: ("L", "stroke"), 0xA5: ("A", "ogonek"),
    0xAA: ("S", "cedilla"), 0xAF: ("Z", "dot"), 0xB3: ("l", "stroke"), 0xB9: ("a", "ogonek"),
    0xBA: ("s", "cedilla"), 0xBC: ("L", "apostrophe"), 0xBE: ("l", "apostrophe"), 0xBF: ("z", "dot"),
    0xC0: ("R", "acute"), 0xC1: ("A", "acute"), 0xC2: ("A", "circumflex"), 0xC3: ("A", "breve"),
    0xC4: ("A", "diaeresis"), 0xC5: ("L", "acute"), 0xC6: ("C", "acute"), 0xC7: ("C", "cedilla"),
    0xC8: ("C", "caron"), 0xC9: ("E", "acute"), 0xCA: ("E", "ogonek"), 0xCB: ("E", "diaeresis"),
    0xCC: ("E", "caron"), 0xCD: ("I", "acute"), 0xCE: ("I", "circumflex"), 0xCF: ("D", "caron"),
    0xD0: ("D", "bar"), 0xD1: ("N", "acute"), 0xD2: ("N", "caron"), 0xD3: ("O", "acute"),
    0xD4: ("O", "circumflex"), 0xD5: ("O", "doubleacute"), 0xD6: ("O", "diaeresis"), 0xD8: ("R", "caron"),
    0xD9: ("U", "ring"), 0xDA: ("U", "acute"), 0xDB: ("U", "doubleacute"), 0xDC: ("U", "diaeresis"),
    0xDD: ("Y", "acute"), 0xDE: ("T", "cedilla"), 0xE0: ("r", "acute"), 0xE1: ("a", "acute"),
    0xE2: ("a", "circumflex"), 0xE3: ("a", "breve"), 0xE4: ("a", "diaeresis"), 0xE5: ("l", "acute"),
    0xE6: ("c", "acute"), 0xE7: ("c", "cedilla"), 0xE8: ("c", "caron"), 0xE9: ("e", "acute"),
    0xEA: ("e", "ogonek"), 0xEB: ("e", "diaeresis"), 0xEC: ("e", "caron"), 0xED: ("i", "acute"),
    0xEE: ("i", "circumflex"), 0xEF: ("d", "apostrophe"), 0xF0: ("d", "bar"), 0xF1: ("n", "acute"),
    0xF2: ("n", "caron"), 0xF3: ("o", "acute"), 0xF4: ("o", "circumflex"), 0xF5: ("o", "doubleacute"),
    0xF6: ("o", "diaeresis"), 0xF8: ("r", "caron"), 0xF9: ("u", "ring"), 0xFA: ("u", "acute"),
    0xFB: ("u", "doubleacute"), 0xFC: ("u", "diaeresis"), 0xFD: ("y", "acute"), 0xFE: ("t", "cedilla"),
}

# Signs made of existing glyphs set side by side.
SEQUENCES_1250 = {
    0x82: ",", 0x84: ",,", 0x85: "...", 0x89: "%o", 0x91: "`", 0x92: "'", 0x93: "``", 0x94: "\"",
    0xA0: " ", 0xAD: "-",
}
# Spacing accents: an accent over an empty lower-case-sized place.
SPACING_ACCENTS_1250 = {
    0xA1: "caron", 0xA2: "breve", 0xA8: "diaeresis", 0xB4: "acute", 0xBD: "doubleacute", 0xFF: "dot",
    0xB2: "ogonek", 0xB8: "cedilla",
}
# Signs drawn here: code -> (half width, strokes) in Hershey units around the centre.
DRAWN_1250 = {
    0x80: (8, [arc(1, -2, 7, 50, 310), [(-8, -4), (3, -4)], [(-8, 0), (2, 0)]]),
    0x86: (6, [[(0, -12), (0, 9)], [(-4, -7), (4, -7)]]),
    0x87: (6, [[(0, -12), (0, 9)], [(-4, -7), (4, -7)], [(-4, 4), (4, 4)]]),
    0x8B: (5, [[(2, -5), (-2, -1), (2, 3)]]),
    0x95: (5, [arc(0, -2, 2, 0, 360, 8), arc(0, -2, 1, 0, 360, 4), dot(0, -2)]),
    0x96: (8, [[(-6, 1), (6, 1)]]),
    0x97: (12, [[(-10, 1), (10, 1)]]),
    0x99: (9, [[(-8, -12), (-3, -12)], [(-5, -12), (-5, -7)], [(-1, -7), (-1, -12), (2, -9), (5, -12), (5, -7)]]),
    0x9B: (5, [[(-2, -5), (2, -1), (-2, 3)]]),
    0xA4: (7, [arc(0, -2, 4, 0, 360, 12), [(-5, -7), (-3, -5)], [(5, -7), (3, -5)], [(-5, 3), (-3, 1)],
               [(5, 3), (3, 1)]]),
    0xA6: (4, [[(0, -12), (0, -3)], [(0, 1), (0, 12)]]),
    0xA7: (6, [arc(0, -7, 3, 0, 270, 9), arc(0, -1, 3, 90, -180, 9)]),
    0xA9: (10, [arc(0, -3, 9, 0, 360, 24), arc(0, -3, 4, 45, 315, 10)]),
    0xAB: (7, [[(-1, -5), (-5, -1), (-1, 3)], [(4, -5), (0, -1), (4, 3)]]),
    0xAC: (8, [[(-6, -1), (6, -1), (6, 3)]]),
    0xAE: (10, [arc(0, -3, 9, 0, 360, 24), [(-3, 2), (-3, -8), (1, -8), (3, -6), (3, -5), (1, -3), (-3, -3)],
                [(0, -3), (3, 2)]]),
    0xB0: (5, [arc(0, -10, 3, 0, 360, 12)]),
    0xB1: (8, [[(0, -8), (0, 2)], [(-6, -3), (6, -3)], [(-6, 7), (6, 7)]]),
    0xB6: (7, [[(1, -12), (1, 9)], [(4, -12), (4, 9)], [(5, -12), (-1, -12), (-3, -11), (-4, -9), (-3, -7),
                                                          (-1, -6), (1, -6)]]),
    0xB7: (4, [dot(0, -2)]),
    0xBB: (7, [[(1, -5), (5, -1), (1, 3)], [(-4, -5), (0, -1), (-4, 3)]]),
    0xD7: (7, [[(-4, -6), (4, 2)], [(4, -6), (-4, 2)]]),
    0xF7: (8, [[(-6, -2), (6, -2)], dot(0, -6), dot(0, 2)]),
}
# Letters taken from the Greek set of the same design.
GREEK_1250 = {0xB5: "m", 0xDF: "b"}


def ink_box(glyph):
    pts = glyph.points()
    if not pts:
        return 0, 0, CAP, BASELINE
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), max(xs), min(ys), max(ys)


def shifted(strokes, dx, dy):
    return [[(x + dx, y + dy) for x, y in s] for s in strokes]


def dotless(glyph, x_height):
    """The glyph without the strokes that lie wholly above the x-height (the dot of i)."""
    g = glyph.copy()
    g.strokes = [s for s in g.strokes if max(y for _, y in s) >= x_height]
    return g


def widen(glyph):
    left, right, _, _ = ink_box(glyph)
    glyph.left = min(glyph.left, left - 1)
    glyph.right = max(glyph.right, right + 1)


def add_accent(glyph, accent, x_height):
    left, right, top, bottom = ink_box(glyph)
    cx = (left + right) // 2
    g = glyph.copy()
    if accent in ACCENTS_ABOVE:
        g.strokes += shifted(ACCENTS_ABOVE[accent], cx, top - 2)
    elif accent in ACCENTS_BELOW:
        g.strokes += shifted(ACCENTS_BELOW[accent], cx, BASELINE)
    elif accent == "ogonek":
        g.strokes.append([(right - 1, BASELINE), (right - 3, BASELINE + 2), (right - 2, BASELINE + 4),
                          (right, BASELINE + 4)])
    elif accent == "apostrophe":
        g.strokes.append([(right + 2, min(top, x_height - 4)), (right + 1, min(top, x_height - 4) + 3)])
    elif accent == "stroke":
        mid = (max(top, x_height - 7) + BASELINE) // 2
        g.strokes.append([(left - 2, mid + 2), (left + 4, mid - 2)])
    widen(g)
    return g


def bar_for(glyph, upper, x_height):
    """Đ crosses the left stem at mid height, đ the ascender near its top."""
    left, right, top, _ = ink_box(glyph)
    g = glyph.copy()
    if upper:
        y = (top + BASELINE) // 2
        g.strokes.append([(left - 2, y), (left + 5, y)])
    else:
        y = top + 3
        g.strokes.append([(right - 4, y), (right + 2, y)])
    widen(g)
    return g


def sequence(glyphs, text):
    out, cursor = Glyph(0, 0, []), 0
    for ch in text:
        g = glyphs[ord(ch) - 32]
        out.strokes += shifted(g.strokes, cursor - g.left, 0)
        cursor += g.right - g.left
    out.right = cursor
    return out


def compose_1250(glyphs, greek):
    """The glyphs of codes 128..255 of a text font."""
    x_height = ink_box(glyphs[ord("x") - 32])[2]
    space = glyphs[0]
    out = {}
    for code in range(128, 256):
        if code in LETTERS_1250:
            base, accent = LETTERS_1250[code]
            g = glyphs[ord(base) - 32]
            if base == "i":
                g = dotless(g, x_height)
            if accent == "bar":
                out[code] = bar_for(g, base.isupper(), x_height)
            else:
                out[code] = add_accent(g, accent, x_height)
        elif code in SEQUENCES_1250:
            out[code] = sequence(glyphs, SEQUENCES_1250[code])
        elif code in SPACING_ACCENTS_1250:
            blank = Glyph(-5, 5, [[(0, x_height), (0, BASELINE)]])
            g = add_accent(blank, SPACING_ACCENTS_1250[code], x_height)
            g.strokes = g.strokes[1:]
            out[code] = g
        elif code in DRAWN_1250:
            half, strokes = DRAWN_1250[code]
            out[code] = Glyph(-half, half, [list(s) for s in strokes])
        elif code in GREEK_1250 and greek is not None:
            out[code] = greek[ord(GREEK_1250[code]) - 32].copy()
        else:
            out[code] = Glyph(space.left, space.right, [])
    return out


def grid_line(label, glyph, to_grid_y, x_scale, centred):
    """One character line: the label byte, then "x y" pairs; x carries 128 on the first point of a
    stroke, and a final pen-up point at the advance sets the spacing."""
    left, right, _, _ = ink_box(glyph)
    if centred:
        half = max(abs(glyph.left), abs(glyph.right), abs(left), abs(right), 1)
        origin, advance = -half, 2 * half
    else:
        origin = min(glyph.left, left) if glyph.points() else glyph.left
        advance = glyph.right - origin
    numbers = []
    for stroke in glyph.strokes:
        for i, (x, y) in enumerate(stroke):
            gx, gy = (x - origin) * x_scale, to_grid_y(y)
            if not (0 <= gx <= 127 and 0 <= gy <= 255):
                raise ValueError("point outside the grid: %r" % ((gx, gy),))
            numbers += [gx + (128 if i == 0 else 0), gy]
    numbers += [128 + max(advance, 0) * x_scale, to_grid_y(BASELINE) if not centred else SYMBOL_CENTRE]
    return bytes([label]) + b"".join(b" %d" % n for n in numbers) + b"\r\n"


def label_byte(code):
    return code if 33 <= code <= 126 or code >= 160 else ord("?")


def write_font(path, header, glyph_for_code, centred):
    if centred:
        x_scale, to_grid_y = SYMBOL_SCALE, lambda y: SYMBOL_CENTRE - y * SYMBOL_SCALE
    else:
        x_scale, to_grid_y = TEXT_X, lambda y: GRID_BASE + (BASELINE - y) * TEXT_Y
    out = b" ".join(b"%d" % n for n in header) + b"\r\n"
    for code in sorted(glyph_for_code):
        out += grid_line(label_byte(code), glyph_for_code[code], to_grid_y, x_scale, centred)
    with open(path, "wb") as f:
        f.write(out)


def main(argv):
    src = argv[1] if len(argv) > 1 else "/usr/share/hershey-fonts"
    dst = argv[2] if len(argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "home")
    load = lambda name: read_jhf(os.path.join(src, name + ".jhf"))
    greek = load(GREEK_SET)
    for number, name in enumerate(TEXT_SETS):
        glyphs = load(name)
        table = {32 + i: g for i, g in enumerate(glyphs[:96])}
        table.update(compose_1250(glyphs, greek))
        write_font(os.path.join(dst, "%d.VKF" % number), TEXT_HEADER, table, False)
    write_font(os.path.join(dst, "15.VKF"), TEXT_HEADER, {32 + i: g for i, g in enumerate(greek[:96])}, False)
    symbols = load(SYMBOL_SET)
    write_font(os.path.join(dst, "16.VKF"), SYMBOL_HEADER, {32 + i: g for i, g in enumerate(symbols[:96])}, True)
    with open(os.path.join(dst, "HERSHEY.TXT"), "wb") as f:
        f.write(ACKNOWLEDGEMENT.replace("\n", "\r\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
