# The hills on the horizon: a ring of low rolling ground round the site, from a hundred metres
# out to two hundred and fifty, rising and falling with the angle. Far, fogged and cast on
# nothing, so a coarse grid.
import math
import os
import sys

import bmesh
from mathutils import Vector

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
grass = k.material("hills", (0.34, 0.45, 0.26), roughness=1.0)

SEG, RINGS = 48, 5
INNER, OUTER = 100.0, 250.0


def height(a, t):
    # A few waves round the ring, fixed, so that the file comes out the same every time.
    w = (math.sin(3 * a) * 0.5 + math.sin(7 * a + 1.3) * 0.3 + math.sin(13 * a + 0.4) * 0.2)
    crest = math.sin(math.pi * min(1.0, t * 1.4))
    return max(0.0, (18 + 14 * w) * crest) - 1.0


bm = bmesh.new()
grid = []
for r in range(RINGS + 1):
    t = r / RINGS
    radius = INNER + (OUTER - INNER) * t
    row = []
    for s in range(SEG):
        a = 2 * math.pi * s / SEG
        # Blender's axes: x, y across, z up.
        row.append(bm.verts.new(Vector((radius * math.sin(a), radius * math.cos(a), height(a, t)))))
    grid.append(row)
for r in range(RINGS):
    for s in range(SEG):
        n = (s + 1) % SEG
        bm.faces.new((grid[r][s], grid[r][n], grid[r + 1][n], grid[r + 1][s]))
bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
k._link("hills", k._mesh_from(bm, "hills"), grass, None, k.place())
k.merge_by_material()
k.export()
