#!/usr/bin/env python3
"""Writes the program's icons and the task-state bitmap (run once; the files are checked in).

Each icon has its 16-pixel image drawn pixel by pixel and larger images for screens of more pixels
per inch (125 %, 150 % and 200 %), drawn from the same shapes at their size with smoothed edges."""
import struct

from qov_ico import canvas, ico

INK = (52, 64, 84, 255)
LIGHT = (170, 170, 170, 255)
GREEN = (40, 140, 60, 255)
BLUE = (40, 90, 200, 255)
RED = (200, 50, 50, 255)




def line(px, x0, y0, x1, y1, color):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        if 0 <= y < len(px) and 0 <= x < len(px):
            px[y][x] = color


def rect(px, x0, y0, x1, y1, color, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px[y][x] = color
            elif fill:
                px[y][x] = fill


def check(px, color, ox=0, oy=0, scale=1):
    pts = [(3, 8), (6, 11), (12, 4)]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        for d in range(2):
            line(px, ox + ax * scale, oy + ay * scale + d, ox + bx * scale, oy + by * scale + d, color)


def app_icon(size):
    px = canvas(size)
    s = size / 16
    rect(px, round(1 * s), round(1 * s), round(14 * s), round(14 * s), INK, (253, 253, 210, 255))
    rect(px, round(1 * s), round(1 * s), round(14 * s), round(3 * s), INK, (120, 170, 230, 255))
    for row in range(3):
        y = round((6 + row * 3) * s)
        rect(px, round(3 * s), y - 1, round(4 * s), y, GREEN if row < 2 else LIGHT)
        for x in range(round(6 * s), round(12 * s)):
            px[y][x] = INK
    return px


def plus():
    px = canvas(16)
    for i in range(3, 13):
        for d in (7, 8):
            px[d][i] = INK
            px[i][d] = INK
    return px


def pin(color, filled):
    px = canvas(16)
    rect(px, 5, 2, 10, 8, color, color if filled else None)
    for x in range(3, 13):
        px[9][x] = color
    for y in range(10, 15):
        px[y][7] = color
        px[y][8] = color
    return px


def desktop():
    px = canvas(16)
    rect(px, 1, 2, 14, 11, INK, (200, 225, 250, 255))
    for x in range(5, 11):
        px[13][x] = INK
    px[12][7] = px[12][8] = INK
    return px


def menu():
    px = canvas(16)
    for y in (4, 7, 10):
        for x in range(3, 13):
            px[y][x] = INK
            px[y + 1][x] = INK
    return px


def close():
    px = canvas(16)
    for i in range(4, 12):
        for d in (0, 1):
            if i + d < 12:
                px[i][i + d] = INK
                px[i][15 - i - d] = INK
    return px


def arrow(up, color):
    px = canvas(16)
    for row in range(5):
        y = (6 + row) if up else (10 - row)
        for x in range(8 - row - 1, 8 + row + 1):
            px[y][x] = color
    return px


# The larger images: shapes in the 16-pixel grid (pixel edges), drawn at size with 4 x 4 samples a
# pixel.
LARGER = (20, 24, 32)


def shapes(size, color, parts):
    """parts: ('rect', x0, y0, x1, y1) filled, ('poly', [(x, y), ...]) filled, ('line', x0, y0, x1, y1,
    width) with round ends; all in 16ths of the icon."""
    s = size / 16
    n = 4
    px = canvas(size)

    def inside(part, x, y):
        kind = part[0]
        if kind == 'rect':
            return part[1] <= x < part[3] and part[2] <= y < part[4]
        if kind == 'poly':
            pts, hit = part[1], False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        _, x0, y0, x1, y1, w = part
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (w / 2) ** 2

    for py in range(size):
        for pxl in range(size):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = (pxl + (sx + 0.5) / n) / s
                    y = (py + (sy + 0.5) / n) / s
                    if any(inside(part, x, y) for part in parts):
                        hits += 1
            if hits:
                r, g, b, a = color
                px[py][pxl] = (r, g, b, round(a * hits / (n * n)))
    return px


def outline(x0, y0, x1, y1):
    """A one-unit frame inside the rectangle."""
    return [('rect', x0, y0, x1, y0 + 1), ('rect', x0, y1 - 1, x1, y1), ('rect', x0, y0, x0 + 1, y1),
            ('rect', x1 - 1, y0, x1, y1)]


def over(bottom, top):
    """top drawn over bottom (straight alpha)."""
    out = canvas(len(bottom))
    for y, row in enumerate(bottom):
        for x, (br, bg, bb, ba) in enumerate(row):
            tr, tg, tb, ta = top[y][x]
            a = ta + ba * (255 - ta) / 255
            if a == 0:
                continue
            mix = lambda t, b: round((t * ta + b * ba * (255 - ta) / 255) / a)
            out[y][x] = (mix(tr, br), mix(tg, bg), mix(tb, bb), round(a))
    return out


def plus_at(size):
    return shapes(size, INK, [('rect', 3, 7, 13, 9), ('rect', 7, 3, 9, 13)])


def pin_at(size, color, filled):
    head = [('rect', 5, 2, 11, 9)] if filled else outline(5, 2, 11, 9)
    return shapes(size, color, head + [('rect', 3, 9, 13, 10), ('rect', 7, 10, 9, 15)])


def desktop_at(size):
    screen = shapes(size, (200, 225, 250, 255), [('rect', 2, 3, 14, 11)])
    frame = shapes(size, INK, outline(1, 2, 15, 12) + [('rect', 5, 13, 11, 14), ('rect', 7, 12, 9, 13)])
    return over(screen, frame)


def menu_at(size):
    return shapes(size, INK, [('rect', 3, 4, 13, 6), ('rect', 3, 7, 13, 9), ('rect', 3, 10, 13, 12)])


def close_at(size):
    return shapes(size, INK, [('line', 4.6, 4.6, 11.4, 11.4, 1.7), ('line', 11.4, 4.6, 4.6, 11.4, 1.7)])


def arrow_at(size, up, color):
    pts = [(7, 6), (9, 6), (13, 11), (3, 11)] if up else [(3, 6), (13, 6), (9, 11), (7, 11)]
    return shapes(size, color, [('poly', pts)])


def with_larger(small, draw):
    return [(16, small)] + [(size, draw(size)) for size in LARGER]


def state_image(index):
    """The task states 0..4 (start .. done), 5 mixed, 6 the link icon, on magenta."""
    px = canvas(16, (255, 0, 255, 255))
    if index == 6:
        for cx in (5, 10):
            rect(px, cx - 3, 5, cx + 2, 10, BLUE)
        return px
    rect(px, 2, 2, 13, 13, INK, (255, 255, 255, 255))
    if 1 <= index <= 3:
        for y in range(3, 13):
            for x in range(3, 3 + index * 10 // 4):
                px[y][x] = (120, 200, 130, 255)
    elif index == 4:
        check(px, GREEN)
    elif index == 5:
        rect(px, 5, 7, 10, 8, LIGHT, LIGHT)
    return px


def bmp24(width, height, px_at):
    stride = (width * 3 + 3) // 4 * 4
    data = b''
    for y in reversed(range(height)):
        row = b''
        for x in range(width):
            r, g, b, _ = px_at(x, y)
            row += bytes((b, g, r))
        data += row + b'\0' * (stride - len(row))
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


icons = {
    'app.ico': [(size, app_icon(size)) for size in (48, 40, 32, 24, 20, 16)],
    'new_list.ico': with_larger(plus(), plus_at),
    'zorder_topmost.ico': with_larger(pin(RED, True), lambda n: pin_at(n, RED, True)),
    'zorder_normal.ico': with_larger(pin(INK, False), lambda n: pin_at(n, INK, False)),
    'zorder_desktop.ico': with_larger(desktop(), desktop_at),
    'menu.ico': with_larger(menu(), menu_at),
    'close.ico': with_larger(close(), close_at),
    'scroll_down.ico': with_larger(arrow(False, INK), lambda n: arrow_at(n, False, INK)),
    'scroll_down_disabled.ico': with_larger(arrow(False, LIGHT), lambda n: arrow_at(n, False, LIGHT)),
    'scroll_up.ico': with_larger(arrow(True, INK), lambda n: arrow_at(n, True, INK)),
    'scroll_up_disabled.ico': with_larger(arrow(True, LIGHT), lambda n: arrow_at(n, True, LIGHT)),
}
for name, images in icons.items():
    with open(name, 'wb') as f:
        f.write(ico(images))

states = [state_image(i) for i in range(7)]
with open('task_states.bmp', 'wb') as f:
    f.write(bmp24(16 * 7, 16, lambda x, y: states[x // 16][y][x % 16]))
