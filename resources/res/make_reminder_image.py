#!/usr/bin/env python3
"""Writes the reminder window's picture, an alarm clock on a pale panel (run once; checked in)."""
import math
import struct

W, H = 96, 160
PANEL = (236, 240, 248)
INK = (52, 64, 84)
FACE = (255, 255, 255)
BELL = (200, 70, 60)


def pixel(x, y):
    cx, cy, r = W // 2, 70, 30
    d = math.hypot(x - cx, y - cy)
    for bx in (cx - 24, cx + 24):
        if math.hypot(x - bx, y - (cy - 28)) < 10 and y < cy - 22:
            return BELL
    if d < r - 3:
        # Hands at ten past ten.
        for angle, length in ((-60, 16), (60, 22)):
            a = math.radians(angle - 90)
            t = (x - cx) * math.cos(a) + (y - cy) * math.sin(a)
            n = abs(-(x - cx) * math.sin(a) + (y - cy) * math.cos(a))
            if 0 <= t <= length and n < 1.6:
                return INK
        return FACE
    if d < r:
        return INK
    if cy + r - 4 < y < cy + r + 10 and (abs(x - (cx - 18)) < 3 or abs(x - (cx + 18)) < 3):
        return INK
    return PANEL


def bmp24(width, height, at):
    stride = (width * 3 + 3) // 4 * 4
    data = b''
    for y in reversed(range(height)):
        row = b''.join(bytes((b, g, r)) for r, g, b in (at(x, y) for x in range(width)))
        data += row + b'\0' * (stride - len(row))
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


with open('reminder.bmp', 'wb') as f:
    f.write(bmp24(W, H, pixel))
