#!/usr/bin/env python3
"""Draws the client's shared art into a folder: the 16-pixel image strip of
the shared image list (shared_images.bmp, 89 images in 1424 x 16 pixels,
magenta transparent) and the waiting animation (busy.avi, uncompressed
frames that the animation control plays as they are) and the main menu's
side bar (menu_sidebar.bmp, 22 x 170, drawn up the menu's left edge); the
dialogs' button strips (toggle_48.bmp, two 48-pixel images, released and
latched; buttons_16.bmp, four 16-pixel images) and the about box's two
pictures (about_logo.bmp and about_banner.bmp, 8-bit, their colour tables
being their palettes); the
splitter's two cursors (split_we.cur, split_ns.cur: a double arrow across a
bar) and the main-menu button's strip (menu_button.bmp, 16 frames of 47 x 19
pixels in 753 x 19, 8 bits with a colour table, magenta transparent) and
the chat toolbar's strip (chat_toolbar.bmp, ten 16-pixel images in 160 x 16,
magenta transparent).

    make_art.py OUTPUT_DIR
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
SIZE = 16
COUNT = 89


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    self.set(x, y, edge if edge and d > r - 1 else c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)


def dim(c):
    """The read (already seen) form of an event icon: its colour greyed."""
    g = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
    return tuple((g * 3 + v) // 4 for v in c)


def flower(cv, centre, petals, lit=None, lit_colour=(40, 170, 60)):
    for i in range(8):
        a = i * math.pi / 4
        cv.disc(8 + 4.2 * math.cos(a), 8 + 4.2 * math.sin(a), 2.6,
                lit_colour if i == lit else petals, BLACK)
    cv.disc(8, 8, 2.2, centre, BLACK)


def envelope(cv, body):
    cv.rect(1, 4, 14, 12, body)
    cv.frame(1, 4, 14, 12, BLACK)
    cv.line(1, 4, 7, 9, BLACK)
    cv.line(14, 4, 8, 9, BLACK)


def bubbles(cv, a, b):
    cv.disc(6, 6, 5, a, BLACK)
    cv.disc(11, 10, 4.5, b, BLACK)
    cv.line(3, 10, 2, 13, BLACK)


def document(cv, arrow):
    cv.rect(3, 1, 11, 14, WHITE)
    cv.frame(3, 1, 11, 14, BLACK)
    for y in (4, 6, 8):
        cv.line(5, y, 9, y, GREY)
    cv.line(8, 9, 8, 14, arrow)
    cv.line(6, 12, 8, 14, arrow)
    cv.line(10, 12, 8, 14, arrow)


def globe(cv, sea):
    cv.disc(8, 8, 6.5, sea, BLACK)
    cv.line(8, 2, 8, 14, BLACK)
    cv.line(2, 8, 14, 8, BLACK)
    cv.line(4, 4, 12, 4, BLACK)
    cv.line(4, 12, 12, 12, BLACK)


def phone(cv, body):
    cv.rect(2, 3, 13, 5, body)
    cv.rect(2, 3, 4, 8, body)
    cv.rect(11, 3, 13, 8, body)
    cv.rect(4, 9, 11, 13, body)
    cv.frame(4, 9, 11, 13, BLACK)


def key(cv, metal):
    cv.disc(5, 8, 3.5, metal, BLACK)
    cv.set(5, 8, MAGENTA)
    cv.rect(8, 7, 14, 8, metal)
    cv.rect(12, 9, 13, 11, metal)


def info(cv, ball):
    cv.disc(8, 8, 6.5, ball, BLACK)
    cv.rect(7, 4, 8, 5, WHITE)
    cv.rect(7, 7, 8, 12, WHITE)


def arrow(cv, colour, right):
    xs = range(2, 14) if right else range(13, 1, -1)
    for i, x in enumerate(xs):
        h = min(i, 11 - i, 4) if i > 6 else 1
        cv.line(x, 8 - h, x, 8 + h, colour)


def bell(cv, metal):
    cv.disc(8, 7, 5, metal, BLACK)
    cv.rect(3, 7, 12, 11, metal)
    cv.line(2, 12, 13, 12, BLACK)
    cv.disc(8, 14, 1.5, BLACK)


def star(cv, colour):
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        cv.line(8, 8, round(8 + 7 * math.cos(a)), round(8 + 7 * math.sin(a)), colour)
    cv.disc(8, 8, 2.5, colour, BLACK)


def people(cv, shirt):
    for cx in (5, 11):
        cv.disc(cx, 5, 2.5, (255, 220, 170), BLACK)
        cv.rect(cx - 3, 9, cx + 3, 14, shirt)
        cv.frame(cx - 3, 9, cx + 3, 14, BLACK)


def megaphone(cv, colour):
    for x in range(3, 14):
        h = 1 + (x - 3) // 2
        cv.line(x, 8 - h, x, 8 + h, colour)
    cv.rect(1, 6, 3, 10, BLACK)


def mark_check(cv, c=(0, 160, 0)):
    cv.line(2, 8, 6, 12, c)
    cv.line(3, 8, 6, 11, c)
    cv.line(6, 12, 14, 3, c)
    cv.line(6, 11, 13, 3, c)


def mark_cross(cv, c=(200, 0, 0)):
    for d in (0, 1):
        cv.line(3 + d, 3, 13, 13 - d, c)
        cv.line(13 - d, 3, 3, 13 - d, c)


def hourglass(cv, sand):
    cv.line(4, 2, 12, 2, BLACK)
    cv.line(4, 14, 12, 14, BLACK)
    for y in range(3, 14):
        h = abs(8 - y) * 3 // 4
        cv.line(8 - h, y, 8 + h, y, sand if y > 8 else LIGHT)


def clock(cv, face, small=False):
    if small:
        cv.disc(12, 12, 3.8, face, BLACK)
        cv.line(12, 10, 12, 12, BLACK)
        cv.line(12, 12, 13, 12, BLACK)
    else:
        cv.disc(8, 8, 6.5, face, BLACK)
        cv.line(8, 4, 8, 8, BLACK)
        cv.line(8, 8, 11, 10, BLACK)


def shield(cv, colour):
    for y in range(2, 15):
        h = 6 if y < 9 else 6 - (y - 8)
        cv.line(8 - h, y, 8 + h, y, colour)
    cv.line(8, 2, 8, 14, BLACK)


# Image index -> how it is drawn. The indexes are fixed by the windows that
# use them; the pictures are ours.
YELLOW, BLUE, GREEN, RED = (250, 220, 60), (60, 120, 220), (40, 170, 60), (220, 40, 40)
DRAWINGS = {
    0: lambda c: bubbles(c, (120, 200, 255), YELLOW),        # chat request
    1: lambda c: envelope(c, YELLOW),                         # message
    2: lambda c: document(c, BLUE),                           # file request
    3: lambda c: globe(c, (90, 170, 255)),                    # URL
    4: lambda c: phone(c, (230, 120, 40)),                    # phone/video/data request
    12: lambda c: key(c, (230, 190, 30)),                     # authorization
    22: lambda c: info(c, BLUE),                              # system notices
    23: lambda c: arrow(c, GREEN, True),                      # outbox: sent
    24: lambda c: clock(c, (250, 240, 150)),                  # reached, away
    25: lambda c: arrow(c, BLUE, False),                      # outbox: received
    26: lambda c: flower(c, YELLOW, GREEN),                   # the dialogs' icon
    27: lambda c: bubbles(c, dim((120, 200, 255)), dim(YELLOW)),
    28: lambda c: envelope(c, dim(YELLOW)),
    29: lambda c: document(c, dim(BLUE)),
    30: lambda c: globe(c, dim((90, 170, 255))),
    31: lambda c: phone(c, dim((230, 120, 40))),
    32: lambda c: info(c, dim(BLUE)),
    33: lambda c: flower(c, LIGHT, dim(GREEN)),               # no event
    45: lambda c: key(c, dim((230, 190, 30))),
    51: lambda c: clock(c, (250, 240, 150), small=True),      # overlay: away
    52: lambda c: envelope(c, (180, 220, 255)),               # e-mail
    53: lambda c: envelope(c, dim((180, 220, 255))),
    54: lambda c: mark_check(c),                              # sent
    55: lambda c: mark_cross(c),                              # failed
    56: lambda c: hourglass(c, (230, 190, 30)),               # being sent
    57: lambda c: bell(c, (240, 200, 40)),                    # skybell
    58: lambda c: bell(c, dim((240, 200, 40))),
    59: lambda c: c.disc(8, 8, 6.5, RED, BLACK),              # reached, busy
    60: lambda c: (c.disc(12, 12, 3.8, RED, BLACK), c.rect(10, 12, 14, 12, WHITE)),  # overlay: do not disturb
    62: lambda c: (c.disc(12, 12, 3.8, WHITE, GREY), c.disc(12, 12, 1.5, GREY)),    # overlay: invisible
    67: lambda c: star(c, (255, 140, 0)),                     # postflare
    68: lambda c: star(c, dim((255, 140, 0))),
    70: lambda c: shield(c, BLUE),                            # messages from the list only
    79: lambda c: people(c, GREEN),                           # contacts
    80: lambda c: people(c, dim(GREEN)),
    83: lambda c: megaphone(c, dim(RED)),                     # broadcast, read
    84: lambda c: megaphone(c, RED),                          # broadcast
}
# 35 to 42: the connecting animation, one petal lit after the other.
for _frame in range(8):
    DRAWINGS[35 + _frame] = lambda c, f=_frame: flower(c, YELLOW, LIGHT, lit=f)


def status_flower(index):
    # Every other image: a flower in a colour of its own, so none is blank.
    hue = (index * 47) % 360
    r, g, b = (int(127 + 100 * math.cos(math.radians(hue - off))) for off in (0, 120, 240))
    return lambda c: flower(c, YELLOW, (r, g, b))


def image_strip():
    strip = Canvas(SIZE * COUNT, SIZE, MAGENTA)
    for i in range(COUNT):
        cv = Canvas(SIZE, SIZE, MAGENTA)
        DRAWINGS.get(i, status_flower(i))(cv)
        for y in range(SIZE):
            for x in range(SIZE):
                strip.px[y][i * SIZE + x] = cv.px[y][x]
    return strip


def bmp_bytes(cv):
    stride = (cv.w * 3 + 3) & ~3
    rows = []
    for y in range(cv.h - 1, -1, -1):  # bottom-up
        row = b"".join(bytes((b, g, r)) for (r, g, b) in cv.px[y])
        rows.append(row + b"\0" * (stride - len(row)))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


def busy_frames(count=8, size=32):
    frames = []
    for f in range(count):
        cv = Canvas(size, size, LIGHT)
        for i in range(count):
            a = i * 2 * math.pi / count - math.pi / 2
            lit = (i - f) % count
            colour = GREEN if lit == 0 else (40 + lit * 18, 120 + lit * 10, 60 + lit * 18)
            cv.disc(16 + 11 * math.cos(a), 16 + 11 * math.sin(a), 3.4 if lit == 0 else 2.6, colour, BLACK)
        envelope_small = Canvas(16, 16, LIGHT)
        envelope(envelope_small, YELLOW)
        for y in range(16):
            for x in range(16):
                if envelope_small.px[y][x] != LIGHT:
                    cv.set(8 + x, 8 + y, envelope_small.px[y][x])
        frames.append(cv)
    return frames


# The letters of the side bar, 5 x 7 each, read bottom to top once turned.
GLYPHS = {
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    # lower case, for the main-menu button's "Kiv"
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "v": ["00000", "00000", "10001", "10001", "01010", "01010", "00100"],
    # the chat toolbar's letters
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "A": ["00100", "01010", "10001", "10001", "11111", "10001", "10001"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}


def sidebar(w=22, h=170):
    """A dark-to-light blue band with "KIV" written upwards near its foot."""
    cv = Canvas(w, h, BLACK)
    for y in range(h):
        t = y / (h - 1)
        colour = (int(10 + 30 * t), int(30 + 60 * t), int(90 + 130 * t))
        for x in range(w):
            cv.set(x, y, colour)
    # Turned a quarter left: glyph row r becomes column, glyph column c row.
    scale = 2
    bottom = h - 8
    for n, letter in enumerate("KIV"):
        for r, bits in enumerate(GLYPHS[letter]):
            for c, bit in enumerate(bits):
                if bit == "1":
                    x0 = 4 + r * scale
                    y0 = bottom - (n * 6 + c + 1) * scale
                    cv.rect(x0, y0, x0 + scale - 1, y0 + scale - 1, WHITE)
    mark = Canvas(SIZE, SIZE, MAGENTA)
    flower(mark, YELLOW, GREEN)
    for y in range(SIZE):
        for x in range(SIZE):
            if mark.px[y][x] != MAGENTA:
                cv.set(3 + x, 6 + y, mark.px[y][x])
    return cv


def toggle_strip(size=48):
    """A released and a latched face of a two-state button: a bell, lit when latched."""
    strip = Canvas(size * 2, size, MAGENTA)
    for i, lit in enumerate((False, True)):
        cx = i * size + size / 2
        strip.disc(cx, size / 2, size / 2 - 3, (250, 220, 60) if lit else LIGHT, BLACK)
        strip.rect(int(cx) - 8, 12, int(cx) + 8, 30, (90, 90, 90) if not lit else (200, 120, 0))
        strip.rect(int(cx) - 12, 30, int(cx) + 12, 33, BLACK)
        strip.disc(cx, 37, 3, BLACK)
    return strip


def button_strip():
    """Four 16-pixel button images: envelope, globe, document, people."""
    strip = Canvas(SIZE * 4, SIZE, MAGENTA)
    drawings = [lambda cv: envelope(cv, YELLOW), lambda cv: globe(cv, BLUE),
                lambda cv: document(cv, GREEN), lambda cv: people(cv, RED)]
    for i, draw in enumerate(drawings):
        cv = Canvas(SIZE, SIZE, MAGENTA)
        draw(cv)
        for y in range(SIZE):
            for x in range(SIZE):
                strip.px[y][i * SIZE + x] = cv.px[y][x]
    return strip


def letter(cv, ch, x0, y0, c, bold=False):
    for y, row in enumerate(GLYPHS[ch]):
        for x, bit in enumerate(row):
            if bit == "1":
                cv.set(x0 + x, y0 + y, c)
                if bold:
                    cv.set(x0 + x + 1, y0 + y, c)


def chat_toolbar_strip():
    """The chat's ten 16-pixel images: menu, text colour, background colour,
    bold, underline, italic, clear, freeze, override, sleep."""
    strip = Canvas(SIZE * 10, SIZE, MAGENTA)
    cvs = [Canvas(SIZE, SIZE, MAGENTA) for _ in range(10)]
    # 0 menu: three rows of a list with a drop arrow
    for r in range(3):
        cvs[0].rect(2, 3 + r * 4, 10, 4 + r * 4, BLACK)
    for k in range(3):
        cvs[0].line(11 + k, 9 + k, 15 - k, 9 + k, BLACK)
    # 1 text colour: an "A" over a red bar
    letter(cvs[1], "A", 5, 2, BLACK, bold=True)
    cvs[1].rect(2, 11, 13, 13, RED)
    # 2 background colour: a filled square behind a frame
    cvs[2].rect(2, 2, 13, 13, BLUE)
    cvs[2].frame(2, 2, 13, 13, BLACK)
    cvs[2].rect(5, 5, 10, 10, WHITE)
    # 3 bold, 4 underline, 5 italic
    letter(cvs[3], "B", 5, 4, BLACK, bold=True)
    letter(cvs[4], "U", 5, 3, BLACK)
    cvs[4].rect(4, 12, 11, 12, BLACK)
    for y, row in enumerate(GLYPHS["I"]):
        for x, bit in enumerate(row):
            if bit == "1":
                cvs[5].set(5 + x + (6 - y) // 2, 4 + y, BLACK)
    # 6 clear: a red cross over a page
    cvs[6].rect(3, 2, 12, 13, WHITE)
    cvs[6].frame(3, 2, 12, 13, GREY)
    mark_cross(cvs[6])
    # 7 freeze: a blue snowflake
    for (x0, y0, x1, y1) in ((8, 2, 8, 13), (3, 5, 13, 10), (3, 10, 13, 5)):
        cvs[7].line(x0, y0, x1, y1, BLUE)
    # 8 override: an "O" in a box
    cvs[8].frame(2, 2, 13, 13, GREY)
    letter(cvs[8], "O", 5, 4, BLACK, bold=True)
    # 9 sleep: a yellow moon and a "Z"
    cvs[9].disc(7, 8, 6, YELLOW, BLACK)
    cvs[9].disc(10, 6, 5, MAGENTA)
    letter(cvs[9], "Z", 10, 1, BLUE)
    for i, cv in enumerate(cvs):
        for y in range(SIZE):
            for x in range(SIZE):
                strip.px[y][i * SIZE + x] = cv.px[y][x]
    return strip


def about_logo(size=96):
    """The about box's flower, on magenta, in few colours."""
    cv = Canvas(size, size, MAGENTA)
    for i in range(8):
        a = i * math.pi / 4
        cv.disc(size / 2 + size * 0.26 * math.cos(a), size / 2 + size * 0.26 * math.sin(a), size * 0.16,
                GREEN if i == 0 else RED, BLACK)
    cv.disc(size / 2, size / 2, size * 0.14, YELLOW, BLACK)
    return cv


