# The excavator: tracks on their frame with sprockets, idlers, rollers and shoes; the house
# with its cab and counterweight; the boom, the stick and the bucket with their cylinders.
# Parts stand where the prefab's primitives stood (tools/models/layout/excavator.json).
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

P = "excavator"
k.reset()
paint = k.material("paint", (0.95, 0.95, 0.95), roughness=0.45)
dark = k.material("frame", (0.08, 0.085, 0.09), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.62, 0.64, 0.66), metallic=0.85, roughness=0.3)
track = k.material("track", (0.13, 0.13, 0.14), metallic=0.4, roughness=0.7)
glass = k.material("glass", (0.16, 0.24, 0.3), metallic=0.2, roughness=0.1)
lamp = k.material("lamp", (1.0, 0.93, 0.7), roughness=0.2)
hazard = k.material("hazard", roughness=0.5,
                    image=(16, 16, lambda x, y: (0.95, 0.77, 0.0) if ((x + y) // 4) % 2 == 0
                           else (0.08, 0.08, 0.08)))

f = k.frames_from(P, [
    ("tracks", None), ("idlerFL", "tracks"), ("idlerFR", "tracks"), ("sprocketRL", "tracks"),
    ("sprocketRR", "tracks"), ("body", None), ("upperarm", "body"), ("lowerarm", "upperarm"),
    ("bucket", "lowerarm"), ("shell", "bucket"),
    ("boomcyl_barrel", "body"), ("boomcyl_rod", "upperarm"), ("stickcyl_barrel", "upperarm"),
    ("stickcyl_rod", "lowerarm"), ("bucketcyl_barrel", "lowerarm"), ("bucketcyl_rod", "bucket")]
    + [("track%s_%s" % (side, part), "tracks") for side in "LR"
       for part in ("top", "bottom", "front", "rear")]
    + [("roller_%s_%d" % (side, i), "tracks") for side in "LR" for i in range(5)])
k.space = "root"
t = f["tracks"]

# --- Undercarriage -----------------------------------------------------------------------------
k.like(P, "frame", dark, t, bevel=0.05)
k.like(P, "turntable", dark, t, kind="cyl", bevel=0.03, sides=28)
k.like(P, "blade", hazard, t, bevel=0.03)
# The track's loop: straight runs along the top and the bottom between the sprocket's and the
# idler's centres, and half circles round them, every link one pitch from the next all the way
# round. The links of each run and each end hang on one frame, which the game slides or turns
# by less than a link at a time as the track runs.
import math
SPAN = 3.4       # from the sprocket's centre to the idler's
PITCH = SPAN / 23
RADIUS = 8 * PITCH / math.pi  # eight links round each end
AXLE_Y = 0.41


def link(side, name, x, pos, turn, frame):
    """A shoe with its grouser outward (its own +y), turned `turn` degrees about x."""
    pose = k.place(pos, (turn, 0, 0))
    shoe = k.put(k.box(name, (0.7, 0.04, PITCH * 0.9), track, frame, bevel=0.008, segments=1),
                 pose, frame)
    grouser = k.put(k.box(name + "_g", (0.7, 0.035, 0.03), track, frame, bevel=0),
                    pose @ k.place((0, 0.035, 0)), frame)
    return [shoe, grouser]


for side, x in (("L", -1.05), ("R", 1.05)):
    k.put(k.box("track_frame_" + side, (0.3, 0.35, 3.1), dark, t, bevel=0.04), k.place((x, 0.42, 0)),
          t)
    runs = {"top": [], "bottom": [], "front": [], "rear": []}
    for i in range(23):
        s_ = (i + 0.5) * PITCH
        runs["top"] += link(side, "shoe_%s_t%d" % (side, i), x,
                            (x, AXLE_Y + RADIUS, -SPAN / 2 + s_), 0, f["track%s_top" % side])
        runs["bottom"] += link(side, "shoe_%s_b%d" % (side, i), x,
                               (x, AXLE_Y - RADIUS, SPAN / 2 - s_), 180, f["track%s_bottom" % side])
    for j in range(8):
        a = (j + 0.5) * PITCH / RADIUS
        runs["front"] += link(side, "shoe_%s_f%d" % (side, j), x,
                              (x, AXLE_Y + RADIUS * math.cos(a), SPAN / 2 + RADIUS * math.sin(a)),
                              math.degrees(a), f["track%s_front" % side])
        a += math.pi
        runs["rear"] += link(side, "shoe_%s_r%d" % (side, j), x,
                             (x, AXLE_Y + RADIUS * math.cos(a), -SPAN / 2 + RADIUS * math.sin(a)),
                             math.degrees(a), f["track%s_rear" % side])
    for part, shoes in runs.items():
        k.join("track%s_%s_links" % (side, part), shoes)
    # The rollers under the frame turn with the track; bolts on their hubs show it.
    for i in range(5):
        rf = f["roller_%s_%d" % (side, i)]
        k.space = "frame"
        parts = [k.cylinder("roller_%s_%d_wheel" % (side, i), 0.11, 0.36, steel, rf, axis="x",
                            sides=12)]
        for b_ in range(4):
            ang = math.radians(90 * b_ + 45)
            parts.append(k.box("roller_%s_%d_bolt%d" % (side, i, b_), (0.03, 0.035, 0.035), steel,
                               rf, pos=(0.19 * (1 if x > 0 else -1), 0.06 * math.cos(ang),
                                        0.06 * math.sin(ang)), bevel=0))
        k.join("roller_%s_%d_wheel" % (side, i), parts)
        k.space = "root"
    for i in range(2):
        k.put(k.cylinder("carrier_%s_%d" % (side, i), 0.07, 0.3, steel, t, axis="x", sides=10),
              k.place((x, 0.68, -0.6 + i * 1.2)), t)

# Sprockets and idlers turn with the drive: on their own frames, the axle along the frame's y.
k.space = "frame"
for name in ("idlerFL", "idlerFR"):
    k.cylinder(name + "_wheel", 0.34, 0.3, steel, f[name], sides=20, bevel=0.03)
    k.cylinder(name + "_hub", 0.12, 0.36, dark, f[name], sides=12)
for name in ("sprocketRL", "sprocketRR"):
    k.cylinder(name + "_wheel", 0.3, 0.26, dark, f[name], sides=20)
    teeth = []
    for i in range(12):
        a = 360 * i / 12
        teeth.append(k.box("%s_tooth_%d" % (name, i), (0.1, 0.2, 0.1), steel, f[name],
                           pos=(0.33 * math.cos(math.radians(a)), 0, 0.33 * math.sin(math.radians(a))),
                           rot=(0, -a, 0), bevel=0.01, segments=1))
    k.join(name + "_teeth", teeth)
    k.cylinder(name + "_hub", 0.13, 0.32, steel, f[name], sides=12)
k.space = "root"

# --- House, cab and counterweight ------------------------------------------------------------
b = f["body"]
k.like(P, "house", paint, b, bevel=0.12, segments=3)
k.like(P, "cab", paint, b, bevel=0.06, segments=2, grow=(-0.04, 0, -0.04))
k.like(P, "windscreen", glass, b, bevel=0, grow=(0, 0, 0.02))
k.like(P, "cabwindow", glass, b, bevel=0, grow=(0.02, 0, 0))
k.put(k.box("cab_roof", (1.06, 0.06, 1.26), dark, b, bevel=0.02), k.pose_of(P, "cab", (0, 0.66, 0)), b)
k.put(k.box("cab_side_window", (0.03, 0.7, 0.8), glass, b, bevel=0), k.pose_of(P, "cab", (0.51, 0.1, 0)),
      b)
k.like(P, "counterweight", dark, b, bevel=0.18, segments=4)
k.put(k.box("counterweight_stripe", (2.2, 0.14, 0.02), hazard, b, bevel=0),
      k.pose_of(P, "counterweight", (0, 0.1, -0.26)), b)
k.like(P, "exhaust", steel, b, kind="cyl", bevel=0, sides=12)
k.put(k.box("engine_cover", (1.4, 0.1, 1.2), dark, b, bevel=0.03), k.pose_of(P, "house", (0.3, 0.56, -0.6)),
      b)
for i in range(5):
    k.put(k.box("vent_%d" % i, (1.2, 0.03, 0.08), steel, b, bevel=0),
          k.pose_of(P, "house", (0.3, 0.62, -1.0 + i * 0.2)), b)
k.put(k.box("work_lamp", (0.16, 0.12, 0.1), lamp, b, bevel=0.02), k.pose_of(P, "cab", (0.3, 0.7, 0.55)), b)
k.put(k.cylinder("handrail", 0.025, 1.6, steel, b, axis="z", sides=8),
      k.pose_of(P, "house", (1.2, 0.75, -0.2)), b)

# --- Boom, stick and bucket with their cylinders ----------------------------------------------
ua = f["upperarm"]
k.like(P, "boom", paint, ua, bevel=0.06, segments=2)
k.like(P, "root", steel, ua, kind="cyl", bevel=0.02, sides=14)
la = f["lowerarm"]
k.like(P, "stick", paint, la, bevel=0.05, segments=2)
k.like(P, "elbow", steel, la, kind="cyl", bevel=0.02, sides=14)
sh = f["shell"]
for name in ("back", "floor", "sideL", "sideR"):
    k.like(P, name, paint, sh, bevel=0.02)
for i in range(5):
    k.put(k.box("tooth_%d" % i, (0.1, 0.05, 0.16), steel, sh, bevel=0.012),
          k.pose_of(P, "teeth", (0, 0, 0), (0, 0, 0)) @ k.place((-0.36 + i * 0.18, 0, 0.08)), sh)
k.like(P, "pin", steel, f["bucket"], kind="cyl", bevel=0.02, sides=12)
# The boom's, the stick's and the bucket's cylinders, each barrel and rod on its own frame at its
# pin, lined up between their pins by the game as the parts turn; the boom's stands on a
# bracket in front of the house.
k.piston("boomcyl", f["boomcyl_barrel"], f["boomcyl_rod"], 1.0, 0.95, 0.11, paint, steel, dark)
k.piston("stickcyl", f["stickcyl_barrel"], f["stickcyl_rod"], 1.2, 1.15, 0.1, paint, steel, dark)
k.piston("bucketcyl", f["bucketcyl_barrel"], f["bucketcyl_rod"], 1.45, 1.4, 0.09, paint, steel,
         dark)
k.put(k.box("boomcyl_bracket", (0.34, 0.34, 0.5), dark, b, bevel=0.03), k.place((0.35, 1.55, 1.2)), b)
k.put(k.box("bucketcyl_ear", (0.2, 0.3, 0.3), dark, f["bucket"], bevel=0.02),
      k.place((0.35, 1.76, 5.05), (-30, 0, 0)), f["bucket"])
# The sand it carries and pours is the soil's to show (the prefab's own sandload, pouring and
# heap), not the model's.

k.export()
