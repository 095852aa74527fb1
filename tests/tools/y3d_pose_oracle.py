#!/usr/bin/env python3
"""Recomputes posed bones and skinned vertices of a mesh block with numpy.

    y3d_pose_oracle.py BLOCK RESULTS

BLOCK is a mesh block in the newest layout, read with y3d_mesh.py's reader; RESULTS holds
what the library computed, case by case:

    case TIME0 TIME1          group 0 (and group 1 unless TIME1 < 0) loop animation 0
    W NAME m00 ... m22 tx ty tz   a bone's model transform
    V INDEX x y z              a skinned vertex

Everything is recomputed from the written rules of the library: key choice with end modes,
compressed quaternions, slerp, quaternion matrices, the row-vector transform chain
W = Local · BindOffset · W(parent), and weighted skinning.
"""
import struct
import sys

import numpy as np

import y3d_mesh
from y3d_maths_oracle import slerp_weights as slerp

TOLERANCE = 1e-4


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


STEP_XY, STEP_Z, STEP_W = f32(1 / 1023), f32(1 / 511), f32(1 / 32767)


def decompress(word, w):
    return np.array([(word & 0x7FF) * STEP_XY - 1, ((word >> 11) & 0x7FF) * STEP_XY - 1,
                     ((word >> 22) & 0x3FF) * STEP_Z - 1, w * STEP_W - 1])


def choose(times, constant, end_mode, t):
    n = len(times)
    if n == 1 or constant or t < times[0]:
        return 0, 0, 0.0
    if t >= times[-1]:
        k = n - 1 if end_mode == 2 else 0
        return k, k, 0.0
    i = next(i for i in range(1, n) if times[i] > t)
    j = 0 if end_mode == 1 and i == n - 1 else i
    return i - 1, j, (t - times[i - 1]) / (times[i] - times[i - 1])


def quat_matrix(q):
    x, y, z, w = q
    e = 2 / float(np.dot(q, q))
    return np.array([[1 - e * (y * y + z * z), e * (x * y - w * z), e * (x * z + w * y)],
                     [e * (x * y + w * z), 1 - e * (x * x + z * z), e * (y * z - w * x)],
                     [e * (x * z - w * y), e * (y * z + w * x), 1 - e * (x * x + y * y)]])


def affine(matrix, translation):
    m = np.eye(4)
    m[:3, :3] = matrix
    m[3, :3] = translation
    return m


def stored_affine(transform):
    values, _flags = transform
    return affine(np.array(values[:9]).reshape(3, 3), values[9:12])


def sample(track, end_mode, t):
    q, p = np.array([0.0, 0.0, 0.0, 1.0]), np.zeros(3)
    pos_constant, rot_constant = track["flags"]
    if track["rot"]:
        i, j, f = choose([k[0] for k in track["rot"]], rot_constant, end_mode, t)
        a = decompress(*track["rot"][i][1:])
        q = a
        if i != j:
            b = decompress(*track["rot"][j][1:])
            if np.dot(b, a) < 0:
                b = -b
            q = slerp(a, b, f)
    if track["pos"]:
        i, j, f = choose([k[0] for k in track["pos"]], pos_constant, end_mode, t)
        p = (1 - f) * np.array(track["pos"][i][1:]) + f * np.array(track["pos"][j][1:])
    return q, p


def pose(bone, groups, mesh, parent, out):
    """groups: {group index: time} of the groups looping animation 0."""
    driving = max((g for g in groups if g in bone["groups"]), default=None)
    local = np.eye(4)
    if driving is not None and bone["tracks"]:
        q, p = sample(bone["tracks"][0], mesh["anim_infos"][0][2], groups[driving])
        local = affine(quat_matrix(q), p)
    world = local @ stored_affine(bone["bind"]) @ parent
    out[bone["name"]] = world
    for child in bone["children"]:
        pose(child, groups, mesh, world, out)


def skin(bone, worlds, posed):
    w = worlds[bone["name"]]
    for position, weight, index in zip(bone["positions"], bone["weights"], bone["indices"]):
        posed[index] += weight * (np.append(position, 1.0) @ w)[:3]
    for child in bone["children"]:
        skin(child, worlds, posed)


def main(block_path, results_path):
    with open(block_path, "rb") as f:
        mesh = y3d_mesh.read_mesh(f.read())
    failures = checked = 0
    worlds = posed = None
    with open(results_path) as results:
        for line in results:
            kind, *fields = line.split()
            if kind == "case":
                times = [float(x) for x in fields]
                groups = {g: t for g, t in enumerate(times) if t >= 0}
                worlds = {}
                pose(mesh["root"], groups, mesh, np.eye(4), worlds)
                posed = np.zeros((mesh["vertex_count"], 3))
                skin(mesh["root"], worlds, posed)
                continue
            if kind == "W":
                name, values = fields[0], np.array([float(x) for x in fields[1:]])
                expected = np.concatenate([worlds[name][:3, :3].ravel(), worlds[name][3, :3]])
            else:
                values = np.array([float(x) for x in fields[1:]])
                expected = posed[int(fields[0])]
            checked += 1
            if not np.allclose(values, expected, atol=TOLERANCE):
                failures += 1
                print("%s %s: expected %s, got %s" % (kind, fields[0], expected, values))
    print("%d values checked, %d failed" % (checked, failures))
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