def about_banner(w=180, h=40):
    """A blue band with "KIV" in big pixel letters."""
    cv = Canvas(w, h, MAGENTA)
    for y in range(h):
        for x in range(w):
            cv.set(x, y, (20, 40 + y * 2, 120 + y * 3))
    scale = 4
    for n, letter in enumerate("KIV"):
        for r, bits in enumerate(GLYPHS[letter]):
            for c, bit in enumerate(bits):
                if bit == "1":
                    x0 = 50 + n * 28 + c * scale
                    y0 = 6 + r * scale
                    cv.rect(x0, y0, x0 + scale - 1, y0 + scale - 1, WHITE)
    return cv


def tips_picture(w=200, h=56):
    """The tips dialog's second picture: a row of green hills under a pale sky."""
    cv = Canvas(w, h, MAGENTA)
    for y in range(h):
        for x in range(w):
            cv.set(x, y, (200 - y, 225 - y, 250))
    for i, (cx, r) in enumerate(((30, 34), (95, 42), (165, 36))):
        for y in range(h):
            for x in range(w):
                if (x - cx) ** 2 + (y - h - 8) ** 2 <= r * r:
                    cv.set(x, y, (40 + 20 * i, 150 + 15 * i, 60))
    cv.disc(170, 14, 8, YELLOW, (220, 160, 0))
    return cv


