#!/usr/bin/env python3
"""Draws the program's icon at every size the front end and the shell carry.

The shape matches web/public/icons/icon.svg: a blue rounded square with a
white receipt whose bottom edge is torn. Output is written next to the
existing files; run it again only when the design changes.
"""
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BLUE = (0x3D, 0x6E, 0xF5)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_rounded(x, y, r):
    cx = min(max(x, r), 512 - r)
    cy = min(max(y, r), 512 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_receipt(x, y):
    if not (160 <= x <= 352 and 104 <= y <= 408):
        return False
    # torn edge: zig-zag of 32-wide teeth, 22 high
    t = (x - 160) % 64
    edge = 408 - (22 * (t / 32) if t <= 32 else 22 * ((64 - t) / 32))
    return y <= edge


def on_line(x, y):
    for (x0, x1, yy) in ((200, 312, 176), (200, 312, 232), (200, 272, 288)):
        if x0 - 12 <= x <= x1 + 12 and abs(y - yy) <= 12:
            return True
    return False


def colour(x, y, maskable):
    if maskable:
        # maskable icons keep their art inside the central safe zone
        x = (x - 256) / 0.8 + 256
        y = (y - 256) / 0.8 + 256
    elif not inside_rounded(x, y, 112):
        return (0, 0, 0, 0)
    if inside_receipt(x, y):
        return BLUE + (255,) if on_line(x, y) else WHITE + (255,)
    return BLUE + (255,)


def render(size, maskable=False, samples=4):
    out = bytearray()
    for py in range(size):
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * 512 / size
                    y = (py + (sy + 0.5) / samples) * 512 / size
                    r, g, b, a = colour(x, y, maskable)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            a = acc[3] / n
            if a == 0:
                out += bytes(4)
            else:
                out += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)))
    return bytes(out)


def png(size, rgba):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b''.join(b'\0' + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def ico(images):
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for size, data in images:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return head + entries + blobs


def main():
    cache = {}

    def img(size, maskable=False):
        key = (size, maskable)
        if key not in cache:
            cache[key] = render(size, maskable)
        return cache[key]

    web = ROOT / 'web/public/icons'
    (web / 'icon-192.png').write_bytes(png(192, img(192)))
    (web / 'icon-512.png').write_bytes(png(512, img(512)))
    (web / 'icon-maskable-512.png').write_bytes(png(512, img(512, True)))
    shell = ROOT / 'apps/desktop/icons'
    (shell / '32x32.png').write_bytes(png(32, img(32)))
    (shell / '128x128.png').write_bytes(png(128, img(128)))
    (shell / '128x128@2x.png').write_bytes(png(256, img(256)))
    (shell / 'icon.png').write_bytes(png(512, img(512)))
    (shell / 'icon.ico').write_bytes(ico([(s, png(s, img(s))) for s in (32, 16, 24, 48, 64, 256)]))
    (shell / 'icon-32.rgba').write_bytes(img(32))


if __name__ == '__main__':
    main()
