#!/usr/bin/env python3
"""Draws the program icon (a folding keyboard in front of a handheld) as NimbraKB.ico: 16 and 32 pixels,
32 bits per pixel. Run it again after changing the drawing; the .ico is kept in the repository."""
import struct
import sys


def draw(size):
    transparent = (0, 0, 0, 0)
    body = (60, 64, 72, 255)
    key = (235, 238, 242, 255)
    screen = (80, 160, 220, 255)
    pixels = [[transparent] * size for _ in range(size)]
    s = size / 16.0
    # handheld behind, screen on top
    for y in range(int(1 * s), int(9 * s)):
        for x in range(int(4 * s), int(12 * s)):
            pixels[y][x] = body
    for y in range(int(2 * s), int(7 * s)):
        for x in range(int(5 * s), int(11 * s)):
            pixels[y][x] = screen
    # keyboard in front: a dark board with rows of light keys
    for y in range(int(8 * s), int(15 * s)):
        for x in range(int(0 * s), int(16 * s)):
            pixels[y][x] = body
    step = max(2, int(2 * s))
    for row_top in (int(9 * s), int(11 * s), int(13 * s)):
        for x in range(int(1 * s), int(15 * s), step):
            for dy in range(max(1, int(s))):
                for dx in range(max(1, step - 1)):
                    if x + dx < int(15 * s):
                        pixels[row_top + dy][x + dx] = key
    return pixels


def image(size):
    pixels = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(struct.pack('BBBB', b, g, r, a) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b''
    for row in reversed(pixels):
        out = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                out[x // 8] |= 0x80 >> (x % 8)
        and_mask += bytes(out)
    return header + xor + and_mask


def main(path):
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    offset = 6 + 16 * len(sizes)
    data = struct.pack('<HHH', 0, 1, len(sizes))
    for size, img in zip(sizes, images):
        data += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b''.join(images)
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'NimbraKB.ico')
