# One panel of a site fence, five metres: a mesh of thin bars between a top and a bottom rail,
# with its post at one end and a band of yellow across, standing on y = 0. Panels are set end
# to end round a yard, sixty of them or so, so each is kept to plain boxes.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
paint = k.prop_paints()
steel, band = paint["steel"], paint["yellow"]
post = k.material("fence_post", (0.3, 0.45, 0.3), metallic=0.4, roughness=0.5)

L, H = 5.0, 2.0
k.box("post", (0.09, H + 0.1, 0.09), post, pos=(-L / 2, (H + 0.1) / 2, 0), bevel=0)
k.box("foot", (0.18, 0.12, 0.6), post, pos=(-L / 2, 0.06, 0), bevel=0)
for name, y in (("rail_top", H - 0.03), ("rail_bottom", 0.08)):
    k.box(name, (L, 0.04, 0.04), steel, pos=(0, y, 0), bevel=0)
k.box("band", (L, 0.25, 0.02), band, pos=(0, 1.0, 0), bevel=0)
for i in range(8):
    x = -L / 2 + (i + 0.5) * L / 8
    k.box("bar_%d" % i, (0.014, H - 0.1, 0.014), steel, pos=(x, H / 2, 0), bevel=0)
k.merge_by_material()
k.export()
