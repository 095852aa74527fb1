#!/usr/bin/env python3
"""Checks the animation library's transform maths against scipy and numpy.

Reads one case a line ("kind inputs... results...") as the C++ test wrote it and recomputes
each result independently. The library's points are row vectors, so its axis rotations are
scipy's matrices transposed; its quaternion matrix is scipy's as it is.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

TOLERANCE = 2e-5


def rows(values):
    return np.array(values, dtype=np.float64).reshape(3, 3)


def about(axis, angle):
    return Rotation.from_rotvec(np.array(axis, dtype=np.float64) * angle).as_matrix().T


def check_rotation(kind, v):
    axis = {"rotx": (1, 0, 0), "roty": (0, 1, 0), "rotz": (0, 0, 1)}[kind]
    return about(axis, v[0]), rows(v[1:10])


def check_axis(v):
    return about(v[0:3], v[3]), rows(v[4:13])


def check_euler(v):
    yaw, pitch, roll = v[0:3]
    # Rolled about Z, then pitched about X, then yawed about Y, each about the fixed axes.
    expected = Rotation.from_euler("zxy", [roll, pitch, yaw]).as_matrix().T
    return expected, rows(v[3:12])


def check_tomatrix(v):
    return Rotation.from_quat(v[0:4]).as_matrix(), rows(v[4:13])


def slerp_weights(a, b, t):
    """The library's three cases, evaluated in double precision."""
    d = float(np.dot(a, b))
    if d + 1 > 1e-6 and 1 - d > 1e-6:
        theta = np.arccos(np.clip(d, -1, 1))
        return np.sin((1 - t) * theta) / np.sin(theta) * a + np.sin(t * theta) / np.sin(theta) * b
    if d + 1 > 1e-6:
        return (1 - t) * a + t * b
    p = np.array([-a[1], a[0], -a[3], a[2]])
    return np.sin((1 - t) * np.pi / 2) * a + np.sin(t * np.pi / 2) * p


def check_slerp(v):
    a, b, t, result = np.array(v[0:4]), np.array(v[4:8]), v[8], np.array(v[9:13])
    expected = slerp_weights(a, b, t)
    if np.dot(a, b) > 0:
        # scipy agrees where the short way is the direct way, as a rotation (up to sign).
        turn = Slerp([0, 1], Rotation.from_quat([a, b]))([t]).as_quat()[0]
        if np.dot(turn, result) < 0:
            turn = -turn
        if not np.allclose(turn, result, atol=TOLERANCE):
            return turn, result
    return expected, result


def axis_alignment(m, k):
    """The rotation that brings row k of m home to axis k, from scipy's rotation vector."""
    axis = np.eye(3)[k]
    v = np.cross(m[k], axis)
    length = np.linalg.norm(v)
    if length == 0:
        return np.eye(3)
    return about(v / length, np.arcsin(min(length, 1.0)))


def check_remove(v):
    yaw, pitch, roll = (bool(x) for x in v[0:3])
    m, result = rows(v[3:12]), rows(v[12:21])
    removed = yaw + pitch + roll
    if removed == 0:
        return m, result
    if removed == 3:
        return np.eye(3), result
    if removed == 1:
        k = 1 if yaw else (0 if pitch else 2)
    else:
        k = 0 if not pitch else (2 if not roll else 1)
    r = axis_alignment(m, k)
    if removed == 2:
        expected = m @ r
        # Only the rotation about the remaining axis is left.
        assert np.allclose(expected[k], np.eye(3)[k], atol=1e-6)
        return expected, result
    return m @ np.linalg.inv(r) @ np.linalg.inv(m), result


CHECKS = {
    "rotx": lambda v: check_rotation("rotx", v),
    "roty": lambda v: check_rotation("roty", v),
    "rotz": lambda v: check_rotation("rotz", v),
    "axis": check_axis,
    "euler": check_euler,
    "tomatrix": check_tomatrix,
    "slerp": check_slerp,
    "remove": check_remove,
}


def main(path):
    failures = 0
    count = 0
    with open(path) as cases:
        for number, line in enumerate(cases, 1):
            kind, *fields = line.split()
            expected, actual = CHECKS[kind]([float(x) for x in fields])
            count += 1
            if not np.allclose(expected, actual, atol=TOLERANCE):
                failures += 1
                print(f"line {number} ({kind}): expected\n{expected}\ngot\n{actual}")
    print(f"{count} cases checked, {failures} failed")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