def tips_band(w=24, h=22):
    """The bulb at the start of the "Did you know..." band, on white."""
    cv = Canvas(w, h, WHITE)
    cv.disc(12, 8, 6.5, YELLOW, (160, 120, 0))
    cv.rect(9, 15, 15, 19, (120, 120, 120))
    cv.line(9, 17, 15, 17, (60, 60, 60))
    return cv


def bmp8_bytes(cv):
    """An 8-bit bitmap whose colour table holds every colour the picture uses."""
    colours = []
    for row in cv.px:
        for c in row:
            if c not in colours:
                colours.append(c)
    if len(colours) > 256:
        raise ValueError("more than 256 colours")
    index = {c: i for i, c in enumerate(colours)}
    stride = (cv.w + 3) & ~3
    rows = []
    for y in range(cv.h - 1, -1, -1):
        row = bytes(index[c] for c in cv.px[y])
        rows.append(row + b"\0" * (stride - len(row)))
    data = b"".join(rows)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 8, 0, len(data), 2835, 2835, len(colours), len(colours))
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return head + info + table + data


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def avi_bytes(frames, fps=8):
    w, h = frames[0].w, frames[0].h
    bits = [bmp_bytes(f)[54:] for f in frames]
    size = len(bits[0])
    avih = struct.pack("<IIIIIIIIII16x", 1000000 // fps, size * fps, 0, 0x10, len(frames), 0, 1, size, w, h)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, size, 0, 0, 0, 0)
    strl = b"LIST" + struct.pack("<I", 4 + len(chunk(b"strh", strh)) + len(chunk(b"strf", strf))) + b"strl" + \
        chunk(b"strh", strh) + chunk(b"strf", strf)
    hdrl_body = b"hdrl" + chunk(b"avih", avih) + strl
    hdrl = b"LIST" + struct.pack("<I", len(hdrl_body)) + hdrl_body
    movi_body, index, offset = b"movi", b"", 4
    for b in bits:
        c = chunk(b"00db", b)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, len(b))
        movi_body += c
        offset += len(c)
    movi = b"LIST" + struct.pack("<I", len(movi_body)) + movi_body
    body = b"AVI " + hdrl + movi + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def split_cursor(stacked):
    """A 32 x 32 monochrome cursor: two parallel lines with an arrow out of
    each side, hot spot in the middle. Pixels: 1 black, 2 white, 0 clear."""
    px = [[0] * 32 for _ in range(32)]

    def put(x, y, v):
        if stacked:
            x, y = y, x
        if 0 <= x < 32 and 0 <= y < 32:
            px[y][x] = v

    for y in range(6, 26):  # the bar: two black lines in a white band
        for x in range(13, 19):
            put(x, y, 1 if x in (14, 17) else 2)
    for x in list(range(3, 13)) + list(range(19, 29)):  # the shaft
        for y in (15, 16):
            put(x, y, 1)
        for y in (14, 17):
            put(x, y, 2)
    for i in range(5):  # arrow heads
        for y in range(15 - i, 17 + i):
            put(3 + i, y, 1)
            put(28 - i, y, 1)
    rows_xor, rows_and = b"", b""
    for y in range(31, -1, -1):  # bottom-up
        xor = and_ = 0
        for x in range(32):
            bit = 1 << (31 - x)
            if px[y][x] == 0:
                and_ |= bit
            elif px[y][x] == 2:
                xor |= bit
        rows_xor += struct.pack(">I", xor)
        rows_and += struct.pack(">I", and_)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(rows_xor) + len(rows_and), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + rows_xor + rows_and
    head = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 16, 16, len(image), 22)
    return head + image


