#!/usr/bin/env python3
"""Writes the box of each frame's visible pixels (alpha above 0) of the show's video.

The show page clips the video to the box of the frames around the one playing, so that the
engine composes only that part of the window each frame. The page uses the boxes only when the
video it fetched has the size in bytes recorded here; rerun this after changing the video.
  /usr/bin/python3 tools/car-boxes.py [VIDEO [OUT]]   (ui/show/fly-2016.webm, ui/show/fly-2016.boxes.json)
"""
import json
import os
import subprocess
import sys

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
video = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "ui/show/fly-2016.webm")
out = sys.argv[2] if len(sys.argv) > 2 else os.path.splitext(video)[0] + ".boxes.json"


def caps(path):
    """Width, height and frame rate of the decoded video, from one buffer's caps."""
    shown = subprocess.run(
        ["gst-launch-1.0", "-v", "filesrc", f"location={path}", "!", "matroskademux", "!",
         "vp9parse", "!", "vp9alphadecodebin", "!", "fakesink", "num-buffers=1"],
        capture_output=True, text=True, check=True).stdout
    line = next(l for l in shown.splitlines() if "format=(string)A420" in l)
    field = lambda name: line.split(f"{name}=(")[1].split(")")[1].split(",")[0]
    rate = field("framerate").split("/")
    return int(field("width")), int(field("height")), int(rate[0]) / int(rate[1])


def row_extent(row):
    """First and one past the last index of a nonzero byte, or None for an empty row."""
    left = len(row) - len(row.lstrip(b"\0"))
    if left == len(row):
        return None
    return left, len(row.rstrip(b"\0"))


def main():
    width, height, fps = caps(video)
    # RGBA rows of 4 * width bytes, as videoconvert writes them.
    frame_size = 4 * width * height
    decode = subprocess.Popen(
        ["gst-launch-1.0", "-q", "filesrc", f"location={video}", "!", "matroskademux", "!",
         "vp9parse", "!", "vp9alphadecodebin", "!", "videoconvert", "!",
         "video/x-raw,format=RGBA", "!", "fdsink", "fd=1"], stdout=subprocess.PIPE)
    boxes = []
    while True:
        frame = decode.stdout.read(frame_size)
        if len(frame) < frame_size:
            break
        alpha = frame[3::4]
        x0, y0, x1, y1 = width, height, 0, 0
        for y in range(height):
            extent = row_extent(alpha[y * width:(y + 1) * width])
            if extent is None:
                continue
            x0, x1 = min(x0, extent[0]), max(x1, extent[1])
            y0, y1 = min(y0, y), y + 1
        boxes.append([x0, y0, x1, y1] if x1 > x0 else None)
    if decode.wait() != 0 or not boxes:
        sys.exit(f"car-boxes: could not decode {video}")
    with open(out, "w") as f:
        json.dump({"bytes": os.path.getsize(video), "width": width, "height": height,
                   "fps": fps, "boxes": boxes}, f, separators=(",", ":"))
        f.write("\n")
    shown = [b for b in boxes if b]
    share = sum((b[2] - b[0]) * (b[3] - b[1]) for b in shown) / (len(boxes) * width * height)
    print(f"{out}: {len(boxes)} frames, {len(shown)} with pixels, mean box {share:.1%} of the frame")


main()
