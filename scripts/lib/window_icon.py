#!/usr/bin/env python3
"""Writes the window's icon, as the program hands it to X in _NET_WM_ICON, from the icons of
data/icons at the sizes a desktop shell draws it: for each, its width and height, then its pixels
row by row, each 0xAARRGGBB. ImageMagick's convert reads the PNGs.

window_icon.py ICONS_DIR OUTPUT SIZE...
"""
import subprocess
import sys

PER_LINE = 6


def pixels(path, size):
    rgba = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    if len(rgba) != size * size * 4:
        sys.exit(f"{path} is not {size} x {size}")
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


def main():
    icons, output, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    values = []
    for size in sizes:
        values += [size, size] + pixels(f"{icons}/hicolor/{size}x{size}/apps/skelvane.png", size)
    lines = []
    for i in range(0, len(values), PER_LINE):
        lines.append("    " + " ".join(f"0x{v:08x}," for v in values[i:i + PER_LINE]))
    listed = ", ".join(str(s) for s in sizes[:-1]) + f" and {sizes[-1]} pixels"
    with open(output, "w", encoding="utf-8", newline="\n") as file:
        file.write(f"""#pragma once

// Made by scripts/icon from data/icons, the program's first frame, at {listed}:
// the window's icon as X's _NET_WM_ICON holds it, each size its width, its height, then its
// pixels row by row, each 0xAARRGGBB.

#include <array>
#include <cstdint>

constexpr std::array<std::uint32_t, {len(values)}> windowIcon{{
{chr(10).join(lines)}
}};
""")


if __name__ == "__main__":
    main()
