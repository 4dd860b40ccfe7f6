# A site office: a steel cabin on skids with a door, windows, a roof lip and steps. Many stand
# in the yards, so it is kept to plain boxes with small bevels.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
wall = k.material("cabin", (0.86, 0.87, 0.84), roughness=0.6)
trim = k.material("trim", (0.16, 0.36, 0.62), roughness=0.5)
paint = k.prop_paints()
dark, glass, door = paint["dark"], paint["glass"], paint["steel"]

L, H, D = 6.0, 2.6, 2.4
k.box("body", (D, H, L), wall, pos=(0, 0.15 + H / 2, 0), bevel=0.04, segments=1)
k.box("roof", (D + 0.12, 0.14, L + 0.12), trim, pos=(0, 0.15 + H + 0.05, 0), bevel=0.02, segments=1)
k.box("plinth", (D + 0.04, 0.16, L + 0.04), trim, pos=(0, 0.23, 0), bevel=0, segments=1)
for side, x in (("L", -1), ("R", 1)):
    k.box("skid_" + side, (0.2, 0.15, L + 0.3), dark, pos=(x * (D / 2 - 0.25), 0.075, 0), bevel=0)
# The door and steps on the long side that faces +x, windows either side of it.
k.box("door", (0.04, 2.0, 0.9), door, pos=(D / 2 + 0.02, 1.2, 1.2), bevel=0)
k.box("step", (0.6, 0.25, 1.1), dark, pos=(D / 2 + 0.3, 0.12, 1.2), bevel=0)
for i, z in enumerate((-1.9, -0.3)):
    k.box("window_%d" % i, (0.04, 0.9, 1.2), glass, pos=(D / 2 + 0.02, 1.7, z), bevel=0)
k.box("window_end", (0.9, 0.8, 0.04), glass, pos=(0, 1.7, L / 2 + 0.02), bevel=0)
k.box("sign", (0.03, 0.35, 1.0), trim, pos=(D / 2 + 0.02, 2.45, 1.2), bevel=0)
k.merge_by_material()
k.export()
