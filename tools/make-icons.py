#!/usr/bin/python3
"""Renders the app icon and the 30 tray images from the SVG sources in art/.

  art/app-icon.svg        -> ui/app-icon.svg (copied) and icons/128x128.png
  art/tray/<style>-<n>.svg -> icons/<style>-<n>.png for tight, tall and plate
  art/tray/mono-<n>.svg    -> icons/mono-dark-<n>.png (white, as drawn) and
                              icons/mono-light-<n>.png (the same car in black)

Every tray size has its own drawing on that size's pixel grid, so each is rendered at 1:1.
Usage: /usr/bin/python3 tools/make-icons.py [--out DIR] [--montage FILE]
(--out writes the PNGs to DIR instead of icons/ and leaves ui/ alone)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SIZES = (16, 20, 24, 32, 40, 48)
STYLES = ("tight", "tall", "plate")
MONO_COLOUR = "#FFFFFF"  # the colour the mono sources are drawn in
LIGHT_TASKBAR_COLOUR = "#000000"

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def render(svg, png, size):
    # rsvg-convert writes the same bytes for the same input; no time stamp goes into the PNG
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png",
                    "--output", png, svg], check=True)
    with open(png, "rb") as fh:
        head = fh.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[16:24] != size.to_bytes(4, "big") * 2:
        sys.exit(f"{png}: not a {size} x {size} PNG")


def tray_images(tmp):
    """(name, source svg path, size) for each of the 30 images."""
    out = []
    art = os.path.join(ROOT, "art", "tray")
    for style in STYLES:
        for n in SIZES:
            out.append((f"{style}-{n}", os.path.join(art, f"{style}-{n}.svg"), n))
    for n in SIZES:
        src = os.path.join(art, f"mono-{n}.svg")
        out.append((f"mono-dark-{n}", src, n))
        with open(src, encoding="utf-8") as fh:
            text = fh.read()
        if MONO_COLOUR not in text:
            sys.exit(f"{src}: drawn without {MONO_COLOUR}")
        light = os.path.join(tmp, f"mono-light-{n}.svg")
        with open(light, "w", encoding="utf-8") as fh:
            fh.write(text.replace(MONO_COLOUR, LIGHT_TASKBAR_COLOUR))
        out.append((f"mono-light-{n}", light, n))
    return out


def montage(icons_dir, path):
    """A 4x sheet of the tray images, a row per style, on a dark and on a light taskbar."""
    rows = []
    for style in STYLES + ("mono-dark", "mono-light"):
        row = ["("]
        for bg in ("#202020", "#F0F0F0"):
            for n in SIZES:
                row += ["(", "-size", "56x56", f"xc:{bg}", os.path.join(icons_dir, f"{style}-{n}.png"),
                        "-gravity", "center", "-composite", ")"]
        rows += row + ["+append", ")"]
    subprocess.run(["convert"] + rows + ["-append", "-filter", "point", "-resize", "400%", path],
                   check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", metavar="DIR", help="where the PNGs go (default icons/)")
    ap.add_argument("--montage", metavar="FILE", help="also write a 4x sheet of the tray images")
    args = ap.parse_args()

    icons = args.out or os.path.join(ROOT, "icons")
    os.makedirs(icons, exist_ok=True)
    if not args.out:
        shutil.copyfile(os.path.join(ROOT, "art", "app-icon.svg"),
                        os.path.join(ROOT, "ui", "app-icon.svg"))
    render(os.path.join(ROOT, "art", "app-icon.svg"), os.path.join(icons, "128x128.png"), 128)
    with tempfile.TemporaryDirectory() as tmp:
        images = tray_images(tmp)
        for name, src, n in images:
            render(src, os.path.join(icons, f"{name}.png"), n)
    print(f"icons: 128x128.png and {len(images)} tray images in {icons}")
    if args.montage:
        montage(icons, args.montage)


if __name__ == "__main__":
    main()
