#!/usr/bin/python3
"""Writes the tray drawings art/tray/<shape>-<n>.svg from the pixel tables below: one drawing per
size on that size's own grid (whole-pixel wheels and crisp edges up to 24 px), so nothing is
scaled. tools/make-icons.py then renders them. Edit a table and run this again, or edit an SVG
by hand and leave this alone.

Usage: /usr/bin/python3 tools/draw-tray-art.py
"""

import math
import os

OUT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "art", "tray")

# Per size, in pixels: ry roof line, rl/rr roof ends, rs/fs run of the rear and front slopes,
# belt top of the body, sill its bottom, cr/cf the rear and front corner cuts, wr/wcy/wx wheel
# radius, centre height and centres, L/R the body's ends, wi window inset, px/pw the pillar;
# rad the plate's corner radius. Wheel centres on .5 give odd pixel diameters.
TIGHT = {
 16: dict(ry=3, rl=5, rr=10, rs=3, fs=3, belt=6, sill=12, cr=1, cf=2, wr=2, wcy=12, wx=(4, 12), L=0, R=16, wi=1, px=7, pw=1),
 20: dict(ry=3, rl=6, rr=13, rs=4, fs=4, belt=7, sill=14, cr=1, cf=2, wr=2.5, wcy=14.5, wx=(4.5, 15.5), L=0, R=20, wi=1, px=9, pw=1),
 24: dict(ry=4, rl=7, rr=15, rs=4, fs=5, belt=9, sill=17, cr=1, cf=3, wr=3, wcy=17, wx=(6, 18), L=0, R=24, wi=1, px=11, pw=1),
 32: dict(ry=6, rl=9, rr=20, rs=5, fs=6, belt=12, sill=23, cr=2, cf=4, wr=4, wcy=23, wx=(8, 24), L=0, R=32, wi=2, px=14, pw=2),
 40: dict(ry=7, rl=12, rr=25, rs=6, fs=8, belt=15, sill=29, cr=2, cf=5, wr=5, wcy=29, wx=(10, 30), L=0, R=40, wi=2, px=18, pw=2),
 48: dict(ry=9, rl=14, rr=30, rs=7, fs=9, belt=18, sill=34, cr=3, cf=6, wr=6, wcy=34, wx=(12, 36), L=0, R=48, wi=2, px=21, pw=2),
}
TALL = {
 16: dict(ry=2, rl=5, rr=10, rs=2, fs=3, belt=6, sill=11, cr=1, cf=1, wr=2.5, wcy=11.5, wx=(4.5, 11.5), L=1, R=15, wi=1, px=7, pw=1),
 20: dict(ry=2, rl=6, rr=13, rs=3, fs=3, belt=7, sill=13, cr=1, cf=2, wr=3, wcy=14, wx=(5, 15), L=1, R=19, wi=1, px=9, pw=1),
 24: dict(ry=3, rl=7, rr=16, rs=3, fs=4, belt=9, sill=16, cr=1, cf=2, wr=3.5, wcy=16.5, wx=(6.5, 17.5), L=1, R=23, wi=1, px=11, pw=1),
 32: dict(ry=4, rl=9, rr=21, rs=4, fs=5, belt=12, sill=22, cr=2, cf=3, wr=5, wcy=22, wx=(9, 23), L=1, R=31, wi=2, px=15, pw=2),
 40: dict(ry=5, rl=11, rr=27, rs=5, fs=6, belt=15, sill=27, cr=2, cf=4, wr=6, wcy=28, wx=(11, 29), L=1, R=39, wi=2, px=18, pw=2),
 48: dict(ry=6, rl=13, rr=32, rs=6, fs=7, belt=18, sill=33, cr=3, cf=5, wr=7, wcy=33, wx=(13, 35), L=2, R=46, wi=2, px=22, pw=2),
}
# the car on the plate is smaller, inside the plate's rounded corners
PLATE = {
 16: dict(ry=4, rl=6, rr=10, rs=2, fs=2, belt=7, sill=11, cr=0, cf=1, wr=1.5, wcy=11.5, wx=(4.5, 11.5), L=2, R=14, wi=1, px=8, pw=1, rad=3.5),
 20: dict(ry=5, rl=7, rr=12, rs=3, fs=3, belt=9, sill=14, cr=1, cf=1, wr=2, wcy=14, wx=(6, 14), L=2, R=18, wi=1, px=9, pw=1, rad=4.5),
 24: dict(ry=6, rl=8, rr=15, rs=3, fs=3, belt=10, sill=16, cr=1, cf=2, wr=2.5, wcy=16.5, wx=(7.5, 16.5), L=3, R=21, wi=1, px=11, pw=1, rad=5.5),
 32: dict(ry=9, rl=11, rr=20, rs=4, fs=4, belt=14, sill=20, cr=1, cf=3, wr=3, wcy=21, wx=(10, 22), L=4, R=28, wi=1, px=15, pw=1, rad=7),
 40: dict(ry=11, rl=14, rr=25, rs=5, fs=5, belt=17, sill=25, cr=2, cf=3, wr=4, wcy=26, wx=(12, 28), L=5, R=35, wi=2, px=19, pw=2, rad=9),
 48: dict(ry=13, rl=16, rr=30, rs=6, fs=6, belt=21, sill=30, cr=2, cf=4, wr=5, wcy=31, wx=(15, 33), L=6, R=42, wi=2, px=22, pw=2, rad=11),
}


