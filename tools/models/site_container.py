# A shipping container, twenty feet long, its sides ribbed as the real ones are and its doors
# at one end with their locking bars.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
paint = k.material("container", (0.62, 0.2, 0.12), roughness=0.55)
rib = k.material("container_rib", (0.52, 0.16, 0.1), roughness=0.6)
steel = k.prop_paints()["steel"]

L, H, W = 6.06, 2.59, 2.44
k.box("box", (W, H, L), paint, pos=(0, H / 2, 0), bevel=0.03, segments=1)
# Ribs on both long sides and the roof: a few raised strips rather than folded steel.
for i in range(9):
    z = -L / 2 + 0.45 + i * (L - 0.9) / 8
    k.box("rib_%d" % i, (W + 0.06, H - 0.3, 0.12), rib, pos=(0, H / 2, z), bevel=0)
for corner, (x, z) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
    k.box("post_%d" % corner, (0.16, H, 0.16), rib, pos=(x * (W / 2 - 0.06), H / 2, z * (L / 2 - 0.06)), bevel=0)
for i, x in enumerate((-0.75, -0.35, 0.35, 0.75)):
    k.cylinder("bar_%d" % i, 0.025, H - 0.3, steel, pos=(x, H / 2, L / 2 + 0.04), sides=6)
k.merge_by_material()
k.export()
