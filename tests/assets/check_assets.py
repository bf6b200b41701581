#!/usr/bin/env python3
"""Checks the committed artwork: the show video and the icons.

  check_assets.py video   streams, size, frame count, rate, length, sound
  check_assets.py held    frames 640..720 decode to one picture, and only those
  check_assets.py gstreamer  the web engine's media stack (GStreamer) decodes every frame, alpha too
  check_assets.py alpha   transparent around the car, opaque car, soft edges; gone at the end
  check_assets.py icons   the 30 tray images and the app icon: names, sizes, colours, crisp 16 px
  check_assets.py fresh   the committed icons are what tools/make-icons.py makes of art/

The video checks take another file as a second argument (a candidate before committing it).

Needs ffprobe, ffmpeg (with libvpx, for the alpha channel), gst-launch-1.0 and rsvg-convert.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VIDEO = os.path.join(ROOT, "ui", "show", "fly-2016.webm")
ICONS = os.path.join(ROOT, "icons")
W, H, FRAMES = 2016, 1310, 797
HOLD_FIRST, HOLD_LAST = 640, 720
SIZES = (16, 20, 24, 32, 40, 48)
STYLES = ("tight", "tall", "plate", "mono-dark", "mono-light")

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout


# --- video ---------------------------------------------------------------------------------

def decode(select, pix_fmt, extra_filter=""):
    """Decoded frames chosen by an ffmpeg select expression, through libvpx so alpha survives."""
    vf = f"select='{select}'" + extra_filter
    return run(["ffmpeg", "-v", "error", "-c:v", "libvpx-vp9", "-i", VIDEO, "-map", "0:v",
                "-vf", vf, "-fps_mode", "passthrough", "-pix_fmt", pix_fmt, "-f", "rawvideo", "-"])


def stream_packets(kind):
    return json.loads(run(["ffprobe", "-v", "error", "-select_streams", kind, "-show_entries",
                           "packet=pts_time,duration_time:packet_side_data", "-of", "json",
                           VIDEO])).get("packets", [])


def stream_end(packets, rate):
    """Where a stream's last packet stops playing: its time and duration, less the samples the
    encoder padded it with."""
    if not packets:
        return 0.0
    last = packets[-1]
    padding = sum(d.get("discard_padding", 0) for d in last.get("side_data_list", [])
                  if d.get("side_data_type") == "Skip Samples")
    return float(last["pts_time"]) + float(last.get("duration_time", 0)) - padding / rate


def video():
    info = json.loads(run(["ffprobe", "-v", "error", "-count_frames", "-show_streams",
                           "-show_format", "-of", "json", VIDEO]))
    streams = {s["codec_type"]: s for s in info["streams"]}
    v, a, fmt = streams.get("video", {}), streams.get("audio", {}), info["format"]
    check(len(info["streams"]) == 2 and set(streams) == {"video", "audio"},
          "one video and one audio stream")
    check("webm" in fmt.get("format_name", ""), f"WebM container ({fmt.get('format_name')})")
    check(v.get("codec_name") == "vp9", f"video codec vp9 ({v.get('codec_name')})")
    check(v.get("tags", {}).get("alpha_mode") == "1", "video carries an alpha channel (alpha_mode 1)")
    check((v.get("width"), v.get("height")) == (W, H), f"video {v.get('width')}x{v.get('height')}")
    check(v.get("r_frame_rate") == "60/1", f"60 frames per second ({v.get('r_frame_rate')})")
    check(v.get("nb_read_frames") == str(FRAMES), f"{FRAMES} frames ({v.get('nb_read_frames')})")
    check(a.get("codec_name") == "opus", f"audio codec opus ({a.get('codec_name')})")
    duration = float(fmt.get("duration", 0))
    check(abs(duration - 13.741) < 0.0005, f"13.741 s in all ({duration})")
    # A player counts the end where the last stream runs out; one that runs out short of the
    # declared length leaves a player waiting for an end that never comes. The last picture
    # comes at 796 / 60 s and stays up while the sound runs on; both end at the declared length
    # (to the millisecond the container counts in, and its rounding).
    pictures, sound = stream_packets("v"), stream_packets("a")
    last_picture = float(pictures[-1]["pts_time"])
    check(13.26 < last_picture < 13.28, f"the last picture comes at {last_picture:.3f} s")
    for name, packets in (("the pictures end", pictures), ("the sound ends", sound)):
        end = stream_end(packets, int(a.get("sample_rate", 48000)))
        check(abs(end - duration) < 0.0015,
              f"{name} at the declared {duration:.3f} s ({end:.4f} s)")
    size = os.path.getsize(VIDEO)
    check(4.0e6 <= size <= 5.0e6, f"about 4.5 MB ({size} bytes)")


def held():
    frame_size = W * H * 3 // 2 + W * H  # yuva420p
    data = decode(f"between(n,{HOLD_FIRST - 1},{HOLD_LAST + 1})", "yuva420p")
    frames = [data[i : i + frame_size] for i in range(0, len(data), frame_size)]
    check(len(frames) == HOLD_LAST - HOLD_FIRST + 3, f"decoded frames {HOLD_FIRST - 1}..{HOLD_LAST + 1}")
    if len(frames) != HOLD_LAST - HOLD_FIRST + 3:
        return
    still = frames[1]
    same = [i + HOLD_FIRST for i, f in enumerate(frames[1:-1]) if f == still]
    check(len(same) == HOLD_LAST - HOLD_FIRST + 1,
          f"frames {HOLD_FIRST}..{HOLD_LAST} are one picture ({len(same)} identical)")
    check(frames[0] != still and frames[-1] != still,
          f"frames {HOLD_FIRST - 1} and {HOLD_LAST + 1} are not part of the hold")


def gst_seconds(text):
    """H:MM:SS.nnnnnnnnn as seconds."""
    h, m, sec = text.split(":")
    return int(h) * 3600 + int(m) * 60 + float(sec)


def gstreamer():
    # The elements WebKitGTK plays the video with: its demuxer, the VP9 parser and the decoder
    # that pairs each picture with its alpha frame; ffmpeg taking the file says nothing of them.
    out = subprocess.run(["gst-launch-1.0", "filesrc", f"location={VIDEO}", "!",
                          "matroskademux", "!", "vp9parse", "!", "vp9alphadecodebin", "!",
                          "fakesink"], capture_output=True, text=True,
                         env={**os.environ, "GST_DEBUG": "basesink:6", "GST_DEBUG_NO_COLOR": "1"})
    # The sink's own count, which it logs when it stops.
    rendered = re.findall(r"<fakesink0> rendered: (\d+)", out.stderr)
    frames = int(rendered[-1]) if rendered else 0
    # The caps the sink was given, from its own log too: -v's notification of them is read
    # late and is sometimes lost.
    caps = [re.sub(r"\\(.)", r"\1", line) for line in out.stderr.splitlines()
            if "<fakesink0> received event" in line and "caps event" in line]
    check(out.returncode == 0 and "Got EOS" in out.stdout,
          f"GStreamer plays the file to its end (exit {out.returncode})")
    problems = [line for line in out.stdout.splitlines() + out.stderr.splitlines()
                if line.startswith(("WARNING", "ERROR"))]
    check(not problems, "GStreamer reports no problem" + (f": {problems[0]}" if problems else ""))
    check(frames == FRAMES, f"GStreamer decodes {FRAMES} frames ({frames})")
    check(any("format=(string)A420" in c and f"width=(int){W}" in c and f"height=(int){H}" in c
              for c in caps), f"GStreamer's pictures are {W}x{H} with alpha (A420)")

    # Where each stream stops in the engine's own demuxer and sound decoder (which cut off the
    # encoder's delay and padding): both at the declared length.
    declared = float(json.loads(run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                     "-of", "json", VIDEO]))["format"]["duration"])
    # Each sink logs the times of every buffer it renders, from its own thread as it goes. (The
    # "last-message" notifications of -v are read later, so some are lost or come twice: the
    # last buffer's can be missing.)
    out = subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={VIDEO}", "!",
                          "matroskademux", "name=d", "d.video_0", "!", "queue", "!", "fakesink",
                          "name=pictures", "d.audio_0", "!", "queue", "!", "opusparse", "!",
                          "opusdec", "!", "fakesink", "name=sound"], capture_output=True,
                         text=True, env={**os.environ, "GST_DEBUG": "basesink:6",
                                         "GST_DEBUG_NO_COLOR": "1"})
    for name, sink in (("pictures end", "pictures"), ("sound ends", "sound")):
        ends = re.findall(rf"<{sink}> got times start: [\d:.]+, end: ([\d:.]+)", out.stderr)
        end = max(map(gst_seconds, ends)) if ends else 0.0
        check(out.returncode == 0 and abs(end - declared) < 0.0015,
              f"in GStreamer the {name} at the declared {declared:.3f} s ({end:.4f} s)")


def alpha_counts(plane, x0=0, y0=0, x1=W, y1=H):
    zero = full = part = 0
    for y in range(y0, y1):
        row = plane[y * W + x0 : y * W + x1]
        z = row.count(0)
        f = row.count(255)
        zero += z
        full += f
        part += len(row) - z - f
    return zero, full, part


def alpha():
    planes = decode(f"eq(n,680)+eq(n,{FRAMES - 1})", "gray", ",alphaextract")
    check(len(planes) == 2 * W * H, "alpha of frames 680 and 796 decoded")
    if len(planes) != 2 * W * H:
        return
    hold, last = planes[: W * H], planes[W * H :]
    zero, full, part = alpha_counts(hold)
    total = W * H
    check(zero > 0.85 * total, f"held frame: {zero * 100 / total:.1f}% of pixels exactly transparent")
    check(full > 60000, f"held frame: {full} opaque car pixels")
    check(part > 5000, f"held frame: {part} partly transparent pixels (shadow, smoke, glow)")
    edge = 64
    border = [alpha_counts(hold, 0, 0, W, edge), alpha_counts(hold, 0, H - edge, W, H),
              alpha_counts(hold, 0, 0, edge, H), alpha_counts(hold, W - edge, 0, W, H)]
    check(all(z == n for z, n in ((b[0], sum(b)) for b in border)),
          f"held frame: alpha exactly 0 within {edge} px of every edge")
    _, full_last, _ = alpha_counts(last)
    check(full_last == 0, f"last frame: the car has flown out ({full_last} opaque pixels)")


# --- icons ---------------------------------------------------------------------------------

def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length = int.from_bytes(data[pos : pos + 4], "big")
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            head = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h = int.from_bytes(head[0:4], "big"), int.from_bytes(head[4:8], "big")
    depth, colour, interlace = head[8], head[9], head[12]
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"{path}: not 8-bit RGBA ({depth}, {colour}, {interlace})")
    raw = zlib.decompress(idat)
    stride, bpp = w * 4, 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            ul = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else ul
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def pixels(rows):
    for row in rows:
        for i in range(0, len(row), 4):
            yield row[i : i + 4]


def icons():
    try:
        w, h, _ = read_png(os.path.join(ICONS, "128x128.png"))
        check((w, h) == (128, 128), f"icons/128x128.png is {w}x{h}")
    except (OSError, ValueError) as e:
        check(False, f"icons/128x128.png: {e}")
    with open(os.path.join(ROOT, "ui", "app-icon.svg"), encoding="utf-8") as fh:
        svg = fh.read()
    check('width="128"' in svg and 'height="128"' in svg, "ui/app-icon.svg is 128 x 128")
    expected = {f"{s}-{n}.png" for s in STYLES for n in SIZES}
    present = {f for f in os.listdir(ICONS) if f.endswith(".png")} - {"128x128.png"}
    check(present == expected, f"the 30 tray images, no more, no fewer ({len(present)})")
    for style in STYLES:
        for n in SIZES:
            name = f"{style}-{n}.png"
            path = os.path.join(ICONS, name)
            if not os.path.exists(path):
                continue
            try:
                w, h, rows = read_png(path)
            except ValueError as e:
                check(False, str(e))
                continue
            if (w, h) != (n, n):
                check(False, f"{name} is {w}x{h}")
                continue
            px = list(pixels(rows))
            drawn = [p for p in px if p[3] > 0]
            partial = [p for p in drawn if p[3] < 255]
            problems = []
            if len(drawn) < n * n // 5:
                problems.append(f"only {len(drawn)} pixels drawn")
            if style.startswith("mono"):
                want = 255 if style == "mono-dark" else 0
                off = [p for p in drawn if not (p[0] == p[1] == p[2] == want)]
                if off:
                    problems.append(f"{len(off)} pixels not {'white' if want else 'black'}")
            if n == 16 and len(partial) > len(drawn) // 10:
                problems.append(f"blurred: {len(partial)} of {len(drawn)} pixels half covered")
            check(not problems, f"{name}: {n}x{n}" + (": " + ", ".join(problems) if problems else ""))


def fresh():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make-icons.py"), "--out", tmp],
                       check=True, capture_output=True)
        made = sorted(os.listdir(tmp))
        stale = []
        for name in made:
            with open(os.path.join(tmp, name), "rb") as a:
                new = a.read()
            try:
                with open(os.path.join(ICONS, name), "rb") as b:
                    old = b.read()
            except FileNotFoundError:
                old = None
            if new != old:
                stale.append(name)
        check(len(made) == 31 and not stale,
              f"icons/ matches art/ ({len(made)} made" + (f"; stale: {', '.join(stale)})" if stale else ")"))
    with open(os.path.join(ROOT, "art", "app-icon.svg"), "rb") as a, \
            open(os.path.join(ROOT, "ui", "app-icon.svg"), "rb") as b:
        check(a.read() == b.read(), "ui/app-icon.svg matches art/app-icon.svg")


CHECKS = {"video": video, "held": held, "gstreamer": gstreamer, "alpha": alpha, "icons": icons,
          "fresh": fresh}

if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in CHECKS:
        sys.exit(f"usage: {sys.argv[0]} {'|'.join(CHECKS)} [video file]")
    if len(sys.argv) == 3:
        VIDEO = sys.argv[2]
    CHECKS[sys.argv[1]]()
    sys.exit(1 if failures else 0)
