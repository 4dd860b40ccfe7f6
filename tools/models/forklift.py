# The forklift: a counterbalanced truck with an overhead guard, a seat, a counterweight and a
# two-stage mast with chains and tines. Frames follow content/prefabs/forklift.json.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
paint = k.material("paint", (0.9, 0.9, 0.9), roughness=0.45)
dark = k.material("frame", (0.07, 0.075, 0.08), metallic=0.3, roughness=0.55)
steel = k.material("steel", (0.55, 0.57, 0.6), metallic=0.8, roughness=0.35)
rubber = k.material("rubber", (0.05, 0.05, 0.05), roughness=0.9)
seat_mat = k.material("seat", (0.12, 0.12, 0.13), roughness=0.8)
glass = k.material("lamp", (1.0, 0.93, 0.7), roughness=0.2)
amber = k.material("beacon", (1.0, 0.55, 0.05), roughness=0.3)
wood = k.material("pallet", (0.63, 0.44, 0.24), roughness=0.85)
stone = k.material("stone", (0.5, 0.49, 0.46), roughness=0.9)
crate = k.material("crate", (0.7, 0.52, 0.3), roughness=0.8)
hazard = k.material("hazard", roughness=0.5,
                    image=(16, 16, lambda x, y: (0.95, 0.77, 0.0) if ((x + y) // 4) % 2 == 0
                           else (0.08, 0.08, 0.08)))

f = k.frames_from("forklift", [
    ("mast", None), ("fork", "mast"), ("load0", "fork"), ("load1", "fork"),
    ("wheelFL", None), ("wheelFR", None), ("wheelRL", None), ("wheelRR", None)])

# --- Body -------------------------------------------------------------------------------------
k.box("body", (1.16, 0.62, 1.75), paint, pos=(0, 0.74, -0.12), bevel=0.08, segments=3)
k.box("deck", (1.0, 0.06, 0.9), dark, pos=(0, 1.08, 0.25), bevel=0.015)
k.box("cowl", (0.9, 0.32, 0.28), paint, pos=(0, 1.22, 0.52), rot=(-12, 0, 0), bevel=0.06,
      segments=3)
k.box("hood", (1.02, 0.28, 0.72), paint, pos=(0, 1.18, -0.72), bevel=0.09, segments=3)
k.box("counterweight", (1.22, 0.9, 0.42), paint, pos=(0, 0.78, -1.12), bevel=0.14, segments=4)
k.box("counterweight_stripe", (1.0, 0.2, 0.02), hazard, pos=(0, 0.86, -1.34), bevel=0)
k.box("fender_L", (0.12, 0.1, 0.9), dark, pos=(-0.62, 0.78, 0.5), bevel=0.03)
k.box("fender_R", (0.12, 0.1, 0.9), dark, pos=(0.62, 0.78, 0.5), bevel=0.03)
k.box("step_L", (0.1, 0.05, 0.35), dark, pos=(-0.6, 0.45, 0.05), bevel=0.01)
k.box("step_R", (0.1, 0.05, 0.35), dark, pos=(0.6, 0.45, 0.05), bevel=0.01)
k.cylinder("exhaust", 0.04, 0.5, steel, pos=(0.42, 1.45, -0.95), sides=12)
for side, x in (("L", -0.4), ("R", 0.4)):
    k.cylinder("tail_lamp_" + side, 0.05, 0.04, amber, pos=(x, 1.0, -1.34), axis="z", sides=12)
    k.cylinder("head_lamp_" + side, 0.06, 0.06, glass, pos=(x * 1.35, 2.02, 0.55), axis="z",
               sides=12)

# --- Seat and controls ------------------------------------------------------------------------
k.box("seat", (0.5, 0.14, 0.46), seat_mat, pos=(0, 1.26, -0.3), bevel=0.05, segments=3)
k.box("seatback", (0.48, 0.5, 0.12), seat_mat, pos=(0, 1.55, -0.52), rot=(-10, 0, 0),
      bevel=0.05, segments=3)
k.box("seat_base", (0.42, 0.1, 0.4), dark, pos=(0, 1.15, -0.3), bevel=0.01)
k.cylinder("steering_column", 0.03, 0.45, dark, pos=(0, 1.42, 0.38), rot=(-30, 0, 0), sides=10)
k.cylinder("steering", 0.17, 0.035, dark, pos=(0, 1.62, 0.27), rot=(-30, 0, 0), sides=20,
           bevel=0.012)
for i, x in enumerate((-0.12, -0.04, 0.04)):
    k.cylinder("lever_%d" % i, 0.012, 0.28, dark, pos=(0.25 + x, 1.38, 0.45), rot=(15, 0, 0),
               sides=6)

# --- Overhead guard ---------------------------------------------------------------------------
for name, x, z in (("post_FL", -0.55, 0.5), ("post_FR", 0.55, 0.5), ("post_RL", -0.55, -0.78),
                   ("post_RR", 0.55, -0.78)):
    lean = -6 if z > 0 else 0
    k.box(name, (0.07, 1.05, 0.07), dark, pos=(x, 1.66, z), rot=(lean, 0, 0), bevel=0.012)
k.box("guard_frame_L", (0.07, 0.07, 1.42), dark, pos=(-0.55, 2.18, -0.12), bevel=0.012)
k.box("guard_frame_R", (0.07, 0.07, 1.42), dark, pos=(0.55, 2.18, -0.12), bevel=0.012)
k.box("guard_frame_F", (1.17, 0.07, 0.07), dark, pos=(0, 2.18, 0.56), bevel=0.012)
k.box("guard_frame_B", (1.17, 0.07, 0.07), dark, pos=(0, 2.18, -0.8), bevel=0.012)
for i in range(7):
    k.box("guard_slat_%d" % i, (1.05, 0.04, 0.13), dark, pos=(0, 2.2, -0.69 + i * 0.2), bevel=0.01)
k.cylinder("beacon", 0.07, 0.1, amber, pos=(0, 2.28, -0.62), sides=14, radius2=0.05)

# --- Mast: outer and inner stages, chains, lift cylinder --------------------------------------
m = f["mast"]
for side, x in (("L", -0.45), ("R", 0.45)):
    k.box("mast_outer_" + side, (0.1, 3.9, 0.14), dark, m, pos=(x, 1.95, -0.06), bevel=0.015)
    k.box("mast_inner_" + side, (0.07, 7.3, 0.1), steel, m, pos=(x * 0.82, 3.65, 0.02),
          bevel=0.01)
    k.cylinder("chain_wheel_" + side, 0.06, 0.05, steel, m, pos=(x * 0.55, 7.2, 0.02), axis="x",
               sides=12)
for i, y in enumerate((0.3, 2.0, 3.85)):
    k.box("mast_tie_%d" % i, (1.0, 0.09, 0.1), dark, m, pos=(0, y, -0.08), bevel=0.01)
k.box("mast_head", (0.84, 0.1, 0.12), steel, m, pos=(0, 7.25, 0.02), bevel=0.01)
k.cylinder("lift_cylinder", 0.06, 3.8, steel, m, pos=(0, 1.95, -0.1), sides=14)
k.cylinder("lift_rod", 0.035, 3.5, steel, m, pos=(0, 5.5, -0.1), sides=12)
k.cylinder("tilt_cylinder_L", 0.04, 0.7, dark, m, pos=(-0.5, 1.0, -0.45), rot=(75, 0, 0),
           sides=10)
k.cylinder("tilt_cylinder_R", 0.04, 0.7, dark, m, pos=(0.5, 1.0, -0.45), rot=(75, 0, 0),
           sides=10)
# The chains: links down both sides of the inner stage.
for side, x in (("L", -0.25), ("R", 0.25)):
    links = []
    for i in range(36):
        links.append(k.box("chain_%s_%d" % (side, i), (0.03, 0.16, 0.02), steel, m,
                           pos=(x, 0.45 + i * 0.19, 0.06), bevel=0))
    k.join("chain_" + side, links)

# --- Fork carriage and tines ------------------------------------------------------------------
fk = f["fork"]
k.box("carriage", (1.0, 0.5, 0.08), dark, fk, pos=(0, 0.25, 0.0), bevel=0.015)
k.box("carriage_bar_top", (1.04, 0.08, 0.1), dark, fk, pos=(0, 0.48, 0.0), bevel=0.01)
k.box("carriage_bar_low", (1.04, 0.08, 0.1), dark, fk, pos=(0, 0.08, 0.0), bevel=0.01)
for i in range(7):
    k.box("backrest_bar_%d" % i, (0.03, 0.55, 0.03), dark, fk, pos=(-0.45 + i * 0.15, 0.78, -0.02),
          bevel=0)
k.box("backrest_top", (1.0, 0.05, 0.04), dark, fk, pos=(0, 1.05, -0.02), bevel=0.005)
for side, x in (("L", -0.3), ("R", 0.3)):
    k.box("tine_" + side, (0.12, 0.05, 1.1), steel, fk, pos=(x, 0.0, 0.6), bevel=0.012)
    k.box("tine_heel_" + side, (0.12, 0.55, 0.05), steel, fk, pos=(x, 0.25, 0.05), bevel=0.012)
    k.box("tine_tip_" + side, (0.12, 0.025, 0.1), steel, fk, pos=(x, -0.01, 1.18), rot=(12, 0, 0),
          bevel=0.005)


# --- Loads ------------------------------------------------------------------------------------
def pallet(prefix, at):
    for i, x in enumerate((-0.45, 0, 0.45)):
        k.box("%s_runner_%d" % (prefix, i), (0.1, 0.08, 1.0), wood, at, pos=(x, -0.02, 0),
              bevel=0.006)
    for i in range(5):
        k.box("%s_plank_%d" % (prefix, i), (1.0, 0.03, 0.16), wood, at,
              pos=(0, 0.045, -0.42 + i * 0.21), bevel=0.005)


pallet("load0_pallet", f["load0"])
for name, p, r, s in (("load0_stone_A", (-0.22, 0.28, -0.15), 0.24, (1, 0.85, 1)),
                      ("load0_stone_B", (0.24, 0.26, 0.12), 0.23, (1, 0.8, 1.05)),
                      ("load0_stone_C", (0.0, 0.5, 0.0), 0.2, (1, 0.85, 1))):
    o = k.box(name, (2 * r * s[0], 2 * r * s[1], 2 * r * s[2]), stone, f["load0"], pos=p,
              rot=(11, 23, 7), bevel=0, subdivide=2)
pallet("load1_pallet", f["load1"])
k.box("load1_crate", (0.9, 0.68, 0.9), crate, f["load1"], pos=(0, 0.4, 0), bevel=0.02)
for i, z in enumerate((-0.25, 0.25)):
    k.box("load1_strap_%d" % i, (0.92, 0.7, 0.04), dark, f["load1"], pos=(0, 0.4, z), bevel=0)

# --- Wheels: each in its wheel object's frame, the axle along the frame's y -------------------
for name, r, w in (("wheelFL", 0.35, 0.28), ("wheelFR", 0.35, 0.28), ("wheelRL", 0.28, 0.24),
                   ("wheelRR", 0.28, 0.24)):
    k.tyre(name + "_tyre", r, w, rubber, steel, f[name], lugs=14)

k.export()