def fmt(v):
    return "%g" % v


def body_path(g):
    L, R, ry, rl, rr, rs, fs, belt, sill, cr, cf = (g[k] for k in "L R ry rl rr rs fs belt sill cr cf".split())
    pts = [(L, sill), (L, belt + cr), (L + cr, belt), (rl - rs, belt), (rl, ry), (rr, ry), (rr + fs, belt),
           (R - cf, belt), (R, belt + cf), (R, sill)]
    out = []
    for p in pts:
        if not out or out[-1] != p:
            out.append(p)
    return "M" + " ".join(f"{fmt(x)} {fmt(y)}" for x, y in out) + "Z"


def glass_paths(g):
    ry, rl, rr, rs, fs, belt, wi, px, pw = (g[k] for k in "ry rl rr rs fs belt wi px pw".split())
    top = ry + wi
    # the windows: the cabin's slopes moved inward by the inset, split by the pillar
    k_r = rs / (belt - ry)
    k_f = fs / (belt - ry)
    rx_top = rl - k_r * wi + wi
    rx_bot = rl - rs + wi
    fx_top = rr + k_f * wi - wi
    fx_bot = rr + fs - wi
    rear = f"M{fmt(rx_top)} {fmt(top)}H{fmt(px)}V{fmt(belt)}H{fmt(rx_bot)}Z"
    front = f"M{fmt(px + pw)} {fmt(top)}H{fmt(fx_top)}L{fmt(fx_bot)} {fmt(belt)}H{fmt(px + pw)}Z"
    return rear, front


def pixel_disc(cx, cy, r):
    """A disc made of whole pixels: those whose centres lie within r (a hair more)."""
    rows = {}
    x0, x1 = int(math.floor(cx - r - 1)), int(math.ceil(cx + r + 1))
    y0, y1 = int(math.floor(cy - r - 1)), int(math.ceil(cy + r + 1))
    for y in range(y0, y1):
        xs = [x for x in range(x0, x1) if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= (r + 0.05) ** 2]
        if xs:
            rows[y] = (xs[0], xs[-1] + 1)
    d = ""
    for y, (a, b) in sorted(rows.items()):
        d += f"M{a} {y}H{b}V{y + 1}H{a}Z"
    return d


def disc(cx, cy, r, pixel):
    if pixel:
        return f'<path d="{pixel_disc(cx, cy, r)}"'
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}"'


