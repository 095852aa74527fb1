#!/usr/bin/env python3
"""Computes, independently of the engine, what the script operators and maths natives yield.

    native_expect.py CASES_FILE

Each line of CASES_FILE is an operation and its operands, blank separated; the program
prints one line per case with the result. Ints are decimal 32-bit values; floats travel as
the 8 hexadecimal digits of their IEEE single-precision bits, so no value is lost to
decimal text. Single-precision arithmetic is emulated by rounding every double-precision
step to float through struct (exact for one +, -, *, / or square root of two floats).

Operations (i = int, f = float bits) and their results:
  int:    add sub mul div shl shr ushr and or xor less greater (i i -> i), neg not (i -> i),
          clamp (i i i -> i), muleq diveq (i f -> i), toint (f -> i)
  float:  fadd fsub fmul fdiv pow mod fmin fmax (f f -> f), compeq fless fequal fnotequal
          (f f -> i), fneg abs sin cos tan atan exp loge sqrt square (f -> f),
          fclamp lerp smerp (f f f -> f)
  vector: vsize vsize2d vsizesq (f f f -> f), dot (f f f f f f -> f), vdiv (component f
          times the double-precision reciprocal of f, f f -> f)
  rotator scaling: rmul rdiv (i f -> i)
"""

import ctypes
import math
import struct
import sys

INT_MIN = -2147483648


def f32(x):
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:  # rounds beyond the largest float
        return math.copysign(math.inf, x)


def bits(x):
    return '%08X' % struct.unpack('<I', struct.pack('<f', f32(x)))[0]


def val(h):
    return struct.unpack('<f', struct.pack('<I', int(h, 16)))[0]


def i32(x):
    return ctypes.c_int32(x).value


def trunc(x):
    """Float to int: toward zero; a NaN or a value outside the int range is INT_MIN."""
    if math.isnan(x) or math.isinf(x):
        return INT_MIN
    t = math.trunc(x)
    return t if -2**31 <= t < 2**31 else INT_MIN


def ddiv(a, b):
    """IEEE division as the hardware does it, where python raises on a zero divisor."""
    if b != 0:
        return a / b
    if math.isnan(a) or a == 0:
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def fmod(a, b):
    if b == 0 or math.isinf(a) or math.isnan(a) or math.isnan(b):
        return math.nan
    return math.fmod(a, b)


def guarded(fn, *args):
    """The C library's value where python raises: a domain error is NaN, an overflow infinity."""
    try:
        return fn(*args)
    except ValueError:
        return math.nan
    except OverflowError:
        return math.inf


def loge(x):
    if x == 0:
        return -math.inf
    return guarded(math.log, x)


def odd_integer(x):
    return math.isfinite(x) and float(x).is_integer() and int(x) % 2 == 1


def power(a, b):
    if a == 0 and b < 0:  # C's pole; python raises
        return math.copysign(math.inf, a) if odd_integer(b) else math.inf
    try:
        return math.pow(a, b)
    except ValueError:
        return math.nan
    except OverflowError:
        return -math.inf if a < 0 and odd_integer(b) else math.inf
    except ZeroDivisionError:
        return math.inf


def idiv(a, b):
    if b == 0:
        return 0
    if a == INT_MIN and b == -1:
        return INT_MIN
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def flt(x):
    return bits(f32(x))


def compare(a, b, op):
    if math.isnan(a) or math.isnan(b):
        return op == 'ne'
    return {'lt': a < b, 'eq': a == b, 'ne': a != b}[op]


INT2 = {
    'add': lambda a, b: i32(a + b),
    'sub': lambda a, b: i32(a - b),
    'mul': lambda a, b: i32(a * b),
    'div': idiv,
    'shl': lambda a, b: i32(a << (b & 31)),
    'shr': lambda a, b: a >> (b & 31),
    'ushr': lambda a, b: i32((a & 0xFFFFFFFF) >> (b & 31)),
    'and': lambda a, b: i32(a & b),
    'or': lambda a, b: i32(a | b),
    'xor': lambda a, b: i32(a ^ b),
    'less': lambda a, b: int(a < b),
    'greater': lambda a, b: int(a > b),
}

