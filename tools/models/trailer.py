# The forklift yard's flatbed trailer: its frame, landing legs, kingpin, lamps and wheels, and
# the two cargoes it brings. The deck and its sides stay the prefab's own dressed primitives,
# which the level repaints. Parts stand where the layout's primitives stood.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

P = "trailer"
k.reset()
dark = k.material("frame", (0.08, 0.085, 0.09), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.7, 0.72, 0.74), metallic=0.9, roughness=0.25)
rubber = k.material("rubber", (0.05, 0.05, 0.05), roughness=0.92)
red = k.material("lamp", (0.9, 0.2, 0.15), roughness=0.3)
wood = k.material("crate", (0.63, 0.44, 0.24), roughness=0.85)
stone = k.material("stone", (0.5, 0.49, 0.46), roughness=0.9)
hazard = k.material("hazard", roughness=0.5,
                    image=(16, 16, lambda x, y: (0.85, 0.15, 0.1) if ((x + y) // 4) % 2 == 0
                           else (0.95, 0.95, 0.95)))
f = k.frames_from(P, [("cargo1", None), ("cargo3", None)])
k.space = "root"


def tyre(name, at):
    size = k.size_of(P, name)
    pose = k.pose_of(P, name)
    parts = k.tyre(name + "_tyre", size[0] * 0.5, size[1], rubber, steel, None, sides=24,
                   lugs=14, lug_depth=0.04, hub=0.6)
    for o in parts:
        o.matrix_basis = k.SWAP @ pose @ k.SWAP @ o.matrix_basis
    return parts


k.dress(P, f, {"metal_dark": dark, "metal_light": steel, "marker_red": red, "wood": wood,
               "stone": stone, None: dark}, skip=("deck", "sideL", "sideR"), tyre=tyre)
for i in range(9):
    k.put(k.box("crossmember_%d" % i, (2.3, 0.12, 0.1), dark, None, bevel=0.01), k.pose_of(P, "frame", (0, 0.2, -3.6 + i * 0.9)))
k.put(k.box("rear_bumper", (2.4, 0.15, 0.12), hazard, None, bevel=0.01), k.pose_of(P, "frame", (0, -0.1, -3.95)))
for side, x in (("L", -1.05), ("R", 1.05)):
    k.put(k.box("mudguard_" + side, (0.5, 0.06, 2.2), dark, None, bevel=0.02), k.pose_of(P, "frame", (x, 0.3, -2.75)))
    k.put(k.box("leg_foot_" + side, (0.3, 0.05, 0.3), dark, None, bevel=0.01), k.pose_of(P, "leg" + side, (0, -0.45, 0)))
k.put(k.box("leg_brace", (1.4, 0.08, 0.08), dark, None, bevel=0.01), k.pose_of(P, "legL", (0.7, 0.1, 0)))

k.export()
