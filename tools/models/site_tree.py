# A broadleaf tree for the yards' edges: a trunk and three rounded clumps of leaves.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
bark = k.material("bark", (0.33, 0.24, 0.16), roughness=0.95)
leaves = k.material("leaves", (0.24, 0.42, 0.17), roughness=0.9)
leaves2 = k.material("leaves_light", (0.33, 0.5, 0.2), roughness=0.9)

k.cylinder("trunk", 0.22, 4.0, bark, pos=(0, 2.0, 0), sides=7, radius2=0.14)
for i, (pos, size, mat) in enumerate((((0, 5.2, 0), (3.6, 3.0, 3.6), leaves),
                                      ((0.9, 4.4, 0.5), (2.4, 2.0, 2.4), leaves2),
                                      ((-0.7, 4.6, -0.6), (2.4, 2.2, 2.2), leaves))):
    o = k.box("crown_%d" % i, size, mat, pos=pos, bevel=0)
    o.modifiers.new("round", "SUBSURF").levels = 1
k.merge_by_material()
k.export()
