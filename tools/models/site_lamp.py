# A yard lamp: a tapered mast on a footing, an arm and a floodlight head.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
paint = k.prop_paints()
mast, head = paint["steel"], paint["dark"]
light = k.material("lamp_light", (1.0, 0.96, 0.82), roughness=0.2)
concrete = paint["concrete"]

k.box("footing", (0.6, 0.3, 0.6), concrete, pos=(0, 0.15, 0), bevel=0.03, segments=1)
k.cylinder("mast", 0.09, 7.0, mast, pos=(0, 3.8, 0), sides=8, radius2=0.06)
k.cylinder("arm", 0.04, 1.2, mast, pos=(0, 7.1, 0.55), axis="z", sides=6)
k.box("head", (0.5, 0.16, 0.7), head, pos=(0, 7.05, 1.15), rot=(-10, 0, 0), bevel=0.03, segments=1)
k.box("glow", (0.42, 0.02, 0.6), light, pos=(0, 6.96, 1.15), rot=(-10, 0, 0), bevel=0)
k.merge_by_material()
k.export()
