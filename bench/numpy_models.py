#!/usr/bin/env python3
"""numpy models of the engine's array kernels, the peers of the benchmarks that time them.

    numpy_models.py KIND COUNT

runs COUNT rounds of one kernel and prints the CPU seconds of the loop alone (time.process_time),
so that python's start and numpy's import are not counted. Each model does the kernel's work
as numpy is written for it, whole arrays at a time, on data of the benchmark's sizes:

  fire   a 256 x 256 fire frame: 1,024 sparks written, then each texel the heat table at the
         sum of its left, own and right texels and the one below (wrapping)
  wave   a water frame: 64 drops into the half-size field, the field's step through its table
         and the four texels of each cell from the field's slopes through the slope table
  wet    the water frame, then each texel read from the source picture shifted by its slope
  ice    a glass frame: each texel read from the moving source shifted by the glass texel
  skin   linear-blend skinning of 3,000 vertices on two of 100 bones into 32-byte records
  ccd3   cyclic coordinate descent of a 3-joint chain, 2 iterations, single-axis joints
  ccd5   the same for a 5-joint chain, 10 iterations
"""
import sys
import time

import numpy as np

SIZE = 256
HALF = SIZE // 2


def fire_rounds(count):
    rng = np.random.default_rng(1)
    texels = rng.integers(0, 256, (SIZE, SIZE), dtype=np.uint8)
    loss = 35 / 16.0
    table = np.clip(np.arange(1024) / 4.0 + 1.0 - loss, 0, 255).astype(np.uint8)
    spark = np.arange(1024)
    xs, ys = (spark * 37) % SIZE, (spark * 11) % SIZE
    heats = rng.integers(128, 256, (16, 1024), dtype=np.uint8)
    start = time.process_time()
    for frame in range(count):
        texels[ys, xs] = heats[frame % 16]
        wide = texels.astype(np.uint16)
        texels = table[wide + np.roll(wide, 1, 1) + np.roll(wide, -1, 1) + np.roll(wide, -1, 0)]
    return time.process_time() - start