def car_svg(n, g, colours, plate=None, mono=False):
    pixel = n <= 24
    body, glass, tyre, hub = colours
    gap = 1 if n <= 24 else 1.5
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}" shape-rendering="{"crispEdges" if pixel else "geometricPrecision"}">']
    defs = []
    if plate:
        defs.append(f'<linearGradient id="p" x1="0" y1="0" x2="0" y2="{n}" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#4A505A"/><stop offset="1" stop-color="#16181C"/></linearGradient>')
    # the body with the windows and the wheel arches cut out, as a mask
    cut = [f'<rect width="{n}" height="{n}" fill="#fff"/>']
    dark_wheels = plate and n <= 24
    for wx in g["wx"]:
        if not dark_wheels:
            cut.append(disc(wx, g["wcy"], g["wr"] + gap, pixel) + ' fill="#000"/>')
    if mono:
        for d in glass_paths(g):
            cut.append(f'<path d="{d}" fill="#000"/>')
    defs.append('<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">%s</mask>' % (n, n, "".join(cut)))
    lines.append("<defs>" + "".join(defs) + "</defs>")
    if plate:
        lines.append(f'<rect width="{n}" height="{n}" rx="{fmt(plate)}" fill="url(#p)"/>')
    lines.append(f'<path d="{body_path(g)}" fill="{body}" mask="url(#m)"/>')
    if not mono:
        for d in glass_paths(g):
            lines.append(f'<path d="{d}" fill="{glass}"/>')
    for wx in g["wx"]:
        if mono and n >= 32:
            # a ring: the hub is a hole, as in line-drawn system icons
            cx, cy, r = wx, g["wcy"], g["wr"]
            hr = round(r * 0.4 * 2) / 2
            ring = (f"M{fmt(cx - r)} {fmt(cy)}a{fmt(r)} {fmt(r)} 0 1 0 {fmt(2 * r)} 0a{fmt(r)} {fmt(r)} 0 1 0 {fmt(-2 * r)} 0Z"
                    f"M{fmt(cx - hr)} {fmt(cy)}a{fmt(hr)} {fmt(hr)} 0 1 0 {fmt(2 * hr)} 0a{fmt(hr)} {fmt(hr)} 0 1 0 {fmt(-2 * hr)} 0Z")
            lines.append(f'<path d="{ring}" fill-rule="evenodd" fill="{tyre}"/>')
            continue
        lines.append(disc(wx, g["wcy"], g["wr"], pixel) + f' fill="{"#A3AAB4" if dark_wheels else tyre}"/>')
        if dark_wheels:
            lines.append(disc(wx, g["wcy"], 0.5 if n <= 20 else 1, True) + f' fill="{glass}"/>')
        elif n >= 20 and not mono:
            hr = 0.5 if n == 20 else max(1.0, round(g["wr"] * 0.4 * 2) / 2)
            lines.append(disc(wx, g["wcy"], hr, n <= 24) + f' fill="{hub}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    for n, g in TIGHT.items():
        write(f"tight-{n}", car_svg(n, g, RED))
        write(f"mono-{n}", car_svg(n, g, MONO, mono=True))
    for n, g in TALL.items():
        write(f"tall-{n}", car_svg(n, g, RED))
    for n, g in PLATE.items():
        write(f"plate-{n}", car_svg(n, g, WHITE, plate=g["rad"]))


def write(name, text):
    with open(os.path.join(OUT, f"{name}.svg"), "w", encoding="utf-8") as fh:
        fh.write(text)


# body, glass, tyre, hub
RED = ("#E8453C", "#CDE6FF", "#2B2F36", "#C9CED6")
MONO = ("#FFFFFF", None, "#FFFFFF", "none")  # make-icons.py makes the black one from it
WHITE = ("#FFFFFF", "#2C3038", "#FFFFFF", "#3A4049")

if __name__ == "__main__":
    main()
