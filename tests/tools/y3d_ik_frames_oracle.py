#!/usr/bin/env python3
"""Checks IK solves and rotator slerps of the animation library with numpy and scipy.

    y3d_ik_frames_oracle.py ik RESULTS
    y3d_ik_frames_oracle.py slerp RESULTS
    y3d_ik_frames_oracle.py world RESULTS

An ik RESULTS file holds solved chains, case by case:

    case NAME TOLERANCE REACHABLE    REACHABLE is 1 when the goal lies within the chain's reach
    goal x y z                       the model-space goal
    effector x y z                   the effector point in the end bone's frame
    end NAME                         the end bone
    node NAME PARENT L(12) O(12)     every node: parent name ("-" at the root), local transform
                                     and bind offset, each as nine matrix entries row by row and
                                     a translation
    joint NAME AXIS LIMITS(6)        a turned joint: axis 0 yaw, 1 pitch, 2 roll; minimum and
                                     maximum of yaw, pitch and roll

The tool runs its own forward kinematics over the nodes (row vectors, W = L·O·W(parent)),
checks that the effector of a reachable case ends within the tolerance of the goal, and that
each joint's rotation turns only about its axis, within its limits (pitch also within a right
angle). A slerp RESULTS file holds lines "alpha pitchA yawA rollA pitchB yawB rollB pitch yaw
roll" (rotators, 65536 units a turn); each result's frame must lie on scipy's Slerp between
the frames of A and B at alpha. A world RESULTS file holds lines "x y z pitch yaw roll scale
mx my mz wx wy wz": an actor at (x, y, z) turned by the rotator and drawn at the scale, a
point of its model in the library's axes, and the engine's world placement of it; the point
in engine axes is (-mz, -mx, my), scaled, turned by the actor's frame and moved to the actor.
"""
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

ANGLE_TOLERANCE = 1e-5
# Rotators pass through a sine table that ignores an angle's two lowest bits, and the result's
# angles are truncated to whole units.
SLERP_TOLERANCE = 2e-3
RIGHT_ANGLE = 1.5707964


def affine(values):
    """A 4x4 row-vector transform from nine matrix entries and a translation."""
    matrix = np.identity(4)
    matrix[:3, :3] = np.array(values[:9]).reshape(3, 3)
    matrix[3, :3] = values[9:12]
    return matrix


def euler_of(matrix):
    """Yaw about Y, pitch about X and roll about Z of a rotation that rolls, pitches, yaws."""
    m = matrix[:3, :3]
    pitch = math.asin(max(-1.0, min(1.0, -m[2, 1])))
    return math.atan2(m[2, 0], m[2, 2]), pitch, math.atan2(m[0, 1], m[1, 1])


def read_ik_cases(path):
    cases = []
    for line in open(path):
        word, *rest = line.split()
        if word == "case":
            cases.append({"name": rest[0], "tolerance": float(rest[1]), "reachable": rest[2] == "1",
                          "nodes": {}, "joints": []})
        elif word in ("goal", "effector"):
            cases[-1][word] = np.array([float(v) for v in rest])
        elif word == "end":
            cases[-1]["end"] = rest[0]
        elif word == "node":
            values = [float(v) for v in rest[2:]]
            cases[-1]["nodes"][rest[0]] = (rest[1], affine(values[:12]), affine(values[12:]))
        elif word == "joint":
            cases[-1]["joints"].append((rest[0], int(rest[1]), [float(v) for v in rest[2:8]]))
    return cases


def model_transform(nodes, name):
    transform = np.identity(4)
    while name != "-":
        parent, local, bind = nodes[name]
        transform = transform @ local @ bind
        name = parent
    return transform


def check_ik(case):
    failures = []
    end_model = model_transform(case["nodes"], case["end"])
    effector = (np.append(case["effector"], 1.0) @ end_model)[:3]
    miss = float(np.linalg.norm(effector - case["goal"]))
    if case["reachable"] and not miss < case["tolerance"]:
        failures.append(f"{case['name']}: effector {effector} is {miss} from the goal {case['goal']}")
    for name, axis, limits in case["joints"]:
        angles = euler_of(case["nodes"][name][1])
        low, high = limits[2 * axis], limits[2 * axis + 1]
        if axis == 1:
            low, high = max(low, -RIGHT_ANGLE), min(high, RIGHT_ANGLE)
        if not low - ANGLE_TOLERANCE <= angles[axis] <= high + ANGLE_TOLERANCE:
            failures.append(f"{case['name']}: {name} angle {angles[axis]} outside [{low}, {high}]")
        for held in range(3):
            if held != axis and abs(angles[held]) > ANGLE_TOLERANCE:
                failures.append(f"{case['name']}: {name} turned {angles[held]} about held axis {held}")
    return failures


def rotator_frame(pitch, yaw, roll):
    """The unit frame turned back by a rotator: roll, pitch, then yaw undone, axes as rows."""
    def turn(units):
        angle = units * math.pi / 32768
        return -math.sin(angle), math.cos(angle)

    s, c = turn(roll)
    roll_frame = np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    s, c = turn(pitch)
    pitch_frame = np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])
    s, c = turn(yaw)
    yaw_frame = np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])
    axes = np.identity(3)
    for frame in (roll_frame, pitch_frame, yaw_frame):
        axes = axes @ frame.T  # each axis re-expressed in the next frame
    return axes


def check_slerp(line):
    values = [float(v) for v in line.split()]
    alpha, a, b, result = values[0], values[1:4], values[4:7], values[7:10]
    ends = Rotation.from_matrix([rotator_frame(*a), rotator_frame(*b)])
    expected = Slerp([0.0, 1.0], ends)([alpha])[0]
    error = (expected.inv() * Rotation.from_matrix(rotator_frame(*result))).magnitude()
    if error > SLERP_TOLERANCE:
        return [f"slerp {line.strip()}: {error} rad from scipy's slerp"]
    return []


WORLD_TOLERANCE = 1e-3


def check_world(line):
    values = [float(v) for v in line.split()]
    place, turn, scale = np.array(values[0:3]), values[3:6], values[6]
    model, world = values[7:10], np.array(values[10:13])
    engine = np.array([-model[2], -model[0], model[1]]) * scale
    expected = place + engine @ rotator_frame(*turn)
    error = float(np.max(np.abs(expected - world)))
    if error > WORLD_TOLERANCE:
        return [f"world {line.strip()}: expected {expected}, {error} apart"]
    return []


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "ik":
        cases = read_ik_cases(path)
        failures = [f for case in cases for f in check_ik(case)]
    else:
        cases = [line for line in open(path) if line.strip()]
        check = check_world if kind == "world" else check_slerp
        failures = [f for line in cases for f in check(line)]
    for failure in failures:
        print(failure)
    print(f"{len(cases)} cases checked, {len(failures)} failed")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
