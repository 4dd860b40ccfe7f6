# Shared by the model scripts: run in headless Blender by scripts/models, each script builds one
# model from shaped parts and exports it as binary glTF.
#
# Every script works in the game's axes: x right, y up, z forward, the machine facing +z with
# its wheels standing on y = 0. Blender's own axes are x right, y forward, z up; the kit turns
# one into the other, and the glTF exporter turns Blender's into glTF's.
#
# Parts that game code moves hang under "frames": empties named after the prefab's objects and
# standing exactly where those objects stand at rest (read from the prefab file), so that the
# engine can put the frame where the object is and the parts follow. Each part gets a coarse
# copy for the shadow map, named PART_shadow.
import json
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector

ARGS = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
OUT = ARGS[0] if ARGS else None
ROOT = ARGS[1] if len(ARGS) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")

# Game (x, y, z) -> Blender (x, z, y). Its own inverse.
SWAP = Matrix(((1, 0, 0, 0), (0, 0, 1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))


def b(v):
    return Vector((v[0], v[2], v[1]))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


# --- Materials -----------------------------------------------------------------------------

_materials = {}


def material(name, color=(1, 1, 1), metallic=0.0, roughness=0.6, image=None):
    """A material by name, made once. `image` is (width, height, pixel function) for a base
    colour texture packed into the file; the function gives (r, g, b) at (x, y)."""
    if name in _materials:
        return _materials[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (color[0], color[1], color[2], 1)
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if image:
        w, h, fn = image
        img = bpy.data.images.new(name + "_tex", w, h)
        px = []
        for y in range(h):
            for x in range(w):
                r, g, bb = fn(x, y)
                px += [r, g, bb, 1.0]
        img.pixels = px
        img.pack()
        node = m.node_tree.nodes.new("ShaderNodeTexImage")
        node.image = img
        node.interpolation = "Closest"
        m.node_tree.links.new(node.outputs["Color"], bsdf.inputs["Base Color"])
    _materials[name] = m
    return m


def prop_paints():
    """The paints that props of several kinds share: the renderer draws a yard's props painted
    alike together, so the same steel or glass on a hut and a lamp is one material, not two."""
    return {
        "steel": material("prop_steel", (0.6, 0.62, 0.64), metallic=0.7, roughness=0.45),
        "dark": material("prop_dark", (0.14, 0.14, 0.15), metallic=0.3, roughness=0.6),
        "glass": material("prop_glass", (0.2, 0.28, 0.34), metallic=0.2, roughness=0.1),
        "concrete": material("prop_concrete", (0.6, 0.6, 0.58), roughness=0.9),
        "wood": material("prop_wood", (0.63, 0.44, 0.24), roughness=0.85),
        "wood_dark": material("prop_wood_dark", (0.45, 0.31, 0.17), roughness=0.9),
        "yellow": material("prop_yellow", (0.95, 0.75, 0.05), roughness=0.5),
    }


# --- Frames from the prefab ----------------------------------------------------------------


def _euler(e):
    # The game's Euler turn: z first, then x, then y, about the world axes.
    rx = Matrix.Rotation(math.radians(e[0]), 4, "X")
    ry = Matrix.Rotation(math.radians(e[1]), 4, "Y")
    rz = Matrix.Rotation(math.radians(e[2]), 4, "Z")
    return ry @ rx @ rz


def prefab_objects(name, layout=True):
    """Each named object of the prefab (the first of a name): its rest pose in the root's frame
    without scale, and its size (the scale of its own and its parents'), game axes. With
    `layout`, from the machine's layout in tools/models/layout/ where it has one: the prefab as
    it was built of primitives, which the model's parts take their places and sizes from."""
    path = os.path.join(ROOT, "content", "prefabs", name + ".json")
    kept = os.path.join(os.path.dirname(__file__), "layout", name + ".json")
    if layout and os.path.exists(kept):
        path = kept
    with open(path) as f:
        root = json.load(f)["root"]
    found = {}

    def walk(o, parent):
        t = Matrix.Translation(Vector(o.get("position", [0, 0, 0])))
        r = _euler(o.get("rotation", [0, 0, 0]))
        s = Matrix.Diagonal(Vector(list(o.get("scale", [1, 1, 1])) + [1]))
        m = parent @ t @ r @ s
        loc, rot, size = m.decompose()
        found.setdefault(o["name"], (Matrix.Translation(loc) @ rot.to_matrix().to_4x4(), size))
        for c in o.get("children", []):
            walk(c, m)

    walk(root, Matrix.Identity(4))
    return found


def prefab_poses(name):
    return {k: v[0] for k, v in prefab_objects(name, layout=False).items()}


_frames = {}
# Where parts' poses are given: "frame", in the frame they hang on, or "root", in the model's
# own frame (the prefab root's), whatever frame they hang on.
space = "frame"


def frame(name, pose=None, parent=None):
    """An empty that stands for the object `name`: at `pose` (game axes, prefab root frame)."""
    e = bpy.data.objects.new(name, None)
    e["game_pose"] = [list(r) for r in (pose if pose is not None else Matrix.Identity(4))]
    bpy.context.scene.collection.objects.link(e)
    world = SWAP @ (pose if pose is not None else Matrix.Identity(4)) @ SWAP
    if parent is not None:
        e.parent = parent
        e.matrix_parent_inverse = Matrix.Identity(4)
        e.matrix_basis = parent.matrix_world.inverted() @ world
    else:
        e.matrix_basis = world
    bpy.context.view_layer.update()
    _frames[name] = e
    return e


def frames_from(prefab, names, root="ROOT"):
    """Frames for the named objects of the prefab, nested as the names' order says: each
    (name, parent name) pair; parent None hangs it on the model's root."""
    poses = prefab_poses(prefab)
    made = {}
    for name, parent in names:
        made[name] = frame(name, poses[name], made.get(parent) if parent else None)
    return made


# --- Parts ---------------------------------------------------------------------------------

_parts = []


def _link(name, mesh, mat, at, local):
    o = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(o)
    if mat is not None:
        o.data.materials.append(mat)
    if at is not None:
        o.parent = at
        o.matrix_parent_inverse = Matrix.Identity(4)
        if space == "root":
            local = Matrix(at["game_pose"]).inverted() @ local
    o.matrix_basis = SWAP @ local @ SWAP
    _parts.append(o)
    return o


def _mesh_from(bm, name):
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    return me


def place(pos=(0, 0, 0), rot=(0, 0, 0)):
    """A pose in game axes: position and the game's Euler turn in degrees."""
    return Matrix.Translation(Vector(pos)) @ _euler(rot)


def box(name, size, mat, at=None, pos=(0, 0, 0), rot=(0, 0, 0), bevel=0.03, segments=2,
        subdivide=0):
    """A box of `size` (game axes) centred on `pos`, its edges rounded by `bevel` metres."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    # Game size (x, y, z) is Blender (x, z, y) in the part's own frame.
    bmesh.ops.scale(bm, vec=Vector((size[0], size[2], size[1])), verts=bm.verts)
    o = _link(name, _mesh_from(bm, name), mat, at, place(pos, rot))
    if bevel > 0:
        mod = o.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = segments
        mod.limit_method = "ANGLE"
    if subdivide:
        mod = o.modifiers.new("subdivide", "SUBSURF")
        mod.levels = subdivide
        mod.render_levels = subdivide
    return o


def cylinder(name, radius, length, mat, at=None, pos=(0, 0, 0), rot=(0, 0, 0), axis="y",
             sides=20, bevel=0.0, radius2=None):
    """A cylinder (a cone with `radius2`) along the game axis `axis`, centred on `pos`."""
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=sides, radius1=radius,
                          radius2=radius if radius2 is None else radius2, depth=length)
    # Blender's cone stands along its z, which is the game's y.
    turn = {"y": Matrix.Identity(4), "x": Matrix.Rotation(math.radians(90), 4, "Y"),
            "z": Matrix.Rotation(math.radians(90), 4, "X")}[axis]
    bmesh.ops.transform(bm, matrix=turn, verts=bm.verts)
    o = _link(name, _mesh_from(bm, name), mat, at, place(pos, rot))
    if bevel > 0:
        mod = o.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = 2
        mod.limit_method = "ANGLE"
    return o


def tyre(name, radius, width, mat, rim_mat, at=None, pos=(0, 0, 0), rot=(0, 0, 0), axis="y",
         sides=24, lugs=16, lug_depth=0.04, hub=0.55):
    """A tyre with tread lugs and a rim, its axle along the game axis `axis`."""
    parts = []
    t = cylinder(name, radius - lug_depth, width, mat, at, pos, rot, axis, sides, bevel=0.04)
    parts.append(t)
    # Lugs: blocks round the tread, alternating sides as a real tread does.
    bm = bmesh.new()
    for i in range(lugs):
        a = 2 * math.pi * i / lugs
        for side in (-1, 1):
            geom = bmesh.ops.create_cube(bm, size=1.0)
            vs = geom["verts"]
            bmesh.ops.scale(bm, vec=Vector((lug_depth * 2.0, 0.17 * 2 * math.pi * radius / lugs * 2,
                                            width * 0.45)), verts=vs)
            off = side * width * 0.25
            shift = 0.5 * math.pi / lugs if side > 0 else 0
            bmesh.ops.rotate(bm, verts=vs, cent=Vector((0, 0, 0)),
                             matrix=Matrix.Rotation(math.radians(side * 18), 3, "X"))
            bmesh.ops.translate(bm, verts=vs, vec=Vector((radius - lug_depth, 0, off)))
            bmesh.ops.rotate(bm, verts=vs, cent=Vector((0, 0, 0)),
                             matrix=Matrix.Rotation(a + shift, 3, "Z"))
    turn = {"y": Matrix.Identity(4), "x": Matrix.Rotation(math.radians(90), 4, "Y"),
            "z": Matrix.Rotation(math.radians(90), 4, "X")}[axis]
    bmesh.ops.transform(bm, matrix=turn, verts=bm.verts)
    parts.append(_link(name + "_tread", _mesh_from(bm, name + "_tread"), mat, at, place(pos, rot)))
    along = {"x": (1, 0, 0), "y": (0, 1, 0), "z": (0, 0, 1)}[axis]
    for side in (-1, 1):
        p = tuple(pos[k] + along[k] * side * width * 0.5 for k in range(3))
        parts.append(cylinder(name + ("_rimL" if side < 0 else "_rimR"), radius * hub, 0.04,
                              rim_mat, at, p, rot, axis, sides=16))
    return parts


def like(prefab, name, mat, at=None, kind="box", bevel=0.03, segments=2, sides=20, grow=(0, 0, 0),
         part=None):
    """A part where the prefab's primitive `name` stands, of its size: a bevelled box, or a
    cylinder along its own y. Given in the root's frame whatever `space` says."""
    global space
    pose, size = prefab_objects(prefab)[name]
    size = [size[i] + grow[i] for i in range(3)]
    keep, space = space, "root"
    try:
        if kind == "box":
            o = box(part or name, size, mat, at, bevel=bevel, segments=segments)
        else:
            o = cylinder(part or name, size[0] * 0.5, size[1], mat, at, sides=sides, bevel=bevel)
        # Re-placed at the pose, in the root's frame.
        local = pose
        if at is not None:
            local = Matrix(at["game_pose"]).inverted() @ pose
        o.matrix_basis = SWAP @ local @ SWAP
    finally:
        space = keep
    return o


def join(name, objs):
    """Joins parts of one material into one, keeping the first's frame."""
    ctx = {"active_object": objs[0], "selected_editable_objects": objs}
    for o in objs:
        _apply(o)
    with bpy.context.temp_override(**ctx):
        bpy.ops.object.join()
    objs[0].name = name
    for o in objs[1:]:
        if o in _parts:
            _parts.remove(o)
    return objs[0]


def merge_by_material():
    """Joins every part into one a material, named after the material: a prop that never moves
    is drawn a piece a material anyway, and a part of many triangles gets a coarser copy for the
    shadow map than a box of twelve could."""
    groups = {}
    for o in _parts:
        mat = o.data.materials[0].name if o.data.materials else ""
        groups.setdefault(mat, []).append(o)
    for mat, objs in groups.items():
        if len(objs) > 1:
            join(mat, objs)
        else:
            objs[0].name = mat


def _apply(o):
    """Bakes the modifiers into the mesh."""
    if not o.modifiers:
        return
    deps = bpy.context.evaluated_depsgraph_get()
    me = bpy.data.meshes.new_from_object(o.evaluated_get(deps))
    o.modifiers.clear()
    o.data = me


def _uv_box(o, scale=1.0):
    """Texture coordinates by projecting each face along its main axis, so that painted
    patterns lie flat on every panel."""
    me = o.data
    if not me.uv_layers:
        me.uv_layers.new(name="UV")
    uv = me.uv_layers.active.data
    for poly in me.polygons:
        n = poly.normal
        ax = max(range(3), key=lambda k: abs(n[k]))
        u, v = [(1, 2), (0, 2), (0, 1)][ax]
        for li in poly.loop_indices:
            co = me.vertices[me.loops[li].vertex_index].co
            uv[li].uv = (co[u] * scale, co[v] * scale)


def _smooth(o, angle=35):
    me = o.data
    for p in me.polygons:
        p.use_smooth = True
    me.use_auto_smooth = True
    me.auto_smooth_angle = math.radians(angle)


def _shadow_copy(o, ratio):
    me = o.data.copy()
    c = bpy.data.objects.new(o.name + "_shadow", me)
    bpy.context.scene.collection.objects.link(c)
    c.parent = o
    c.matrix_parent_inverse = Matrix.Identity(4)
    c.matrix_basis = Matrix.Identity(4)
    tris = sum(len(p.vertices) - 2 for p in me.polygons)
    if tris > 24:
        mod = c.modifiers.new("coarse", "DECIMATE")
        mod.ratio = ratio
        _apply(c)
    for m in list(c.data.materials):
        pass
    return c


def triangles(o):
    return sum(len(p.vertices) - 2 for p in o.data.polygons)


def export(shadow_ratio=0.2, uv_scale=0.5):
    """Bakes every part, gives it texture coordinates, smooth shading and a coarse copy, and
    writes the model."""
    total = 0
    for o in list(_parts):
        _apply(o)
        _uv_box(o, uv_scale)
        _smooth(o)
        total += triangles(o)
    for o in list(_parts):
        _shadow_copy(o, shadow_ratio)
    print("model: %d triangles" % total)
    if OUT:
        bpy.ops.export_scene.gltf(filepath=OUT, export_format="GLB", use_selection=False,
                                  export_apply=True, export_yup=True, export_texcoords=True,
                                  export_normals=True, export_materials="EXPORT",
                                  export_colors=False, export_cameras=False,
                                  export_lights=False, export_animations=False,
                                  export_skins=False, export_morph=False,
                                  export_extras=False)
    return total


def put(o, pose, at=None):
    """Moves a part to `pose` in the root's frame (game axes), keeping the frame it hangs on."""
    local = pose if at is None else Matrix(at["game_pose"]).inverted() @ pose
    o.matrix_basis = SWAP @ local @ SWAP
    return o


def pose_of(prefab, name, offset=(0, 0, 0), rot=(0, 0, 0)):
    """The prefab object's pose in the root's frame, moved by `offset` and turned by `rot` in
    its own frame."""
    return prefab_objects(prefab)[name][0] @ place(offset, rot)


def size_of(prefab, name):
    return prefab_objects(prefab)[name][1]


def layout_primitives(prefab):
    """The layout's primitives: (name, mesh, material, names of the objects above it)."""
    with open(os.path.join(os.path.dirname(__file__), "layout", prefab + ".json")) as f:
        root = json.load(f)["root"]
    out = []

    def walk(o, above):
        for c in o.get("components", []):
            if c.get("type") == "MeshRenderer":
                out.append((o["name"], c.get("mesh", "box"), c.get("material"), above))
        for ch in o.get("children", []):
            walk(ch, above + [o["name"]])

    walk(root, [])
    return out


def dress(prefab, frames, materials, skip=(), bevel=0.04, tyre=None):
    """Every primitive of the layout made a shaped part of the material `materials` names for
    its own, on the nearest frame above it (or the root): boxes bevelled, cylinders smooth,
    spheres rounded; wheels (names starting "wheel") made tyres by `tyre(name, frame)`."""
    made = {}
    for name, mesh, mat, above in layout_primitives(prefab):
        if name in skip:
            continue
        at = None
        for a in reversed(above + [name]):
            if a in frames:
                at = frames[a]
                break
        if name.startswith("wheel") and tyre:
            made[name] = tyre(name, at if name in frames else None)
            continue
        m = materials.get(mat, materials.get(None))
        part = name + "_part" if name in frames else name
        if mesh == "cylinder":
            o = like(prefab, name, m, at, kind="cyl", bevel=min(bevel, 0.02), sides=18, part=part)
        elif mesh == "sphere":
            o = like(prefab, name, m, at, bevel=0, part=part)
            o.modifiers.new("round", "SUBSURF").levels = 2
        else:
            o = like(prefab, name, m, at, bevel=bevel, part=part)
        made[name] = o
    return made


def piston(name, barrel_frame, rod_frame, barrel_len, rod_len, radius, barrel_mat, rod_mat,
           eye_mat):
    """A hydraulic cylinder on two frames that stand on its pins, both with their z axis along
    the line from the barrel's pin to the rod's: the barrel reaches forward from its pin, the rod
    back from its own, so that the game can slide one out of the other as the pins part."""
    global space
    keep, space = space, "frame"
    try:
        cylinder(name + "_tube", radius, barrel_len - radius, barrel_mat, barrel_frame,
                 pos=(0, 0, (barrel_len + radius) * 0.5), axis="z", sides=14, bevel=0.01)
        cylinder(name + "_gland", radius * 0.8, 0.08, eye_mat, barrel_frame,
                 pos=(0, 0, barrel_len + 0.02), axis="z", sides=12)
        cylinder(name + "_base", radius * 0.95, radius * 2.4, eye_mat, barrel_frame, axis="x",
                 sides=12)
        cylinder(name + "_piston", radius * 0.5, rod_len, rod_mat, rod_frame,
                 pos=(0, 0, -rod_len * 0.5), axis="z", sides=12)
        cylinder(name + "_rodeye", radius * 0.85, radius * 2.2, eye_mat, rod_frame, axis="x",
                 sides=12)
    finally:
        space = keep
