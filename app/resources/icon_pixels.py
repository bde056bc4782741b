#!/usr/bin/env python3
"""Writes a PNG picture (8-bit RGBA, not interlaced) decoded, so that a program can show it
without decoding it at every start.

Usage: icon_pixels.py OUTPUT PICTURE.png

OUTPUT holds the width and the height as 32-bit little-endian numbers, then the rows, top
row first, of straight (not premultiplied) R, G, B, A bytes.
"""

import struct
import sys
import zlib

from make_icon import read_png


def main(output, picture):
    width, height, rows = read_png(picture)
    with open(output, "wb") as file:
        file.write(struct.pack("<II", width, height) + b"".join(rows))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2])
    except (OSError, ValueError, zlib.error) as error:
        sys.exit(f"icon_pixels.py: {error}")
