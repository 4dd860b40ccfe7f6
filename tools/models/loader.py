# The wheel loader: an articulated frame, a cab with glass, large treaded tyres, lift arms with
# their hydraulic cylinders, and a bucket with teeth. Parts stand where the prefab's primitives
# stood (content/prefabs/loader.json), so the machine keeps its size and its collision boxes.
# The loader faces -z.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

P = "loader"
k.reset()
paint = k.material("paint", (0.95, 0.95, 0.95), roughness=0.45)
dark = k.material("frame", (0.08, 0.085, 0.09), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.62, 0.64, 0.66), metallic=0.85, roughness=0.3)
rubber = k.material("rubber", (0.05, 0.05, 0.05), roughness=0.92)
glass = k.material("glass", (0.16, 0.24, 0.3), metallic=0.2, roughness=0.1)
lamp = k.material("lamp", (1.0, 0.93, 0.7), roughness=0.2)
amber = k.material("beacon", (1.0, 0.55, 0.05), roughness=0.3)
stone = k.material("stone", (0.5, 0.49, 0.46), roughness=0.9)
dust = k.material("dust", (0.74, 0.72, 0.68), roughness=1.0)
hazard = k.material("hazard", roughness=0.5,
                    image=(16, 16, lambda x, y: (0.95, 0.77, 0.0) if ((x + y) // 4) % 2 == 0
                           else (0.08, 0.08, 0.08)))

f = k.frames_from(P, [
    ("chassis", None), ("wheelFL", "chassis"), ("wheelFR", "chassis"), ("wheelRL", "chassis"),
    ("wheelRR", "chassis"), ("pile", None), ("arms", None), ("bucket", "arms"),
    ("liftcylL_barrel", "chassis"), ("liftcylR_barrel", "chassis"), ("liftcylL_rod", "arms"),
    ("liftcylR_rod", "arms"), ("tiltcyl_barrel", "arms"), ("tiltcyl_rod", "bucket")])
k.space = "root"
ch = f["chassis"]

# --- Rear frame: engine, counterweight, grille -----------------------------------------------
k.like(P, "rearframe", paint, ch, bevel=0.1, segments=3)
k.like(P, "engine", paint, ch, bevel=0.16, segments=3)
k.like(P, "grilleback", dark, ch, bevel=0.02)
for i in range(6):
    k.put(k.box("grille_bar_%d" % i, (1.55, 0.05, 0.04), steel, ch, bevel=0),
          k.pose_of(P, "grilleback", (0, -0.3 + i * 0.12, 0.04)), ch)
k.put(k.box("counterweight", (2.05, 0.5, 0.35), paint, ch, bevel=0.12, segments=3),
      k.pose_of(P, "rearframe", (0, -0.12, -1.3)), ch)
k.put(k.box("counterweight_stripe", (1.7, 0.16, 0.02), hazard, ch, bevel=0),
      k.pose_of(P, "rearframe", (0, -0.1, -1.48)), ch)
k.like(P, "exhaust", steel, ch, kind="cyl", bevel=0, sides=12)
k.put(k.cylinder("exhaust_cap", 0.075, 0.05, dark, ch, sides=12),
      k.pose_of(P, "exhaust", (0, 0.37, 0)), ch)
for side, x in (("L", -0.7), ("R", 0.7)):
    k.put(k.cylinder("tail_lamp_" + side, 0.07, 0.05, amber, ch, axis="z", sides=12),
          k.pose_of(P, "grilleback", (x, 0.3, 0.03)), ch)

# --- Cab with glass ---------------------------------------------------------------------------
k.like(P, "cab", paint, ch, bevel=0.06, segments=2, grow=(-0.06, 0, -0.06))
k.like(P, "cabroof", dark, ch, bevel=0.04)
k.like(P, "windscreen", glass, ch, bevel=0, grow=(0, 0, 0.02))
k.like(P, "windowL", glass, ch, bevel=0, grow=(0.02, 0, 0))
k.like(P, "windowR", glass, ch, bevel=0, grow=(0.02, 0, 0))
k.put(k.box("rear_window", (1.2, 0.8, 0.04), glass, ch, bevel=0),
      k.pose_of(P, "cab", (0, 0.15, -0.71)), ch)
for name, x, z in (("pillar_FL", -0.74, 0.69), ("pillar_FR", 0.74, 0.69),
                   ("pillar_RL", -0.74, -0.69), ("pillar_RR", 0.74, -0.69)):
    k.put(k.box(name, (0.08, 1.6, 0.08), dark, ch, bevel=0.015), k.pose_of(P, "cab", (x, 0, z)), ch)
for side, x in (("L", -0.55), ("R", 0.55)):
    k.put(k.box("work_lamp_" + side, (0.16, 0.12, 0.1), lamp, ch, bevel=0.02),
          k.pose_of(P, "cabroof", (x, 0.1, 0.72)), ch)
k.put(k.cylinder("beacon", 0.09, 0.14, amber, ch, sides=14, radius2=0.06),
      k.pose_of(P, "cabroof", (0.45, 0.1, -0.4)), ch)
# Steps and a rail up to the cab door on the left.
for i in range(3):
    k.put(k.box("step_%d" % i, (0.35, 0.04, 0.22), dark, ch, bevel=0.01),
          k.pose_of(P, "cab", (-0.95, -1.0 - i * 0.3, -0.2)), ch)
k.put(k.cylinder("handrail", 0.025, 1.3, steel, ch, sides=8),
      k.pose_of(P, "cab", (-0.85, -0.3, 0.1)), ch)

# --- Articulated frame: front frame, hinge, lift tower ----------------------------------------
k.like(P, "frontframe", dark, ch, bevel=0.05)
k.like(P, "joint", steel, ch, kind="cyl", bevel=0.02, sides=18)
k.put(k.cylinder("hinge_pin", 0.08, 1.0, steel, ch, sides=12),
      k.pose_of(P, "joint", (0, 0, 0)), ch)
k.like(P, "tower", paint, ch, bevel=0.08, segments=2)
for side, x in (("L", -0.3), ("R", 0.3)):
    k.put(k.cylinder("steer_cylinder_" + side, 0.06, 0.9, steel, ch, axis="z", sides=10),
          k.pose_of(P, "joint", (x, -0.1, 0)), ch)
for name in ("fenderFL", "fenderFR", "fenderRL", "fenderRR"):
    k.like(P, name, paint, ch, bevel=0.03, grow=(0.1, 0.02, 0.3))

# --- Tyres: large, treaded, on their wheel frames (axle along the frame's y) -----------------
for name in ("wheelFL", "wheelFR", "wheelRL", "wheelRR"):
    size = k.size_of(P, name)
    k.space = "frame"
    k.tyre(name + "_tyre", size[0] * 0.5, size[1], rubber, paint, f[name], sides=28, lugs=18,
           lug_depth=0.07, hub=0.6)
    k.space = "root"

# --- Lift arms and their cylinders ------------------------------------------------------------
a = f["arms"]
k.like(P, "armL", paint, a, bevel=0.06, segments=2)
k.like(P, "armR", paint, a, bevel=0.06, segments=2)
k.like(P, "crossbeam", dark, a, bevel=0.03)
# The lift cylinders from the front frame to the arms, and the tilt cylinder from the cross
# beam to the bucket: each barrel and rod on its own frame, lined up between their pins by the
# game as the arms and the bucket turn.
for side in ("L", "R"):
    k.piston("liftcyl" + side, f["liftcyl%s_barrel" % side], f["liftcyl%s_rod" % side], 1.0, 0.95,
             0.1, paint, steel, dark)
k.piston("tiltcyl", f["tiltcyl_barrel"], f["tiltcyl_rod"], 0.8, 0.75, 0.11, paint, steel, dark)
k.put(k.box("tilt_bracket", (0.22, 0.3, 0.22), dark, a, bevel=0.02),
      k.place((0, 1.53, -2.3)), a)
for side, x in (("L", 0.75), ("R", -0.75)):
    k.put(k.cylinder("arm_pivot_" + side, 0.14, 0.3, steel, a, axis="x", sides=14),
          k.pose_of(P, "arm" + side, (0, 0, -1.6)), a)

# --- Bucket with teeth ------------------------------------------------------------------------
bk = f["bucket"]
for name in ("back", "floor", "sideL", "sideR"):
    k.like(P, name, paint, bk, bevel=0.02)
k.like(P, "lip", steel, bk, bevel=0.015)
for i in range(9):
    x = -1.1 + i * 0.275
    k.put(k.box("tooth_%d" % i, (0.12, 0.06, 0.18), steel, bk, bevel=0.015, subdivide=0),
          k.pose_of(P, "teeth", (x, 0, 0.02)), bk)
k.put(k.box("tilt_ear", (0.22, 0.34, 0.22), dark, bk, bevel=0.02), k.place((0, 1.42, -3.45)), bk)
for side, x in (("L", 0.6), ("R", -0.6)):
    k.put(k.box("bucket_ear_" + side, (0.08, 0.5, 0.3), dark, bk, bevel=0.02),
          k.pose_of(P, "back", (x, 0.35, 0.1)), bk)

# --- The pile it works -----------------------------------------------------------------------
pl = f["pile"]
# The sand itself is the soil's to show; the model brings the stones and the dust.
for name in ("stoneA", "stoneB"):
    k.like(P, name, stone, pl, bevel=0).modifiers.new("round", "SUBSURF").levels = 2
k.like(P, "dust", dust, pl, bevel=0).modifiers.new("round", "SUBSURF").levels = 2

k.export()
