#!/usr/bin/env python3
"""Independent answers for the dialog engine's tests.

sort FILE       FILE holds record rows (id halves, mission, type, speaker, listener,
                number, ...) separated by tabs; prints each row's id in the order of a
                stable sort on the search key's fifteen bytes (type, speaker, listener or
                "___", number, mission, upper case).
match KEYS PATS KEYS holds one key a line in database order, PATS one pattern a line;
                prints, for each pattern, the indices of the keys it matches (pattern '?'
                and key '_' match anything; a key shorter than the pattern fails).
pan SEED N      the first N "PAN" score deductions after the core generator is seeded with
                SEED: each the generator's next value (a 32-bit linear congruence, bits 16 to
                30) modulo 15.
dolly X Y Z TX TY TZ RATE LENGTH END CLOCK
                a dolly shot in float32: the line time (CLOCK - (END - (LENGTH + 0.25)),
                in double, then float32), and the camera's place moved toward the target
                T at RATE units a second, stopping on it; prints time and x y z.
turn X Y Z TX TY TZ PITCH YAW ROLL TURNPITCH TURNYAW TURNROLL LENGTH END CLOCK
                a turning shot in float32, placed at X Y Z with the rotation PITCH YAW ROLL
                (degrees): the line time as for dolly, each turn rate (degrees a second)
                times the time made rotator units (x 182.04445, truncated), the offset
                from the target T turned by the unit frame times the yaw, then pitch turn
                (sines and cosines from the 16384-entry table of float32 sines, dot products
                summed in double and narrowed), and the view facing the target (atan2 in
                double, 65535 units a turn, truncated); prints time, x y z, pitch yaw roll.
barks SEED DT PLAN
                the tick (from 1) at which a random bark starts: each tick draws the
                generator's next value / 32767 (float32) for each chance of PLAN in order
                ("15,+4,5": once in 15, 4, 5 seconds), the draw passing when value x chance
                < DT in float32; the tick ends at the chance marked "+" when its draw passes.
"""
import sys


def key_of(fields):
    listener = fields[5] if fields[5] else "___"
    return (fields[3] + fields[4] + listener + fields[6] + fields[2]).upper()[:15].encode("cp1252")


def sort_rows(path):
    with open(path, encoding="cp1252", newline="") as handle:
        rows = [line.rstrip("\r\n").split("\t") for line in handle if line.strip()]
    for fields in sorted(rows, key=key_of):
        print(fields[0] + fields[1])


def matches(pattern, key):
    if len(key) < len(pattern):
        return False
    return all(p == "?" or k == "_" or p == k for p, k in zip(pattern, key))


def match_patterns(keys_path, patterns_path):
    with open(keys_path) as handle:
        keys = handle.read().split("\n")[:-1]
    with open(patterns_path) as handle:
        patterns = handle.read().split("\n")[:-1]
    for pattern in patterns:
        print(" ".join(str(i) for i, key in enumerate(keys) if matches(pattern, key)))


def pan(seed, count):
    state = seed & 0xFFFFFFFF
    values = []
    for _ in range(count):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        values.append(str(((state >> 16) & 0x7FFF) % 15))
    print(" ".join(values))


def barks(seed, delta_time, plan):
    import numpy as np
    f = np.float32
    chances = [(f(item.lstrip("+")), item.startswith("+")) for item in plan.split(",")]
    state = seed & 0xFFFFFFFF
    for tick in range(1, 1000):
        for chance, fires in chances:
            state = (state * 214013 + 2531011) & 0xFFFFFFFF
            value = f((state >> 16) & 0x7FFF) / f(32767.0)
            if f(value * chance) < f(delta_time) and fires:
                print(tick)
                return
    print(0)


def dolly(args):
    import numpy as np
    f = np.float32
    place = np.array(args[0:3], dtype=f)
    target = np.array(args[3:6], dtype=f)
    rate, length, end = f(args[6]), f(args[7]), f(args[8])
    clock = float(args[9])
    time = f(clock - (float(end) - (float(length) + 0.25)))
    offset = place - target
    size = f(np.sqrt(f(offset[0] * offset[0] + offset[1] * offset[1]) + f(offset[2] * offset[2])))
    left = f(size - f(time * rate))
    left = max(left, f(0))
    normal = offset * f(1.0 / float(size))
    moved = target + normal * f(left)
    print("%.9g %.9g %.9g %.9g" % (time, moved[0], moved[1], moved[2]))


def turn(args):
    import math
    import numpy as np
    f = np.float32
    place = np.array(args[0:3], dtype=f)
    target = np.array(args[3:6], dtype=f)
    rotation = [f(a) for a in args[6:9]]
    rates = [f(a) for a in args[9:12]]
    length, end = f(args[12]), f(args[13])
    clock = float(args[14])
    time = f(clock - (float(end) - (float(length) + 0.25)))

    def units(degrees):
        return int(math.trunc(float(f(f(degrees) * f(182.04445)))))

    def table(angle):
        index = (angle & 0xFFFF) >> 2
        return f(math.sin(float(f(index)) * 2.0 * math.pi / 16384))

    def trig(angle):
        return table(angle), table(angle + 16384)

    def dot(a, b):
        return f(float(a[0]) * float(b[0]) + float(a[1]) * float(b[1]) + float(a[2]) * float(b[2]))

    def transform(v, frame):
        return np.array([dot(v, axis) for axis in frame], dtype=f)

    def yaw_frame(s, c):
        return [(c, s, f(0)), (-s, c, f(0)), (f(0), f(0), f(1))]

    def pitch_frame(s, c):
        return [(c, f(0), s), (f(0), f(1), f(0)), (-s, f(0), c)]

    def roll_frame(s, c):
        return [(f(1), f(0), f(0)), (f(0), c, -s), (f(0), s, c)]

    roll = units(rotation[2]) + units(f(time * rates[2]))
    turn_pitch, turn_yaw = units(f(time * rates[0])), units(f(time * rates[1]))
    axes = [np.array(axis, dtype=f) for axis in [(1, 0, 0), (0, 1, 0), (0, 0, 1)]]
    for frame in (yaw_frame(*trig(turn_yaw)), pitch_frame(*trig(turn_pitch)), roll_frame(*trig(0))):
        axes = [transform(axis, frame) for axis in axes]
    offset = transform(place - target, axes)
    moved = target + offset
    facing = -offset
    yaw = int(math.atan2(float(facing[1]), float(facing[0])) * 65535.0 / (2.0 * math.pi))
    size = f(math.sqrt(float(f(f(facing[0] * facing[0]) + f(facing[1] * facing[1])))))
    pitch = int(math.atan2(float(facing[2]), float(size)) * 65535.0 / (2.0 * math.pi))
    print("%.9g %.9g %.9g %.9g %d %d %d" % (time, moved[0], moved[1], moved[2], pitch, yaw, roll))


if __name__ == "__main__":
    if sys.argv[1] == "sort":
        sort_rows(sys.argv[2])
    elif sys.argv[1] == "match":
        match_patterns(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "pan":
        pan(int(sys.argv[2]), int(sys.argv[3]))
    elif sys.argv[1] == "barks":
        barks(int(sys.argv[2]), float(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "dolly":
        dolly([float(a) for a in sys.argv[2:12]])
    elif sys.argv[1] == "turn":
        turn([float(a) for a in sys.argv[2:17]])
    else:
        sys.exit("unknown command " + sys.argv[1])
