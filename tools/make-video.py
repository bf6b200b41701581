#!/usr/bin/python3
"""Makes ui/show/fly-2016.webm: a red car drives in on the bottom edge, lifts off, loops over
the desktop, hovers still, and flies away. Frames are drawn with cairo and piped raw into
ffmpeg (VP9 with alpha, Opus sound); the sound is synthesised here. Nothing is downloaded;
with the same ffmpeg and libvpx every run writes the same bytes.

Usage: /usr/bin/python3 tools/make-video.py [--out PATH] [--crf N] [--threads N] [--no-hold]
       /usr/bin/python3 tools/make-video.py --png DIR [--png-frames 0,300,680,790]
"""

import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
import wave

import cairo

W, H = 2016, 1310
FPS = 60
FRAMES = 797
HOLD_FIRST, HOLD_LAST = 640, 720  # these frames show one still picture
DURATION = 13.741  # the sound runs on past the last frame, which stays up to the end
RATE = 48000
CRF = 42  # VP9 quality; puts the file near 4.5 MB
GROUND = H - 4  # where the tyres touch while driving
CAR_SCALE = 1.3  # the car is drawn about 540 px long, shown this much bigger

HOLD_T = HOLD_FIRST / FPS  # scene time of the still picture
HOLD_LEN = (HOLD_LAST - HOLD_FIRST) / FPS


def scene_time(t):
    """Wall time -> scene time: the scene stands still during the held frames."""
    if t <= HOLD_T:
        return t
    if t <= HOLD_T + HOLD_LEN:
        return HOLD_T
    return t - HOLD_LEN


def frame_scene_time(f):
    return scene_time(f / FPS)


def smoothstep(e0, e1, x):
    if x <= e0:
        return 0.0
    if x >= e1:
        return 1.0
    u = (x - e0) / (e1 - e0)
    return u * u * (3 - 2 * u)


def lerp(a, b, u):
    return a + (b - a) * u


# ---------------------------------------------------------------------------------------------
# The flight path: a centripetal Catmull-Rom spline through hand-placed points, walked at a
# speed that drops to zero exactly at the still picture.

T_LIFT = 2.3  # the wheels leave the ground
LOOP_C, LOOP_R = (860.0, 500.0), 290.0
HOVER = (1100.0, 840.0)


def path_points():
    pts = [(-400.0, GROUND), (-100.0, GROUND), (200.0, GROUND), (430.0, GROUND),
           (610.0, GROUND - 40), (790.0, GROUND - 180)]
    # a loop: up the right side, over the top upside down, down the left side
    cx, cy = LOOP_C
    for deg in list(range(40, -270, -35)) + [-270]:
        a = math.radians(deg)
        pts.append((cx + LOOP_R * math.cos(a), cy + LOOP_R * math.sin(a)))
    pts += [(cx + 150.0, cy + LOOP_R + 45.0), (1045.0, 830.0), HOVER, (HOVER[0] + 60.0, HOVER[1])]
    return pts


def catmull_rom(pts, samples_per_seg=60):
    out = []
    ext = [pts[0]] + pts + [pts[-1]]
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]

        def tj(ti, a, b):
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            return ti + max(d, 1e-6) ** 0.5

        t0 = 0.0
        t1 = tj(t0, p0, p1)
        t2 = tj(t1, p1, p2)
        t3 = tj(t2, p2, p3)
        for k in range(samples_per_seg):
            t = t1 + (t2 - t1) * k / samples_per_seg

            def mix(a, b, ta, tb):
                if tb - ta < 1e-9:
                    return a
                return ((tb - t) / (tb - ta) * a[0] + (t - ta) / (tb - ta) * b[0],
                        (tb - t) / (tb - ta) * a[1] + (t - ta) / (tb - ta) * b[1])

            a1 = mix(p0, p1, t0, t1)
            a2 = mix(p1, p2, t1, t2)
            a3 = mix(p2, p3, t2, t3)
            b1 = mix(a1, a2, t0, t2)
            b2 = mix(a2, a3, t1, t3)
            out.append(mix(b1, b2, t1, t2))
    out.append(pts[-2])  # the path ends at the hover point; the last point only shapes it
    return out[: _index_of(out, pts[-2]) + 1]


def _index_of(seq, p):
    best, bi = 1e18, len(seq) - 1
    for i, q in enumerate(seq):
        d = (q[0] - p[0]) ** 2 + (q[1] - p[1]) ** 2
        if d < best:
            best, bi = d, i
    return bi


