#!/usr/bin/env python3
"""What a Windows program carries of an icon and a version: prints one JSON object with the
SHA-256 of each RT_ICON image, the fixed product version and the StringFileInfo strings.
With --ico FILE it prints the SHA-256 of each image of an .ico file instead.
  pe_resources.py program.exe
  pe_resources.py --ico app.ico
"""
import hashlib
import json
import struct
import sys

RT_ICON, RT_VERSION = 3, 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("not a PE file")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    for i in range(count):
        name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        yield name.rstrip(b"\0"), vaddr, vsize, raddr, rsize


def resources(data):
    """(type, name, bytes) for every resource leaf."""
    rsrc = next((s for s in sections(data) if s[0] == b".rsrc"), None)
    if rsrc is None:
        return []
    _, vaddr, _, raddr, _ = rsrc

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, raddr + offset)
        for i in range(named + ids):
            ident, target = struct.unpack_from("<II", data, raddr + offset + 16 + 8 * i)
            yield ident, target

    found = []
    for kind, level1 in entries(0):
        for name, level2 in entries(level1 & 0x7FFFFFFF):
            for _, leaf in entries(level2 & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, raddr + leaf)
                start = raddr + rva - vaddr
                found.append((kind, name, data[start:start + size]))
    return found


def version_strings(block):
    """The StringFileInfo pairs and the fixed product version of a VS_VERSIONINFO."""
    def walk(offset, end, out):
        while offset + 6 <= end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                break
            key_end = offset + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if is_text and value_length:
                text = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
                out[key] = text.rstrip("\0")
            children = value_at + (2 * value_length if is_text else value_length)
            children = (children + 3) & ~3
            # Into the blocks that hold the strings: the root, StringFileInfo, its tables.
            if key in ("VS_VERSION_INFO", "StringFileInfo") or (len(key) == 8 and not value_length):
                walk(children, offset + length, out)
            offset = (offset + length + 3) & ~3
        return out

    strings = walk(0, len(block), {})
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    product = None
    if fixed >= 0:
        ms, ls = struct.unpack_from("<II", block, fixed + 16)
        product = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return strings, product


def ico_images(data):
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise SystemExit("not an .ico file")
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ico":
        with open(sys.argv[2], "rb") as f:
            images = ico_images(f.read())
        print(json.dumps({"icons": sorted(hashlib.sha256(i).hexdigest() for i in images)}))
        return
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    found = resources(data)
    icons = sorted(hashlib.sha256(b).hexdigest() for k, _, b in found if k == RT_ICON)
    version = next((b for k, _, b in found if k == RT_VERSION), b"")
    strings, product = version_strings(version) if version else ({}, None)
    print(json.dumps({"icons": icons, "product_version": product, "strings": strings},
                     sort_keys=True))


if __name__ == "__main__":
    main()
