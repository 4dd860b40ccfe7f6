# A stack of empty pallets, four high: each one deck boards on three blocks and two base boards.
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import _kit as k  # noqa: E402

k.reset()
paint = k.prop_paints()
wood, dark = paint["wood"], paint["wood_dark"]

W, D, T = 1.2, 1.0, 0.144
for level in range(4):
    y = level * T
    turn = (0, 4 * (level % 2) - 2, 0)
    for i in range(3):
        z = -D / 2 + 0.07 + i * (D - 0.14) / 2
        k.box("board_%d_%d" % (level, i), (W, 0.022, 0.14), wood, pos=(0, y + T - 0.011, z), rot=turn, bevel=0)
    for i, x in enumerate((-W / 2 + 0.05, 0, W / 2 - 0.05)):
        k.box("block_%d_%d" % (level, i), (0.1, T - 0.044, D), dark, pos=(x, y + 0.022 + (T - 0.044) / 2, 0), rot=turn, bevel=0)
    for i, z in enumerate((-D / 2 + 0.05, D / 2 - 0.05)):
        k.box("base_%d_%d" % (level, i), (W, 0.022, 0.1), wood, pos=(0, y + 0.011, z), rot=turn, bevel=0)
k.merge_by_material()
k.export()