class Path:
    def __init__(self, pts):
        self.pts = pts
        self.acc = [0.0]
        for a, b in zip(pts, pts[1:]):
            self.acc.append(self.acc[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        self.length = self.acc[-1]

    def at(self, s):
        """Point and tangent angle at arc length s."""
        s = min(max(s, 0.0), self.length)
        lo, hi = 0, len(self.acc) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.acc[mid] <= s:
                lo = mid
            else:
                hi = mid
        seg = self.acc[hi] - self.acc[lo]
        u = 0.0 if seg <= 0 else (s - self.acc[lo]) / seg
        a, b = self.pts[lo], self.pts[hi]
        return (lerp(a[0], b[0], u), lerp(a[1], b[1], u)), math.atan2(b[1] - a[1], b[0] - a[0])


def speed_profile(t):
    """Relative speed along the path before the still picture; zero at HOLD_T."""
    drive = 1.45
    flight = 1.9
    v = lerp(drive, flight, smoothstep(T_LIFT - 0.4, T_LIFT + 1.2, t))
    return v * (1.0 - smoothstep(HOLD_T - 2.2, HOLD_T, t)) ** 0.9


class Motion:
    """Car pose for every scene time, integrated in small steps so it is the same every run."""

    STEP = 1.0 / 600

    def __init__(self):
        self.path = Path(catmull_rom(path_points()))
        n = int(round(HOLD_T / self.STEP))
        dist = [0.0]
        for i in range(n):
            t = (i + 0.5) * self.STEP
            dist.append(dist[-1] + speed_profile(t) * self.STEP)
        scale = self.path.length / dist[-1]
        self.dist = [d * scale for d in dist]

    def distance(self, t):
        i = t / self.STEP
        k = min(int(i), len(self.dist) - 2)
        return lerp(self.dist[k], self.dist[k + 1], min(i - k, 1.0))

    def pose(self, t):
        """(x, y, angle, lift) of the car's ground point; lift 0 on the road, 1 in the air."""
        if t <= HOLD_T:
            (x, y), ang = self.path.at(self.distance(t))
            if y >= GROUND:  # the spline may dip a hair below the road
                y, ang = GROUND, min(ang, 0.0)
            # level out while slowing into the hover, so the still picture is upright
            settle = smoothstep(HOLD_T - 1.6, HOLD_T - 0.1, t)
            ang = _unwind(ang) * (1.0 - settle)
            lift = smoothstep(T_LIFT - 0.2, T_LIFT + 0.5, t)
            if ang < 0.0:
                # near the road the nose rises about the rear wheel, not the middle
                near = 1.0 - smoothstep(0.0, 500.0, GROUND - y)
                y -= math.sin(-ang) * -WHEELS[0] * CAR_SCALE * near
            if t > HOLD_T - 1.2:  # a small bob while hovering in, fading to nothing
                fade = 1.0 - smoothstep(HOLD_T - 1.2, HOLD_T, t)
                y += 6.0 * math.sin((t - HOLD_T) * 7.0) * fade * fade
            return x, y, ang, lift
        # away: accelerate up and out to the right
        u = t - HOLD_T
        x = HOVER[0] + 1050.0 * u * u * u + 500.0 * u * u
        y = HOVER[1] - 60.0 * u * u - 420.0 * u * u * u
        ang = -0.32 * smoothstep(0.0, 0.6, u)
        return x, y, ang, 1.0


def _unwind(a):
    while a > math.pi:
        a -= 2 * math.pi
    while a < -math.pi:
        a += 2 * math.pi
    return a


# ---------------------------------------------------------------------------------------------
# Smoke: puffs born at fixed moments with fixed random draws.

class Puff:
    __slots__ = ("born", "x", "y", "vx", "vy", "r0", "grow", "life", "alpha", "tint")

    def __init__(self, born, x, y, vx, vy, r0, grow, life, alpha, tint):
        self.born, self.x, self.y, self.vx, self.vy = born, x, y, vx, vy
        self.r0, self.grow, self.life, self.alpha, self.tint = r0, grow, life, alpha, tint


EXHAUST = (-262.0, -30.0)  # tailpipe in car coordinates


def car_to_world(pose, px, py):
    x, y, ang, _ = pose
    c, s = math.cos(ang) * CAR_SCALE, math.sin(ang) * CAR_SCALE
    return x + px * c - py * s, y + px * s + py * c


def make_puffs(motion):
    rng = random.Random(2016)
    puffs = []
    end = frame_scene_time(FRAMES - 1)
    t = 0.05
    while t < end:
        pose = motion.pose(t)
        ex, ey = car_to_world(pose, *EXHAUST)
        airborne = pose[3]
        # exhaust puffs; a gap while hovering still so the still picture is tidy
        if not (HOLD_T - 0.5 < t < HOLD_T + 0.05):
            puffs.append(Puff(t, ex, ey, -60.0 - rng.random() * 50.0, -25.0 - rng.random() * 30.0,
                              14.0 + rng.random() * 8.0, 40.0 + rng.random() * 22.0,
                              1.0 + rng.random() * 0.6, 0.30 + 0.14 * rng.random(),
                              0.78 + 0.12 * rng.random()))
        step = lerp(0.10, 0.06, airborne)
        if t > HOLD_T:
            step = 0.03  # the car is fast now: close puffs keep the trail in one piece
        t += step
    # the lift-off: a burst of dust and smoke from under the car
    for i in range(14):
        bt = T_LIFT - 0.1 + i * 0.035
        pose = motion.pose(bt)
        gx, gy = car_to_world(pose, -140.0 + rng.random() * 280.0, -4.0)
        puffs.append(Puff(bt, gx, min(gy, GROUND - 8.0), (rng.random() - 0.5) * 260.0,
                          -30.0 - rng.random() * 60.0, 22.0 + rng.random() * 12.0,
                          46.0 + rng.random() * 24.0, 1.6 + rng.random() * 0.8,
                          0.5 + 0.15 * rng.random(), 0.86 + 0.08 * rng.random()))
    # the getaway: a puff ring where the car hovered
    for i in range(9):
        bt = HOLD_T + 0.02 + i * 0.02
        pose = motion.pose(bt)
        ex, ey = car_to_world(pose, -200.0 + rng.random() * 120.0, -20.0 - rng.random() * 40.0)
        puffs.append(Puff(bt, ex, ey, -120.0 - rng.random() * 140.0, (rng.random() - 0.3) * 80.0,
                          18.0 + rng.random() * 10.0, 40.0 + rng.random() * 20.0,
                          0.9 + rng.random() * 0.4, 0.5, 0.85 + 0.1 * rng.random()))
    puffs.sort(key=lambda p: p.born)
    return puffs


def draw_puffs(cr, puffs, t):
    for p in puffs:
        age = t - p.born
        if age < 0 or age > p.life:
            continue
        u = age / p.life
        drag = (1.0 - math.exp(-2.2 * age)) / 2.2
        x = p.x + p.vx * drag
        y = p.y + p.vy * drag - 18.0 * age * age
        r = p.r0 + p.grow * math.sqrt(age) * 1.4
        a = p.alpha * smoothstep(0.0, 0.08, u) * (1.0 - u) ** 1.6
        if a < 0.004:
            continue
        g = cairo.RadialGradient(x - r * 0.25, y - r * 0.3, r * 0.1, x, y, r)
        k = p.tint
        g.add_color_stop_rgba(0.0, k + 0.08, k + 0.08, k + 0.1, a)
        g.add_color_stop_rgba(0.55, k, k, k + 0.02, a * 0.55)
        g.add_color_stop_rgba(1.0, k - 0.1, k - 0.1, k - 0.08, 0.0)
        cr.set_source(g)
        cr.arc(x, y, r, 0, 2 * math.pi)
        cr.fill()


# ---------------------------------------------------------------------------------------------
# The car, in its own coordinates: x forward, y up is negative, (0, 0) on the road between the
# wheels. About 540 px long.

WHEEL_R = 50.0
WHEELS = (-168.0, 172.0)
WHEEL_Y = -WHEEL_R
ARCH_R = 61.0
SILL = -44.0


def body_path(cr):
    cr.new_path()
    cr.move_to(-258, SILL)
    cr.curve_to(-270, SILL - 4, -276, -70, -274, -92)  # rear bumper
    cr.curve_to(-272, -112, -268, -124, -252, -131)  # tail
    cr.curve_to(-220, -140, -190, -143, -160, -146)  # boot lid
    cr.curve_to(-128, -170, -104, -192, -70, -201)  # rear window slope
    cr.curve_to(-30, -209, 30, -209, 58, -199)  # roof
    cr.curve_to(80, -188, 104, -163, 126, -146)  # windscreen
    cr.curve_to(176, -140, 222, -132, 252, -119)  # bonnet
    cr.curve_to(268, -111, 276, -96, 276, -80)  # nose
    cr.curve_to(277, -62, 272, -50, 262, SILL)  # front bumper
    # front wheel arch
    fx = WHEELS[1]
    cr.line_to(fx + ARCH_R + 2, SILL)
    cr.arc_negative(fx, WHEEL_Y, ARCH_R, math.atan2(SILL - WHEEL_Y, ARCH_R + 2) - 0.02, math.pi + 0.1)
    cr.line_to(WHEELS[0] + ARCH_R + 2, SILL)
    rx = WHEELS[0]
    cr.arc_negative(rx, WHEEL_Y, ARCH_R, -0.1, math.pi + 0.1)
    cr.close_path()


def glass_path(cr):
    cr.new_path()
    cr.move_to(-148, -148)
    cr.curve_to(-120, -170, -98, -186, -66, -193)
    cr.curve_to(-28, -199, 26, -199, 50, -191)
    cr.curve_to(70, -181, 92, -163, 108, -150)
    cr.close_path()


def draw_wheel(cr, cx, cy, spin):
    cr.save()
    cr.translate(cx, cy)
    # tyre
    g = cairo.RadialGradient(-8, -10, 10, 0, 0, WHEEL_R)
    g.add_color_stop_rgb(0.0, 0.20, 0.20, 0.22)
    g.add_color_stop_rgb(0.75, 0.11, 0.11, 0.12)
    g.add_color_stop_rgb(1.0, 0.05, 0.05, 0.06)
    cr.set_source(g)
    cr.arc(0, 0, WHEEL_R, 0, 2 * math.pi)
    cr.fill()
    # tread blocks, turning with the wheel
    cr.set_source_rgba(0.0, 0.0, 0.0, 0.55)
    cr.set_line_width(3.0)
    for i in range(24):
        a = spin + i * 2 * math.pi / 24
        cr.move_to(math.cos(a) * (WHEEL_R - 7), math.sin(a) * (WHEEL_R - 7))
        cr.line_to(math.cos(a) * (WHEEL_R - 1), math.sin(a) * (WHEEL_R - 1))
    cr.stroke()
    # rim
    rim = 33.0
    g = cairo.RadialGradient(-10, -12, 4, 0, 0, rim)
    g.add_color_stop_rgb(0.0, 0.97, 0.97, 0.99)
    g.add_color_stop_rgb(0.6, 0.74, 0.76, 0.80)
    g.add_color_stop_rgb(1.0, 0.45, 0.47, 0.52)
    cr.set_source(g)
    cr.arc(0, 0, rim, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.16, 0.17, 0.19)
    cr.arc(0, 0, rim - 4, 0, 2 * math.pi)
    cr.fill()
    # five spokes
    for i in range(5):
        a = spin + i * 2 * math.pi / 5
        cr.save()
        cr.rotate(a)
        cr.move_to(6, -6.5)
        cr.line_to(rim - 5, -9.5)
        cr.line_to(rim - 5, 9.5)
        cr.line_to(6, 6.5)
        cr.close_path()
        g = cairo.LinearGradient(0, -9, 0, 9)
        g.add_color_stop_rgb(0.0, 0.93, 0.94, 0.96)
        g.add_color_stop_rgb(1.0, 0.60, 0.62, 0.67)
        cr.set_source(g)
        cr.fill()
        cr.restore()
    # hub
    g = cairo.RadialGradient(-3, -3, 1, 0, 0, 10)
    g.add_color_stop_rgb(0.0, 1.0, 1.0, 1.0)
    g.add_color_stop_rgb(1.0, 0.55, 0.57, 0.62)
    cr.set_source(g)
    cr.arc(0, 0, 10, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.82, 0.12, 0.10)
    cr.arc(0, 0, 4, 0, 2 * math.pi)
    cr.fill()
    cr.restore()


def draw_soft_shape(cr, path_fn, rgba, spread, steps=7):
    """A blurred copy of a shape: stacked strokes of falling width give a soft edge."""
    r, g, b, a = rgba
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    for i in range(steps):
        w = spread * 2.0 * (steps - i) / steps
        path_fn(cr)
        cr.set_source_rgba(r, g, b, a / steps)
        cr.set_line_width(w)
        cr.stroke()
    path_fn(cr)
    cr.set_source_rgba(r, g, b, a * 0.5)
    cr.fill()


def draw_car(cr, spin, lift, t):
    # a soft shadow hugging the body, a little below it
    cr.save()
    cr.translate(6, 16)
    draw_soft_shape(cr, body_path, (0.0, 0.0, 0.0, 0.36), 20.0)
    cr.restore()

    # thrusters glowing under the car once it flies
    if lift > 0.01:
        flicker = 0.85 + 0.15 * math.sin(t * 53.0) * math.sin(t * 31.0)
        for jx in (-70.0, 60.0):
            g = cairo.RadialGradient(jx, -30, 4, jx, -18, 58)
            a = 0.75 * lift * flicker
            g.add_color_stop_rgba(0.0, 0.85, 0.97, 1.0, a)
            g.add_color_stop_rgba(0.35, 0.35, 0.80, 1.0, a * 0.55)
            g.add_color_stop_rgba(1.0, 0.10, 0.45, 1.0, 0.0)
            cr.set_source(g)
            cr.save()
            cr.translate(jx, -18)
            cr.scale(1.6, 0.8)
            cr.arc(0, 0, 58, 0, 2 * math.pi)
            cr.restore()
            cr.fill()

    # inside of the wheel arches
    cr.set_source_rgb(0.12, 0.04, 0.04)
    for wx in WHEELS:
        cr.save()
        cr.rectangle(wx - ARCH_R - 4, WHEEL_Y - ARCH_R - 4, 2 * ARCH_R + 8, ARCH_R + 4 - 2)
        cr.clip()
        cr.arc(wx, WHEEL_Y, ARCH_R - 1, 0, 2 * math.pi)
        cr.fill()
        cr.restore()

    # wheels hang a little lower in the air, as if the springs let go
    drop = 6.0 * lift
    for wx in WHEELS:
        draw_wheel(cr, wx, WHEEL_Y + drop, spin)

    # body: red paint, lighter on top
    body_path(cr)
    g = cairo.LinearGradient(0, -210, 0, SILL)
    g.add_color_stop_rgb(0.00, 1.00, 0.50, 0.42)
    g.add_color_stop_rgb(0.30, 0.93, 0.24, 0.18)
    g.add_color_stop_rgb(0.62, 0.78, 0.13, 0.10)
    g.add_color_stop_rgb(0.80, 0.55, 0.07, 0.06)
    g.add_color_stop_rgb(1.00, 0.36, 0.04, 0.04)
    cr.set_source(g)
    cr.fill_preserve()
    # a sideways sheen
    g = cairo.LinearGradient(-276, 0, 276, 0)
    g.add_color_stop_rgba(0.0, 0.0, 0.0, 0.0, 0.22)
    g.add_color_stop_rgba(0.35, 1.0, 1.0, 1.0, 0.0)
    g.add_color_stop_rgba(0.62, 1.0, 1.0, 1.0, 0.10)
    g.add_color_stop_rgba(1.0, 0.0, 0.0, 0.0, 0.18)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgba(0.25, 0.02, 0.02, 0.9)
    cr.set_line_width(2.0)
    cr.stroke()

    # shoulder highlight and sill shadow
    cr.save()
    body_path(cr)
    cr.clip()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(-250, -124)
    cr.curve_to(-120, -136, 120, -132, 250, -110)
    cr.set_source_rgba(1.0, 0.88, 0.82, 0.55)
    cr.set_line_width(5.0)
    cr.stroke()
    cr.move_to(-240, -102)
    cr.curve_to(-80, -108, 100, -106, 262, -90)
    cr.set_source_rgba(0.35, 0.03, 0.03, 0.45)
    cr.set_line_width(3.0)
    cr.stroke()
    g = cairo.LinearGradient(0, -70, 0, SILL)
    g.add_color_stop_rgba(0.0, 0.0, 0.0, 0.0, 0.0)
    g.add_color_stop_rgba(1.0, 0.0, 0.0, 0.0, 0.35)
    cr.set_source(g)
    cr.rectangle(-280, -70, 560, 30)
    cr.fill()
    # door seams and handle
    cr.set_source_rgba(0.22, 0.02, 0.02, 0.8)
    cr.set_line_width(2.2)
    cr.move_to(-52, -192)
    cr.curve_to(-56, -150, -60, -90, -58, SILL + 2)
    cr.move_to(112, -146)
    cr.curve_to(108, -110, 104, -80, 104, SILL + 8)
    cr.stroke()
    cr.set_source_rgba(0.98, 0.85, 0.80, 0.9)
    cr.rectangle(-30, -122, 34, 6)
    cr.fill()
    cr.restore()

    # windows
    glass_path(cr)
    g = cairo.LinearGradient(0, -199, 0, -148)
    g.add_color_stop_rgb(0.0, 0.36, 0.50, 0.64)
    g.add_color_stop_rgb(0.5, 0.14, 0.20, 0.29)
    g.add_color_stop_rgb(1.0, 0.07, 0.09, 0.13)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(0.08, 0.06, 0.07)
    cr.set_line_width(3.0)
    cr.stroke()
    cr.save()
    glass_path(cr)
    cr.clip()
    cr.set_source_rgba(1.0, 1.0, 1.0, 0.30)  # a reflection
    cr.move_to(-60, -205)
    cr.line_to(-20, -205)
    cr.line_to(-70, -140)
    cr.line_to(-110, -140)
    cr.close_path()
    cr.fill()
    cr.set_source_rgba(1.0, 1.0, 1.0, 0.18)
    cr.move_to(0, -205)
    cr.line_to(14, -205)
    cr.line_to(-36, -140)
    cr.line_to(-50, -140)
    cr.close_path()
    cr.fill()
    cr.restore()
    # the pillar between the windows
    cr.set_source_rgb(0.60, 0.08, 0.07)
    cr.move_to(-48, -197)
    cr.line_to(-36, -197)
    cr.line_to(-40, -146)
    cr.line_to(-54, -146)
    cr.close_path()
    cr.fill()
    # mirror
    cr.set_source_rgb(0.70, 0.10, 0.09)
    cr.move_to(104, -152)
    cr.curve_to(110, -168, 126, -168, 128, -156)
    cr.line_to(118, -148)
    cr.close_path()
    cr.fill()

    # head light with a glow that spills past the body
    g = cairo.RadialGradient(268, -100, 2, 268, -100, 70)
    g.add_color_stop_rgba(0.0, 1.0, 0.98, 0.85, 0.85)
    g.add_color_stop_rgba(0.25, 1.0, 0.92, 0.60, 0.35)
    g.add_color_stop_rgba(1.0, 1.0, 0.85, 0.40, 0.0)
    cr.set_source(g)
    cr.arc(268, -100, 70, 0, 2 * math.pi)
    cr.fill()
    cr.save()
    cr.translate(258, -104)
    cr.rotate(0.35)
    cr.scale(1.0, 0.55)
    cr.arc(0, 0, 15, 0, 2 * math.pi)
    cr.restore()
    g = cairo.LinearGradient(250, -112, 268, -96)
    g.add_color_stop_rgb(0.0, 1.0, 1.0, 1.0)
    g.add_color_stop_rgb(1.0, 1.0, 0.88, 0.55)
    cr.set_source(g)
    cr.fill()
    # tail light
    cr.save()
    cr.translate(-266, -114)
    cr.scale(0.55, 1.0)
    cr.arc(0, 0, 12, 0, 2 * math.pi)
    cr.restore()
    cr.set_source_rgb(1.0, 0.15, 0.12)
    cr.fill()
    g = cairo.RadialGradient(-270, -114, 2, -270, -114, 42)
    g.add_color_stop_rgba(0.0, 1.0, 0.25, 0.2, 0.55)
    g.add_color_stop_rgba(1.0, 1.0, 0.1, 0.1, 0.0)
    cr.set_source(g)
    cr.arc(-270, -114, 42, 0, 2 * math.pi)
    cr.fill()
    # bumpers: a dark strip low on both ends
    cr.set_source_rgba(0.12, 0.12, 0.14, 0.9)
    cr.move_to(-274, -70)
    cr.line_to(-254, -70)
    cr.line_to(-254, -56)
    cr.line_to(-270, -56)
    cr.close_path()
    cr.move_to(276, -70)
    cr.line_to(250, -70)
    cr.line_to(250, -58)
    cr.line_to(273, -58)
    cr.close_path()
    cr.fill()


def draw_ground_shadow(cr, pose):
    x, y, _, _ = pose
    height = max(0.0, GROUND - y)
    k = 1.0 - smoothstep(0.0, 220.0, height)
    if k <= 0.0:
        return
    cr.save()
    cr.translate(x + 10.0, GROUND + 2.0)
    cr.scale(1.0, 0.08)
    rad = 300.0 * CAR_SCALE + height * 0.35
    g = cairo.RadialGradient(0, 0, 0, 0, 0, rad)
    g.add_color_stop_rgba(0.0, 0.0, 0.0, 0.0, 0.40 * k)
    g.add_color_stop_rgba(0.45, 0.0, 0.0, 0.0, 0.20 * k)
    g.add_color_stop_rgba(1.0, 0.0, 0.0, 0.0, 0.0)
    cr.set_source(g)  # the gradient takes the squashed space it is set in
    cr.arc(0, 0, rad, 0, 2 * math.pi)
    cr.fill()
    cr.restore()


# ---------------------------------------------------------------------------------------------

class Scene:
    def __init__(self):
        self.motion = Motion()
        self.puffs = make_puffs(self.motion)
        # wheel turn: the road rolls them; in the air they keep spinning and slow down
        self.spins = {}
        spin, omega = 0.0, 0.0
        prev = None
        for f in range(FRAMES):
            t = frame_scene_time(f)
            pose = self.motion.pose(t)
            if prev is not None and t > prev[0]:
                dt = t - prev[0]
                travelled = math.hypot(pose[0] - prev[1][0], pose[1] - prev[1][1])
                if pose[3] < 0.5:
                    omega = travelled / (WHEEL_R * CAR_SCALE) / dt
                else:
                    omega *= math.exp(-1.1 * dt)
                spin += omega * dt
            self.spins[f] = spin
            prev = (t, pose)

    def render(self, f, surface):
        t = frame_scene_time(f)
        pose = self.motion.pose(t)
        cr = cairo.Context(surface)
        cr.set_operator(cairo.OPERATOR_CLEAR)
        cr.paint()
        cr.set_operator(cairo.OPERATOR_OVER)
        draw_ground_shadow(cr, pose)
        # smoke behind the car
        draw_puffs(cr, self.puffs, t)
        x, y, ang, lift = pose
        cr.save()
        cr.translate(x, y)
        cr.rotate(ang)
        cr.scale(CAR_SCALE, CAR_SCALE)
        draw_car(cr, self.spins[f], lift, t)
        cr.restore()
        surface.flush()


# ---------------------------------------------------------------------------------------------
# Sound: an engine hum that follows the car's speed, whooshes at lift-off, in the loop and at
# the getaway; panned with the car.

def synth(scene, path):
    rng = random.Random(1310)
    # sample-exact: the encoder's start delay and end padding are marked in the file and cut
    # off again in playing, so the sound plays for exactly DURATION
    n = int(round(DURATION * RATE))
    dt = 1.0 / RATE
    motion = scene.motion

    # control curves at 200 Hz, interpolated per sample
    ctl_rate = 200
    nctl = int(DURATION * ctl_rate) + 2
    ctl_speed, ctl_pan, ctl_gone = [], [], []
    prev = None
    for i in range(nctl):
        t = i / ctl_rate
        st = scene_time(min(t, (FRAMES - 1) / FPS))
        pose = motion.pose(st)
        if prev is None:
            sp = 0.0
        else:
            sp = math.hypot(pose[0] - prev[0], pose[1] - prev[1]) * ctl_rate
        prev = pose
        ctl_speed.append(sp)
        ctl_pan.append(min(max(pose[0] / W, 0.0), 1.0))
        ctl_gone.append(smoothstep(12.6, DURATION, t))
    # smooth the speed curve
    sm, acc = [], ctl_speed[0]
    for v in ctl_speed:
        acc += (v - acc) * 0.08
        sm.append(acc)
    ctl_speed = sm

    def whoosh_env(t):
        e = 0.0
        for centre, width, amp in ((T_LIFT + 0.25, 0.55, 0.9), (5.6, 0.9, 0.45),
                                    (HOLD_T + HOLD_LEN + 0.35, 0.6, 1.0)):
            d = (t - centre) / width
            e += amp * math.exp(-d * d * 2.0)
        return e

    left = [0.0] * n
    right = [0.0] * n
    phase = 0.0
    whine_phase = 0.0
    # state-variable filter for the whoosh noise, one for the rumble
    lp, bp = 0.0, 0.0
    rl = 0.0
    for i in range(n):
        t = i * dt
        c = t * ctl_rate
        k = int(c)
        u = c - k
        speed = lerp(ctl_speed[k], ctl_speed[k + 1], u)
        pan = lerp(ctl_pan[k], ctl_pan[k + 1], u)
        gone = lerp(ctl_gone[k], ctl_gone[k + 1], u)
        air = smoothstep(T_LIFT - 0.3, T_LIFT + 0.8, t)
        f0 = 62.0 + 0.034 * speed + 20.0 * air
        if t > HOLD_T + HOLD_LEN:
            f0 += 60.0 * smoothstep(HOLD_T + HOLD_LEN, DURATION, t)
        phase += 2 * math.pi * f0 * dt
        # engine: a few harmonics, pulsed like firing cylinders
        pulse = 0.72 + 0.28 * math.sin(phase * 2.0)
        # (rich in overtones, so small speakers that drop the fundamental still carry it)
        eng = (math.sin(phase) + 0.75 * math.sin(2 * phase + 0.3) + 0.6 * math.sin(3 * phase + 1.1)
               + 0.45 * math.sin(4 * phase + 0.5) + 0.35 * math.sin(5 * phase + 2.0)
               + 0.25 * math.sin(6 * phase) + 0.16 * math.sin(8 * phase + 0.7)) * pulse
        # a turbine whine once airborne
        whine_phase += 2 * math.pi * (f0 * 11.0) * dt
        eng += 0.16 * air * math.sin(whine_phase)
        noise = rng.random() * 2.0 - 1.0
        rl += (noise - rl) * 0.02
        eng += 0.9 * rl
        level = 0.22 * smoothstep(0.0, 0.5, t) * (1.0 - gone) * (0.75 + 0.25 * air)
        # whoosh: band-passed noise sweeping upwards
        we = whoosh_env(t)
        fc = 300.0 + 2200.0 * min(we, 1.0)
        fcoef = 2.0 * math.sin(math.pi * fc / RATE)
        hp = noise - lp - 0.7 * bp
        bp += fcoef * hp
        lp += fcoef * bp
        wsh = bp * 0.55 * we
        s_mono = eng * level
        gl = math.cos(pan * math.pi / 2)
        gr = math.sin(pan * math.pi / 2)
        # the whoosh is wider than the engine
        left[i] = s_mono * (0.5 + 0.5 * gl) + wsh * (0.6 + 0.4 * gl)
        right[i] = s_mono * (0.5 + 0.5 * gr) + wsh * (0.6 + 0.4 * gr)
    # the last few milliseconds fade to silence
    fade = int(0.05 * RATE)
    for i in range(fade):
        g = i / fade
        left[n - 1 - i] *= g
        right[n - 1 - i] *= g
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right), 1e-9)
    gain = 0.7 / peak
    frames = bytearray()
    for a, b in zip(left, right):
        frames += struct.pack("<hh", int(round(a * gain * 32767)), int(round(b * gain * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------------------------

def encode(scene, out, frames, threads, crf, wav):
    cmd = [
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "bgra", "-s", f"{W}x{H}", "-framerate", str(FPS),
        "-i", "pipe:0",
        "-i", wav,
        "-map", "0:v", "-map", "1:a",
        # cairo hands out premultiplied colour; the encoder wants it straight
        "-vf", "format=gbrap,unpremultiply=inplace=1,"
               "scale=out_color_matrix=bt709:out_range=tv,format=yuva420p",
        "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-auto-alt-ref", "0",
        "-crf", str(crf), "-b:v", "0",
        # key frames where the still picture starts and right after it, so the held frames
        # can be turned into repeats of the first one (see hold_still)
        "-force_key_frames", f"expr:eq(n,{HOLD_FIRST})+eq(n,{HOLD_LAST + 1})",
        "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-threads", str(threads),
        "-tile-columns", "2", "-g", "240",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
        "-color_range", "tv",
        "-c:a", "libopus", "-b:a", "192k",
        "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
        "-flags:a", "+bitexact",
        "-f", "webm", out,
    ]
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    assert surface.get_stride() == W * 4
    held = None
    try:
        for f in range(frames):
            if HOLD_FIRST <= f <= HOLD_LAST:
                if held is None:
                    scene.render(f, surface)
                    held = bytes(surface.get_data())
                proc.stdin.write(held)
            else:
                scene.render(f, surface)
                proc.stdin.write(surface.get_data())
            if f % 100 == 0:
                print(f"frame {f}", file=sys.stderr, flush=True)
        proc.stdin.close()
    except BrokenPipeError:
        pass
    rc = proc.wait()
    if rc != 0:
        sys.exit(f"ffmpeg failed with {rc}")


# ---------------------------------------------------------------------------------------------
# The held frames. An encoder keeps polishing a still picture, so the decoded frames 641..720
# would differ a little from 640. Frame 640 is a key frame (it fills every reference slot) and
# 721 is one too (nothing after the hold looks back into it), so frames 641..720 can each become
# a one-byte VP9 "show existing frame 0" header, in the picture and in the alpha channel alike.
# Each shortened element is followed by an EBML Void that takes up the bytes it gave back, so no
# offset in the file changes (cues, seek head and cluster sizes stay right) and each held frame
# is exactly its one-byte header, with no padding for a decoder to skip.

SHOW_EXISTING_0 = 0x88  # frame marker 2, profile 0, show_existing_frame 1, slot 0

ID_SEGMENT, ID_CLUSTER, ID_TRACKS, ID_TRACK_ENTRY = 0x18538067, 0x1F43B675, 0x1654AE6B, 0xAE
ID_TRACK_NUMBER, ID_CODEC_ID = 0xD7, 0x86
ID_SIMPLE_BLOCK, ID_BLOCK_GROUP, ID_BLOCK = 0xA3, 0xA0, 0xA1
ID_BLOCK_ADDITIONS, ID_BLOCK_MORE, ID_BLOCK_ADDITIONAL = 0x75A1, 0xA6, 0xA5
ID_VOID = 0xEC
MASTERS = {ID_SEGMENT, ID_CLUSTER, ID_TRACKS, ID_TRACK_ENTRY, ID_BLOCK_GROUP,
           ID_BLOCK_ADDITIONS, ID_BLOCK_MORE}


def _vint(buf, pos, keep_marker):
    first = buf[pos]
    length = 1
    while length <= 8 and not first & (0x80 >> (length - 1)):
        length += 1
    if length > 8:
        raise ValueError(f"bad EBML number at {pos}")
    value = first if keep_marker else first & (0xFF >> length)
    for b in buf[pos + 1 : pos + length]:
        value = (value << 8) | b
    unknown = not keep_marker and value == (1 << (7 * length)) - 1
    return value, length, unknown


def _elements_at(buf, start, end):
    """(id, start of the element, start of its data, its end) of each element in start..end."""
    pos = start
    while pos < end:
        eid, idlen, _ = _vint(buf, pos, True)
        size, szlen, unknown = _vint(buf, pos + idlen, False)
        data = pos + idlen + szlen
        stop = end if unknown else data + size
        yield eid, pos, data, stop
        pos = stop


def _elements(buf, start, end):
    for eid, _, data, stop in _elements_at(buf, start, end):
        yield eid, data, stop


def _size_field(value, width):
    if width > 8 or value >= (1 << (7 * width)) - 1:
        raise ValueError(f"{value} does not fit an EBML size of {width} bytes")
    return ((1 << (7 * width)) | value).to_bytes(width, "big")


def _void(length):
    """An EBML Void element exactly `length` (at least 2) bytes long."""
    for width in range(1, 9):
        payload = length - 1 - width
        if 0 <= payload < (1 << (7 * width)) - 1:
            return bytes([ID_VOID]) + _size_field(payload, width) + bytes(payload)
    raise ValueError(f"no Void of {length} bytes")


def _shorten(buf, start, data, stop, keep):
    """Cuts the element at start..stop down to its first `keep` data bytes, in place; a Void
    after it fills the rest. One spare byte goes into a wider size field instead, since a Void
    needs two."""
    idlen = _vint(buf, start, True)[1]
    width = data - start - idlen
    spare = stop - data - keep
    if spare <= 0:
        return
    if spare == 1:
        width += 1
        spare = 0
    head = (bytes(buf[start : start + idlen]) + _size_field(keep, width)
            + bytes(buf[data : data + keep]))
    buf[start : stop] = head + (_void(spare) if spare else b"")


def _children(buf, start, end, eid):
    return [(d, s) for i, d, s in _elements(buf, start, end) if i == eid]


def _video_frames(buf, path):
    """(block, alpha) of each video frame in file order: the block as (element start, data
    start, end, start of the VP9 frame), the alpha as a list of (start, data start, end)."""
    (seg_start, seg_end), = _children(buf, 0, len(buf), ID_SEGMENT)
    video_track = None
    for t0, t1 in _children(buf, seg_start, seg_end, ID_TRACKS):
        for e0, e1 in _children(buf, t0, t1, ID_TRACK_ENTRY):
            fields = {i: bytes(buf[d:s]) for i, d, s in _elements(buf, e0, e1)}
            if fields.get(ID_CODEC_ID) == b"V_VP9":
                video_track = int.from_bytes(fields[ID_TRACK_NUMBER], "big")
    if video_track is None:
        sys.exit(f"{path}: no VP9 track")
    for c0, c1 in _children(buf, seg_start, seg_end, ID_CLUSTER):
        for eid, e0, d0, d1 in _elements_at(buf, c0, c1):
            if eid == ID_SIMPLE_BLOCK:
                block, alpha = (e0, d0, d1), []
            elif eid == ID_BLOCK_GROUP:
                kids = list(_elements_at(buf, d0, d1))
                block = next((e, d, s) for i, e, d, s in kids if i == ID_BLOCK)
                alpha = []
                for i, _, a0, a1 in kids:
                    if i == ID_BLOCK_ADDITIONS:
                        for m0, m1 in _children(buf, a0, a1, ID_BLOCK_MORE):
                            alpha += [(e, d, s) for i2, e, d, s in _elements_at(buf, m0, m1)
                                      if i2 == ID_BLOCK_ADDITIONAL]
            else:
                continue
            track, tlen, _ = _vint(buf, block[1], False)
            if track != video_track:
                continue
            if buf[block[1] + tlen + 2] & 0x06:
                sys.exit(f"{path}: laced video blocks")
            yield block + (block[1] + tlen + 3,), alpha


def hold_still(path):
    with open(path, "rb") as fh:
        buf = bytearray(fh.read())
    size = len(buf)
    n = 0
    replaced = 0
    # Shortening keeps every element's start and end, so the walk can edit as it goes.
    for (b_start, b_data, b_stop, frame), alpha in _video_frames(buf, path):
        # profile 0 header: marker 10, profile 00, show_existing 0, frame_type (0 = key)
        keyframe = buf[frame] & 0xFC == 0x80
        if n in (HOLD_FIRST, HOLD_LAST + 1) and not keyframe:
            sys.exit(f"{path}: frame {n} is not a key frame")
        if HOLD_FIRST < n <= HOLD_LAST:
            if len(alpha) != 1:
                sys.exit(f"{path}: frame {n} has no alpha")
            (a_start, a_data, a_stop), = alpha
            buf[a_data] = SHOW_EXISTING_0
            _shorten(buf, a_start, a_data, a_stop, 1)
            buf[frame] = SHOW_EXISTING_0
            _shorten(buf, b_start, b_data, b_stop, frame - b_data + 1)
            replaced += 1
        n += 1
    if n != FRAMES or replaced != HOLD_LAST - HOLD_FIRST:
        sys.exit(f"{path}: {n} video frames, {replaced} held")
    # read back: the same frames, the held ones each one byte in picture and alpha
    held = [n for n, ((_, _, stop, frame), alpha) in enumerate(_video_frames(buf, path))
            if stop - frame == 1 and buf[frame] == SHOW_EXISTING_0
            and [(s - d, buf[d]) for _, d, s in alpha] == [(1, SHOW_EXISTING_0)]]
    if len(buf) != size or held != list(range(HOLD_FIRST + 1, HOLD_LAST + 1)):
        sys.exit(f"{path}: the held frames did not come out as one-byte repeats")
    with open(path, "wb") as fh:
        fh.write(buf)


# ---------------------------------------------------------------------------------------------
# The end. The muxer declares the length from the raw end of the last sound packet, which still
# holds the encoder's start delay and end padding, and gives the last picture one frame's time.
# A player that takes the declared length as the end then waits at the real end of both streams
# for an end that never comes. So the file is made to end alike everywhere: the declared
# length, each track's DURATION tag, and the last picture, which gets a BlockDuration that keeps
# it up to DURATION (it shows the empty sky, the car has flown out). The BlockDuration is the
# one insertion: the sizes around it and the positions after it are moved on by its length.

ID_INFO, ID_TIMESTAMP_SCALE, ID_DURATION = 0x1549A966, 0x2AD7B1, 0x4489
ID_SEEK_HEAD, ID_SEEK, ID_SEEK_POSITION = 0x114D9B74, 0x4DBB, 0x53AC
ID_CUES, ID_CUE_POINT, ID_CUE_TRACK_POSITIONS = 0x1C53BB6B, 0xBB, 0xB7
ID_CUE_CLUSTER_POSITION, ID_CUE_RELATIVE_POSITION = 0xF1, 0xF0
ID_TAGS, ID_TAG, ID_SIMPLE_TAG, ID_TAG_NAME, ID_TAG_STRING = 0x1254C367, 0x7373, 0x67C8, 0x45A3, 0x4487
ID_CLUSTER_TIMESTAMP, ID_BLOCK_DURATION = 0xE7, 0x9B


def _uint(buf, data, stop):
    return int.from_bytes(buf[data:stop], "big")


def _set_uint(buf, data, stop, value, path):
    if value >= 1 << (8 * (stop - data)):
        sys.exit(f"{path}: {value} does not fit in {stop - data} bytes")
    buf[data:stop] = value.to_bytes(stop - data, "big")


def _grow(buf, start, data, by, path):
    """Adds `by` to the size of the element at start (its data begins at data)."""
    idlen = _vint(buf, start, True)[1]
    size, width, unknown = _vint(buf, start + idlen, False)
    if unknown:
        return
    try:
        buf[start + idlen : data] = _size_field(size + by, width)
    except ValueError as e:
        sys.exit(f"{path}: {e}")


def end_at_duration(path):
    with open(path, "rb") as fh:
        buf = bytearray(fh.read())
    (seg_start, seg_end), = _children(buf, 0, len(buf), ID_SEGMENT)
    seg_elem = next(e for i, e, _, _ in _elements_at(buf, 0, len(buf)) if i == ID_SEGMENT)
    (info0, info1), = _children(buf, seg_start, seg_end, ID_INFO)
    fields = {i: (d, s) for i, d, s in _elements(buf, info0, info1)}
    scale = _uint(buf, *fields[ID_TIMESTAMP_SCALE]) if ID_TIMESTAMP_SCALE in fields else 1000000
    if scale != 1000000:
        sys.exit(f"{path}: timestamps in units of {scale} ns, not ms")
    end_ms = round(DURATION * 1000)

    # the last picture: its time, and the end of its Block inside its BlockGroup
    last = None
    for (b_start, b_data, b_stop, frame), _ in _video_frames(buf, path):
        last = (b_start, b_data, b_stop)
    b_start, b_data, b_stop = last
    cluster = next((e, d, s) for i, e, d, s in _elements_at(buf, seg_start, seg_end)
                   if i == ID_CLUSTER and d <= b_start < s)
    (t0, t1), = _children(buf, cluster[1], cluster[2], ID_CLUSTER_TIMESTAMP)
    track_len = _vint(buf, b_data, False)[1]
    relative = int.from_bytes(buf[b_data + track_len : b_data + track_len + 2], "big", signed=True)
    picture_at = _uint(buf, t0, t1) + relative
    group = next((e, d, s) for i, e, d, s in _elements_at(buf, cluster[1], cluster[2])
                 if i == ID_BLOCK_GROUP and d <= b_start < s)
    if buf[b_start] != ID_BLOCK or any(i == ID_BLOCK_DURATION for i, _, _ in
                                       _elements(buf, group[1], group[2])):
        sys.exit(f"{path}: the last picture is not a plain Block in a BlockGroup")
    lasts = end_ms - picture_at
    if not 0 < lasts < 1 << 16:
        sys.exit(f"{path}: the last picture at {picture_at} ms cannot last to {end_ms} ms")
    insert = bytes([ID_BLOCK_DURATION, 0x82]) + lasts.to_bytes(2, "big")
    at, by = b_stop, len(insert)

    # positions that point past the insertion move on (all fields keep their widths)
    moved = []
    for i, e, d, s in _elements_at(buf, seg_start, seg_end):
        if i == ID_SEEK_HEAD:
            for s0, s1 in _children(buf, d, s, ID_SEEK):
                for p0, p1 in _children(buf, s0, s1, ID_SEEK_POSITION):
                    if seg_start + _uint(buf, p0, p1) >= at:
                        moved.append((p0, p1))
        elif i == ID_CUES:
            for c0, c1 in _children(buf, d, s, ID_CUE_POINT):
                for k0, k1 in _children(buf, c0, c1, ID_CUE_TRACK_POSITIONS):
                    kids = {j: (x, y) for j, x, y in _elements(buf, k0, k1)}
                    cluster_at = seg_start + _uint(buf, *kids[ID_CUE_CLUSTER_POSITION])
                    if cluster_at >= at:
                        moved.append(kids[ID_CUE_CLUSTER_POSITION])
                    elif ID_CUE_RELATIVE_POSITION in kids and cluster_at == cluster[0]:
                        if cluster[1] + _uint(buf, *kids[ID_CUE_RELATIVE_POSITION]) >= at:
                            moved.append(kids[ID_CUE_RELATIVE_POSITION])
        elif i == ID_TAGS:
            # each track's DURATION tag, "HH:MM:SS.nnnnnnnnn", rewritten in its own width
            text = "%02d:%02d:%02d.%09d" % (end_ms // 3600000, end_ms // 60000 % 60,
                                            end_ms // 1000 % 60, end_ms % 1000 * 1000000)
            for g0, g1 in _children(buf, d, s, ID_TAG):
                for m0, m1 in _children(buf, g0, g1, ID_SIMPLE_TAG):
                    kids = {j: (x, y) for j, x, y in _elements(buf, m0, m1)}
                    if bytes(buf[slice(*kids.get(ID_TAG_NAME, (0, 0)))]) != b"DURATION":
                        continue
                    v0, v1 = kids[ID_TAG_STRING]
                    if v1 - v0 < len(text):
                        sys.exit(f"{path}: no room for the DURATION tag {text}")
                    buf[v0:v1] = text.encode() + bytes(v1 - v0 - len(text))
    for p0, p1 in moved:  # before the insertion, so these offsets still hold
        _set_uint(buf, p0, p1, _uint(buf, p0, p1) + by, path)

    d0, d1 = fields[ID_DURATION]
    buf[d0:d1] = struct.pack(">d" if d1 - d0 == 8 else ">f", float(end_ms))
    buf[at:at] = insert
    # the enclosing sizes, innermost first; each size field lies before the insertion
    _grow(buf, group[0], group[1], by, path)
    _grow(buf, cluster[0], cluster[1], by, path)
    _grow(buf, seg_elem, seg_start, by, path)
    with open(path, "wb") as fh:
        fh.write(buf)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--out", default=os.path.join(root, "ui", "show", "fly-2016.webm"))
    ap.add_argument("--frames", type=int, default=FRAMES, help="fewer frames for a quick look")
    ap.add_argument("--threads", type=int, default=8,
                    help="encoder threads; keep 8 to get the committed file's exact bytes")
    ap.add_argument("--crf", type=int, default=CRF)
    ap.add_argument("--png", metavar="DIR", help="only draw the --png-frames, as PNG files")
    ap.add_argument("--png-frames", default="0,300,680,790")
    ap.add_argument("--no-hold", action="store_true",
                    help="leave the held frames as the encoder made them")
    args = ap.parse_args()

    scene = Scene()
    if args.png:
        os.makedirs(args.png, exist_ok=True)
        surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
        for f in (int(x) for x in args.png_frames.split(",")):
            scene.render(f, surface)
            surface.write_to_png(os.path.join(args.png, f"frame-{f:03}.png"))
        return

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "sound.wav")
        synth(scene, wav)
        print(f"sound made in {time.monotonic() - started:.1f} s", file=sys.stderr)
        # into a side file first, so a failed run leaves the old video alone
        part = args.out + ".part"
        encode(scene, part, args.frames, args.threads, args.crf, wav)
    if args.frames == FRAMES and not args.no_hold:
        hold_still(part)
    if args.frames == FRAMES:
        end_at_duration(part)
    os.replace(part, args.out)
    print(f"{args.out}: {os.path.getsize(args.out)} bytes in {time.monotonic() - started:.0f} s",
          file=sys.stderr)


if __name__ == "__main__":
    main()