class Water:
    """The two half-size fields of a water texture and its texels."""

    def __init__(self):
        rng = np.random.default_rng(2)
        self.fields = [rng.integers(0, 256, (HALF, HALF)).astype(np.int16) for _ in range(2)]
        self.step = np.clip(np.arange(1024) - 512, 0, 255).astype(np.int16)
        self.slope = rng.integers(0, 256, 1024, dtype=np.uint8)
        drop = np.arange(64)
        self.drops = ((drop * 23) % SIZE // 2, (drop * 37) % SIZE // 2)
        self.phase = 0

    def frame(self):
        self.phase += 1
        odd = self.phase & 1
        source, target = (self.fields[0], self.fields[1]) if odd else (self.fields[1], self.fields[0])
        source[self.drops] = 255
        back = 0 if odd else 1

        def at(row, column):
            return np.roll(source, (back - row, back - column), axis=(0, 1))

        total = at(0, 0) + at(0, 1) + at(1, 0) + at(1, 1)
        target[:] = self.step[(total - 2 * target + 512) & 1023]
        upper, lower = at(0, 1) - at(0, -1), at(1, 1) - at(1, -1)
        upper_back, lower_back = at(0, 0) - at(0, -2), at(1, 0) - at(1, -2)
        p, q = upper + lower, upper_back + lower_back
        cells = np.empty((HALF, 2, HALF, 2), dtype=np.uint8)
        cells[:, 0, :, 0] = self.slope[((p >> 1) + (q >> 1) + 512) & 1023]
        cells[:, 0, :, 1] = self.slope[((p & ~1) + 512) & 1023]
        cells[:, 1, :, 0] = self.slope[(lower_back + lower + 512) & 1023]
        cells[:, 1, :, 1] = self.slope[(2 * lower + 512) & 1023]
        texels = cells.reshape(SIZE, SIZE)
        return np.roll(texels, (-1, -1), axis=(0, 1)) if back else texels


def wave_rounds(count):
    water = Water()
    start = time.process_time()
    for _ in range(count):
        water.frame()
    return time.process_time() - start


def wet_rounds(count):
    water = Water()
    source = (np.arange(SIZE * SIZE) * 5 + np.arange(SIZE * SIZE) // SIZE).astype(np.uint8).reshape(SIZE, SIZE)
    columns = np.arange(SIZE, dtype=np.intp)
    start = time.process_time()
    for _ in range(count):
        shifts = water.frame()
        np.take_along_axis(source, (columns + shifts) & (SIZE - 1), axis=1)
    return time.process_time() - start


def ice_rounds(count):
    index = np.arange(SIZE * SIZE)
    glass = (index * 3 + index // SIZE).astype(np.uint8).reshape(SIZE, SIZE).astype(np.intp)
    source = (index + index // SIZE).astype(np.uint8).reshape(SIZE, SIZE)
    columns = np.arange(SIZE, dtype=np.intp)
    rows = np.arange(SIZE, dtype=np.intp)
    start = time.process_time()
    for frame in range(count):
        moved = source[(rows + frame) & (SIZE - 1)]
        np.take_along_axis(moved, (columns + glass + 2 * frame) & (SIZE - 1), axis=1)
    return time.process_time() - start


def skin_rounds(count):
    rng = np.random.default_rng(3)
    vertices, bones = 3000, 100
    points = rng.standard_normal((vertices, 3)).astype(np.float32)
    which = rng.integers(0, bones, (vertices, 2))
    weight = rng.random(vertices, dtype=np.float32)
    weights = np.stack([weight, 1.0 - weight], axis=1)
    matrices = rng.standard_normal((bones, 3, 4)).astype(np.float32)
    records = np.zeros((vertices, 8), dtype=np.float32)
    start = time.process_time()
    for _ in range(count):
        blended = np.einsum("vk,vkij->vij", weights, matrices[which])
        records[:, :3] = np.einsum("vij,vj->vi", blended[..., :3], points) + blended[..., 3]
    return time.process_time() - start


def rotation(axis, angle):
    """The 3 x 3 rotation about a unit axis (0, 1, 2) by angle."""
    c, s = np.cos(angle), np.sin(angle)
    matrix = np.eye(3)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    matrix[i, i], matrix[i, j], matrix[j, i], matrix[j, j] = c, -s, s, c
    return matrix


def ccd_rounds(count, joints, iterations):
    offsets = [np.array([0.0, 0.0, 0.5 if j == 0 else 2.0]) for j in range(joints)] + [np.array([0.0, 0.0, 2.0])]
    effector = np.array([0.5, 0.0, 0.5])
    goal = np.array([1.5, 1.0, 0.3 + 2.0 * joints])
    start = time.process_time()
    for _ in range(count):
        angles = np.zeros(joints)
        for _ in range(iterations):
            for j in reversed(range(joints)):
                # The chain's joints in the world, from the base.
                frames, places = [np.eye(3)], [offsets[0]]
                for k in range(joints):
                    frames.append(frames[-1] @ rotation(k % 3, angles[k]))
                    places.append(places[-1] + frames[-1] @ offsets[k + 1])
                tip = places[-1] + frames[-1] @ effector
                axis = frames[j + 1][:, j % 3]
                to_tip, to_goal = tip - places[j], goal - places[j]
                to_tip -= axis * (to_tip @ axis)
                to_goal -= axis * (to_goal @ axis)
                turn = np.arctan2(np.cross(to_tip, to_goal) @ axis, to_tip @ to_goal)
                angles[j] = np.clip(angles[j] + turn, -1.0, 1.0)
    return time.process_time() - start


def main():
    kind, count = sys.argv[1], int(sys.argv[2])
    rounds = {
        "fire": fire_rounds,
        "wave": wave_rounds,
        "wet": wet_rounds,
        "ice": ice_rounds,
        "skin": skin_rounds,
        "ccd3": lambda n: ccd_rounds(n, 3, 2),
        "ccd5": lambda n: ccd_rounds(n, 5, 10),
    }
    print(f"{rounds[kind](count):.6f}")


if __name__ == "__main__":
    main()
