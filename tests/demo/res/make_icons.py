#!/usr/bin/env python3
"""Writes the demo's small 32-bit icons (run once; the .ico files are checked in)."""
import os
import sys

# The icon writer is the program's own.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'resources', 'res'))
from qov_ico import canvas, ico  # noqa: E402


def arrow(up, color):
    px = canvas(16)
    for row in range(5):
        y = (6 + row) if up else (10 - row)
        for x in range(8 - row - 1, 8 + row + 1):
            px[y][x] = color
    return px


def close(color):
    px = canvas(16)
    for i in range(4, 12):
        for d in (0, 1):
            if i + d < 12:
                px[i][i + d] = color
                px[i][15 - i - d] = color
    return px


def menu(color):
    px = canvas(16)
    for y in (5, 8, 11):
        for x in range(4, 12):
            px[y][x] = color
    return px


def pin(color):
    px = canvas(16)
    for y in range(3, 9):
        for x in range(6, 10):
            px[y][x] = color
    for x in range(4, 12):
        px[9][x] = color
    for y in range(10, 14):
        px[y][8] = color
    return px


def note(size):
    px = canvas(size)
    m = size // 8
    for y in range(m, size - m):
        for x in range(m, size - m):
            px[y][x] = (253, 253, 195, 255)
    for x in range(m, size - m):
        px[m][x] = px[size - m - 1][x] = (200, 170, 60, 255)
    for y in range(m, size - m):
        px[y][m] = px[y][size - m - 1] = (200, 170, 60, 255)
    for line in range(3):
        y = m + (size - 2 * m) * (line + 1) // 4
        for x in range(2 * m, size - 2 * m):
            px[y][x] = (90, 90, 90, 255)
    return px


dark, light = (60, 60, 60, 255), (170, 170, 170, 255)
files = {
    'app.ico': [(32, note(32)), (16, note(16))],
    'scroll_down.ico': [(16, arrow(False, dark))],
    'scroll_down_disabled.ico': [(16, arrow(False, light))],
    'scroll_up.ico': [(16, arrow(True, dark))],
    'scroll_up_disabled.ico': [(16, arrow(True, light))],
    'close.ico': [(16, close(dark))],
    'menu.ico': [(16, menu(dark))],
    'pin.ico': [(16, pin(dark))],
}
for name, images in files.items():
    with open(name, 'wb') as f:
        f.write(ico(images))
