#!/usr/bin/env python3
# Makes the menus' pictures of the machines: each machine's own prefab in each of its paint
# schemes, set on a showroom floor and drawn by the game's renderer (its --screenshot, through
# SDL's offscreen driver), into content/pictures/. The pictures are committed, so a build needs
# none of this; scripts/pictures runs it.
#
#   make.py GAME OUT_DIR          make them into OUT_DIR
#   make.py GAME OUT_DIR --check  make them aside and compare them with those in OUT_DIR
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SIZE = (256, 192)

# Each machine: its prefab, the scene material its paint is, the garage's scheme materials, how
# it is turned to show its working end, and where the camera looks and from how far.
MACHINES = [
    ("forklift", "forkliftmat", "forklift_scheme%d", 0, (0, 1.7, 0.2), 11),
    ("loader", "loadermat", "loader_scheme%d", 180, (0, 1.3, 1.0), 13.5),
    ("excavator", "excvatormat", "excavator_scheme%d", 0, (0.2, 2.3, 1.6), 15),
]
AZIMUTH, ELEVATION, FOV = 38.0, 17.0, 32.0


def studio(prefab, paint, scheme, turn, target, distance):
    az, el = math.radians(AZIMUTH), math.radians(ELEVATION)
    eye = [target[0] + distance * math.cos(el) * math.sin(az),
           target[1] + distance * math.sin(el),
           target[2] + distance * math.cos(el) * math.cos(az)]
    look = [target[i] - eye[i] for i in range(3)]
    yaw = math.degrees(math.atan2(look[0], look[2]))
    pitch = math.degrees(math.atan2(-look[1], math.hypot(look[0], look[2])))
    frozen = {"components": {"VehicleController": {"enabled": False},
                             "Rigidbody": {"is_kinematic": True}}}
    return {"objects": [
        {"name": "Camera", "position": [round(c, 4) for c in eye],
         "rotation": [round(pitch, 3), round(yaw, 3), 0],
         "components": [{"type": "Camera", "background": [118, 150, 184], "fov": FOV}]},
        {"name": "Light", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "intensity": 1.15, "ambient": 0.45}]},
        {"name": "Floor", "position": [0, -0.05, 0], "scale": [80, 0.1, 80],
         "components": [{"type": "MeshRenderer", "mesh": "box", "material": "asphalt"},
                        {"type": "BoxCollider"}]},
        {"prefab": prefab, "name": prefab, "position": [0, 0.04, 0], "rotation": [0, turn, 0],
         "overrides": {".": frozen}, "remap": {paint: scheme}},
    ]}


def read_png(path):
    """The RGBA pixels of one of the game's own PNG files (8-bit RGBA, not interlaced)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, w, h = 8, b"", 0, 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, path + ": not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, row, out, prev = zlib.decompress(idat), w * 4, bytearray(), bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (row + 1)], bytearray(raw[y * (row + 1) + 1:(y + 1) * (row + 1)])
        for i in range(row):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, h, bytes(out)


def write_png(path, w, h, rgba):
    """RGBA pixels as a PNG, each row filtered by its left neighbour and deflated hard: the
    game's own screenshots are stored flat, several times the size."""
    row, raw = w * 4, bytearray()
    for y in range(h):
        line = rgba[y * row:(y + 1) * row]
        raw.append(1)
        raw += bytes(line[i] if i < 4 else (line[i] - line[i - 4]) & 255 for i in range(row))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make.py GAME OUT_DIR [--check]")
    game, out_dir, check = sys.argv[1], sys.argv[2], "--check" in sys.argv[3:]
    work = tempfile.mkdtemp(prefix="sitework-pictures-")
    try:
        content = os.path.join(work, "content")
        shutil.copytree(os.path.join(ROOT, "content"), content)
        build = json.load(open(os.path.join(content, "build.json")))
        made = os.path.join(work, "made") if check else out_dir
        os.makedirs(made, exist_ok=True)
        names = []
        for prefab, paint, scheme, turn, target, distance in MACHINES:
            for i in range(3):
                name = "%s%d" % (prefab, i)
                with open(os.path.join(content, "scenes", "studio_%s.json" % name), "w") as f:
                    json.dump(studio(prefab, paint, scheme % i, turn, target, distance), f)
                build["scenes"].append("studio_" + name)
                names.append(name)
        with open(os.path.join(content, "build.json"), "w") as f:
            json.dump(build, f)
        # The menu names every picture: one not made yet stands in as a dot meanwhile.
        os.makedirs(os.path.join(content, "pictures"), exist_ok=True)
        for name in names:
            stand_in = os.path.join(content, "pictures", name + ".png")
            if not os.path.exists(stand_in):
                write_png(stand_in, 1, 1, bytes(4))
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        for name in names:
            print("pictures: " + name)
            subprocess.run([game, "--headless", "--no-ads", "--content", content, "--scene",
                            "studio_" + name, "--seconds", "0.2", "--size",
                            "%dx%d" % SIZE, "--screenshot", os.path.join(made, name + ".png")],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            shot = os.path.join(made, name + ".png")
            write_png(shot, *read_png(shot))
        if not check:
            return 0
        # Another machine's software rasteriser may round a few pixels otherwise: the same
        # size, and close in every channel on the whole.
        bad = 0
        for name in names:
            ours, theirs = os.path.join(out_dir, name + ".png"), os.path.join(made, name + ".png")
            if not os.path.exists(ours):
                print("pictures: %s.png is not committed" % name, file=sys.stderr)
                bad += 1
                continue
            a, b = read_png(ours), read_png(theirs)
            diff = sum(abs(x - y) for x, y in zip(a[2], b[2])) / max(len(a[2]), 1)
            if a[:2] != b[:2] or diff > 3:
                print("pictures: %s.png differs from the one made again (size %s against %s, "
                      "mean difference %.2f)" % (name, a[:2], b[:2], diff), file=sys.stderr)
                bad += 1
        if not bad:
            print("pictures: %d pictures made again match the committed ones" % len(names))
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
