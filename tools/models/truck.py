# The forklift yard's haulage tractor: a cab with glass, grille and lamps, fuel tanks, the
# fifth wheel and six wheels. Parts stand where the layout's primitives stood.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

P = "truck"
k.reset()
red = k.material("paint", (0.69, 0.16, 0.13), roughness=0.4)
dark = k.material("frame", (0.08, 0.085, 0.09), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.7, 0.72, 0.74), metallic=0.9, roughness=0.25)
rubber = k.material("rubber", (0.05, 0.05, 0.05), roughness=0.92)
glass = k.material("glass", (0.16, 0.24, 0.3), metallic=0.2, roughness=0.1)
lamp = k.material("lamp", (1.0, 0.95, 0.8), roughness=0.2)
amber = k.material("beacon", (1.0, 0.55, 0.05), roughness=0.3)
k.space = "root"


def tyre(name, at):
    size = k.size_of(P, name)
    pose = k.pose_of(P, name)
    parts = k.tyre(name + "_tyre", size[0] * 0.5, size[1], rubber, steel, None, sides=24,
                   lugs=14, lug_depth=0.04, hub=0.6)
    for o in parts:
        # Built in the wheel's own frame, then put where the wheel stands.
        o.matrix_basis = k.SWAP @ pose @ k.SWAP @ o.matrix_basis
    return parts


k.dress(P, {}, {"haulage_red": red, "metal_dark": dark, "metal_light": steel, "glass": glass,
                "white": lamp, None: dark}, tyre=tyre)
for side, x in (("L", -1.3), ("R", 1.3)):
    k.put(k.box("mirror_" + side, (0.06, 0.4, 0.22), dark, None, bevel=0.02), k.pose_of(P, "cab", (x, 0.45, 0.9)))
    k.put(k.box("fender_" + side, (0.5, 0.08, 1.3), dark, None, bevel=0.03), k.pose_of(P, "wheelM" + side, (0, 0, -0.55), (0, 0, -90)))
    k.put(k.box("cab_step_" + side, (0.3, 0.05, 0.5), steel, None, bevel=0.01), k.pose_of(P, "cab", (x * 0.92, -0.85, 0)))
for i in range(5):
    k.put(k.box("grille_bar_%d" % i, (1.7, 0.05, 0.03), steel, None, bevel=0), k.pose_of(P, "grille", (0, -0.25 + i * 0.125, 0.02)))
k.put(k.box("sun_visor", (2.3, 0.06, 0.4), red, None, bevel=0.02), k.pose_of(P, "cabroof", (0, -0.15, 1.0), (-12, 0, 0)))
for i, x in enumerate((-0.5, 0, 0.5)):
    k.put(k.box("roof_lamp_%d" % i, (0.14, 0.1, 0.08), amber, None, bevel=0.02), k.pose_of(P, "cabroof", (x, 0.12, 0.8)))

k.export()
