# A warehouse for the skyline past the fence: a steel shed with a low pitched roof, bands of
# windows and a roller door. Seen only from afar, so a few boxes.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
wall = k.material("cladding", (0.72, 0.74, 0.76), metallic=0.3, roughness=0.55)
roof = k.material("roof", (0.35, 0.38, 0.42), metallic=0.3, roughness=0.6)
paint = k.prop_paints()
glass, door, base = paint["glass"], paint["steel"], paint["concrete"]

W, H, D = 24.0, 8.0, 14.0
k.box("walls", (W, H, D), wall, pos=(0, H / 2, 0), bevel=0)
k.box("plinth", (W + 0.1, 1.0, D + 0.1), base, pos=(0, 0.5, 0), bevel=0)
for side, rot in (("L", 8), ("R", -8)):
    k.box("roof_" + side, (W + 0.6, 0.25, D / 2 + 0.5), roof,
          pos=(0, H + 0.45, (D / 4) * (-1 if side == "L" else 1)), rot=(rot, 0, 0), bevel=0)
k.box("gable_band", (W + 0.05, 0.6, D + 0.05), roof, pos=(0, H - 0.3, 0), bevel=0)
for side, z in (("front", -D / 2 - 0.03), ("back", D / 2 + 0.03)):
    k.box("windows_" + side, (W - 4, 1.0, 0.05), glass, pos=(0, H - 2.0, z), bevel=0)
k.box("door", (5.0, 5.0, 0.08), door, pos=(-5, 2.5, -D / 2 - 0.05), bevel=0)
k.merge_by_material()
k.export()