FLOAT2 = {
    'fadd': lambda a, b: a + b,
    'fsub': lambda a, b: a - b,
    'fmul': lambda a, b: a * b,
    'fdiv': ddiv,
    'pow': power,
    'mod': fmod,
    'fmin': lambda a, b: a if a < b else b,
    'fmax': lambda a, b: a if a > b else b,
}

FLOAT1 = {
    'fneg': lambda a: -a,
    'abs': abs,
    'sin': lambda a: guarded(math.sin, a),
    'cos': lambda a: guarded(math.cos, a),
    'tan': lambda a: guarded(math.tan, a),
    'atan': math.atan,
    'exp': lambda a: guarded(math.exp, a),
    'loge': loge,
    'sqrt': lambda a: guarded(math.sqrt, a),
    'square': lambda a: a * a,
}


def smerp(alpha, a, b):
    square = alpha * alpha
    h = 3 * square - 2 * square * alpha
    return f32(h * f32(b - a) + a)


def evaluate(op, args):
    if op in INT2:
        return str(INT2[op](int(args[0]), int(args[1])))
    if op == 'neg':
        return str(i32(-int(args[0])))
    if op == 'not':
        return str(i32(~int(args[0])))
    if op == 'clamp':
        v, a, b = map(int, args)
        return str(a if v < a else min(v, b))
    if op == 'muleq':
        return str(trunc(f32(f32(int(args[0])) * val(args[1]))))
    if op == 'diveq':
        b = val(args[1])
        return str(0 if b == 0 else trunc(f32(ddiv(f32(int(args[0])), b))))
    if op == 'toint':
        return str(trunc(val(args[0])))
    if op in FLOAT2:
        return flt(FLOAT2[op](val(args[0]), val(args[1])))
    if op == 'compeq':
        return str(int(abs(f32(val(args[0]) - val(args[1]))) < 0.0001))
    if op in ('fless', 'fequal', 'fnotequal'):
        return str(int(compare(val(args[0]), val(args[1]), {'fless': 'lt', 'fequal': 'eq', 'fnotequal': 'ne'}[op])))
    if op in FLOAT1:
        return flt(FLOAT1[op](val(args[0])))
    if op == 'fclamp':
        v, a, b = (val(x) for x in args)
        return flt(a if a > v else v if v < b else b)
    if op == 'lerp':
        alpha, a, b = (val(x) for x in args)
        return flt(f32(f32(b - a) * alpha) + a)
    if op == 'smerp':
        return flt(smerp(*(val(x) for x in args)))
    if op in ('vsize', 'vsize2d', 'vsizesq'):
        x, y, z = (val(a) for a in args)
        s = f32(f32(x * x) + f32(y * y))
        if op != 'vsize2d':
            s = f32(s + f32(z * z))
        return flt(s if op == 'vsizesq' else math.sqrt(s))
    if op == 'dot':
        a = [val(x) for x in args]
        return flt(f32(f32(f32(a[0] * a[3]) + f32(a[1] * a[4])) + f32(a[2] * a[5])))
    if op == 'vdiv':
        return flt(val(args[0]) * f32(ddiv(1.0, val(args[1]))))
    if op == 'rmul':
        return str(trunc(f32(f32(int(args[0])) * val(args[1]))))
    if op == 'rdiv':
        reciprocal = f32(ddiv(1.0, val(args[1])))
        return str(trunc(f32(f32(int(args[0])) * reciprocal)))
    raise SystemExit('unknown operation ' + op)


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            words = line.split()
            if words:
                print(evaluate(words[0], words[1:]))


if __name__ == '__main__':
    main()
