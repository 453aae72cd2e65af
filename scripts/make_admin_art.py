#!/usr/bin/env python3
"""Draws Kestrim's art into a folder: the program icon (kestrim.ico), the
two icons of the Security page (grant.ico, deny.ico), the start-up bitmap
(startup.bmp) and the busy animation (busy.avi), reusing the client's
canvas and writers.

    make_admin_art.py OUTPUT_DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_art as art  # noqa: E402

TRANSPARENT = (255, 0, 255)


def falcon(cv, body, wing):
    """A small bird of prey over a server tower: the program's emblem."""
    s = cv.w / 32.0
    cv.rect(int(19 * s), int(8 * s), int(29 * s), int(30 * s), (90, 90, 110))
    for y in range(3):
        cv.rect(int(21 * s), int((11 + 6 * y) * s), int(27 * s), int((13 + 6 * y) * s), (120, 220, 120))
    cv.disc(11 * s, 12 * s, 5 * s, body, art.BLACK)
    cv.line(int(2 * s), int(6 * s), int(11 * s), int(12 * s), wing)
    cv.line(int(2 * s), int(8 * s), int(11 * s), int(13 * s), wing)
    cv.line(int(11 * s), int(12 * s), int(20 * s), int(4 * s), wing)
    cv.line(int(11 * s), int(13 * s), int(20 * s), int(6 * s), wing)
    cv.set(int(13 * s), int(11 * s), (255, 210, 0))


def icon_image(draw, size):
    cv = art.Canvas(size, size, TRANSPARENT)
    draw(cv)
    rows = []
    for y in range(size - 1, -1, -1):
        rows.append(b"".join(bytes((b, g, r, 0 if (r, g, b) == TRANSPARENT else 255)) for (r, g, b) in cv.px[y]))
    xor = b"".join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if cv.px[y][x] == TRANSPARENT:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    head = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return head + xor + mask


def ico_bytes(draw):
    images = [icon_image(draw, 32), icon_image(draw, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def grant(cv):
    s = cv.w / 32.0
    cv.disc(16 * s, 16 * s, 13 * s, (40, 150, 60), art.BLACK)
    for i in range(int(8 * s)):
        cv.set(int(9 * s) + i, int(16 * s) + i // 2, art.WHITE)
    for i in range(int(12 * s)):
        cv.set(int(13 * s) + i, int(20 * s) - i, art.WHITE)


def deny(cv):
    s = cv.w / 32.0
    cv.disc(16 * s, 16 * s, 13 * s, (200, 30, 30), art.BLACK)
    cv.rect(int(8 * s), int(14 * s), int(24 * s), int(18 * s), art.WHITE)


def startup_bitmap():
    cv = art.Canvas(222, 72, (0, 60, 110))
    for x in range(222):
        shade = 60 + x * 120 // 222
        for y in range(60, 72):
            cv.set(x, y, (0, shade // 2, shade))
    big = art.Canvas(64, 64, (0, 60, 110))
    falcon(big, (150, 100, 50), (230, 230, 230))
    for y in range(64):
        for x in range(64):
            cv.set(8 + x, 4 + y, big.px[y][x])
    for i in range(5):
        cv.rect(90 + i * 24, 20, 106 + i * 24, 44, (80 + i * 30, 160, 220 - i * 20))
    return cv


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    files = {
        "kestrim.ico": ico_bytes(lambda cv: falcon(cv, (150, 100, 50), (60, 60, 60))),
        "grant.ico": ico_bytes(grant),
        "deny.ico": ico_bytes(deny),
        "startup.bmp": art.bmp_bytes(startup_bitmap()),
        "busy.avi": art.avi_bytes(art.busy_frames()),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
