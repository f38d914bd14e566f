#!/usr/bin/python3
"""Draws the application icons from the Velto mark (apps/ui/public/favicon.svg, the pages' icon):
app/icons/32x32.png, 128x128.png and 128x128@2x.png (256 pixels), 8-bit RGBA. The executable
embeds them as every window's icon and the desktop entry beside them names them; they are
checked in, so the build needs no SVG renderer. Run it again after the mark changes:

    /usr/bin/python3 scripts/make-icons.py

It renders with GdkPixbuf and librsvg through Debian's python3-gi (gir1.2-gdkpixbuf-2.0,
librsvg2-common), the same renderer GTK uses for SVG icons.
"""
import os
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARK = os.path.join(ROOT, "apps", "ui", "public", "favicon.svg")
OUT = os.path.join(ROOT, "app", "icons")
SIZES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, size in SIZES.items():
        picture = GdkPixbuf.Pixbuf.new_from_file_at_scale(MARK, size, size, False)
        if not picture.get_has_alpha():
            picture = picture.add_alpha(False, 0, 0, 0)
        path = os.path.join(OUT, name)
        # No time stamp or other text chunks: the same mark gives the same bytes.
        picture.savev(path, "png", ["compression"], ["9"])
        print(f"{path}: {size}x{size}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