def menu_button_strip(frames=16, w=47, h=19):
    strip = Canvas(w * frames + 1, h, MAGENTA)
    for f in range(frames):
        cv = Canvas(16, 16, MAGENTA)
        flower(cv, YELLOW, LIGHT, lit=f % 8, lit_colour=GREEN if f < 8 else (255, 140, 0))
        for y in range(16):
            for x in range(16):
                strip.set(f * w + 2 + x, 1 + y, cv.px[y][x])
        for k, ch in enumerate("Kiv"):
            for y, row in enumerate(GLYPHS[ch]):
                for x, bit in enumerate(row):
                    if bit == "1":
                        strip.set(f * w + 21 + k * 7 + x, 6 + y, BLACK)
    return strip


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "shared_images.bmp"), "wb") as f:
        f.write(bmp_bytes(image_strip()))
    with open(os.path.join(out, "busy.avi"), "wb") as f:
        f.write(avi_bytes(busy_frames()))
    with open(os.path.join(out, "menu_sidebar.bmp"), "wb") as f:
        f.write(bmp_bytes(sidebar()))
    with open(os.path.join(out, "toggle_48.bmp"), "wb") as f:
        f.write(bmp_bytes(toggle_strip()))
    with open(os.path.join(out, "buttons_16.bmp"), "wb") as f:
        f.write(bmp_bytes(button_strip()))
    with open(os.path.join(out, "chat_toolbar.bmp"), "wb") as f:
        f.write(bmp_bytes(chat_toolbar_strip()))
    with open(os.path.join(out, "about_logo.bmp"), "wb") as f:
        f.write(bmp8_bytes(about_logo()))
    with open(os.path.join(out, "about_banner.bmp"), "wb") as f:
        f.write(bmp8_bytes(about_banner()))
    with open(os.path.join(out, "tips_picture.bmp"), "wb") as f:
        f.write(bmp8_bytes(tips_picture()))
    with open(os.path.join(out, "tips_band.bmp"), "wb") as f:
        f.write(bmp8_bytes(tips_band()))
    with open(os.path.join(out, "menu_button.bmp"), "wb") as f:
        f.write(bmp8_bytes(menu_button_strip()))
    for name, stacked in (("split_we.cur", False), ("split_ns.cur", True)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(split_cursor(stacked))


if __name__ == "__main__":
    main()
