# The dump truck: a cab with glass, a tipping body with its canopy over the cab and six treaded
# wheels; the load in its body is the soil's to show. Parts stand where the layout's primitives
# stood.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

P = "dumptruck"
k.reset()
paint = k.material("paint", (0.95, 0.95, 0.95), roughness=0.45)
dark = k.material("frame", (0.08, 0.085, 0.09), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.62, 0.64, 0.66), metallic=0.85, roughness=0.3)
rubber = k.material("rubber", (0.05, 0.05, 0.05), roughness=0.92)
glass = k.material("glass", (0.16, 0.24, 0.3), metallic=0.2, roughness=0.1)
lamp = k.material("lamp", (1.0, 0.93, 0.7), roughness=0.2)
amber = k.material("beacon", (1.0, 0.55, 0.05), roughness=0.3)

wheels = ["wheelFL", "wheelFR", "wheelML", "wheelMR", "wheelRL", "wheelRR"]
f = k.frames_from(P, [(w, None) for w in wheels])
k.space = "root"


def tyre(name, at):
    size = k.size_of(P, name)
    k.space = "frame"
    parts = k.tyre(name + "_tyre", size[0] * 0.5, size[1], rubber, steel, at, sides=24, lugs=16,
                   lug_depth=0.05, hub=0.6)
    k.space = "root"
    return parts


k.dress(P, f, {"truckmat": paint, "metal_dark": dark, "glass": glass,
               None: dark}, skip=("heap", "stoneA", "stoneB"), tyre=tyre)
# Details: mirrors, lamps, steps, the ribs of the body, the exhaust and a beacon.
for side, x in (("L", -1.3), ("R", 1.3)):
    k.put(k.box("mirror_" + side, (0.06, 0.35, 0.2), dark, None, bevel=0.02), k.pose_of(P, "cab", (x, 0.2, 0.7)))
    k.put(k.cylinder("mirror_arm_" + side, 0.015, 0.3, steel, None, axis="x", sides=6),
          k.pose_of(P, "cab", (x * 0.93, 0.2, 0.7)))
    k.put(k.box("head_lamp_" + side, (0.35, 0.15, 0.05), lamp, None, bevel=0.02),
          k.pose_of(P, "hood", (x * 0.6, 0.05, 0.31)))
    k.put(k.box("step_" + side, (0.3, 0.05, 0.4), dark, None, bevel=0.01), k.pose_of(P, "cab", (x * 0.92, -0.75, -0.1)))
    for i in range(4):
        k.put(k.box("rib_%s_%d" % (side, i), (0.06, 0.9, 0.1), paint, None, bevel=0.015),
              k.pose_of(P, "bed" + side, (x * 0.02, 0, -1.6 + i * 1.05)))
k.put(k.box("grille", (1.6, 0.4, 0.04), steel, None, bevel=0.01), k.pose_of(P, "hood", (0, 0, 0.31)))
k.put(k.cylinder("exhaust", 0.07, 1.4, steel, None, sides=12), k.pose_of(P, "cab", (1.05, 0.9, -0.75)))
k.put(k.cylinder("beacon", 0.09, 0.14, amber, None, sides=14, radius2=0.06), k.pose_of(P, "cab", (0, 0.95, 0)))
k.put(k.cylinder("tipper_ram", 0.1, 1.2, steel, None, sides=12), k.pose_of(P, "bedfloor", (0, -0.5, 1.6), (20, 0, 0)))

k.export()
