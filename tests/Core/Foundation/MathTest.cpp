/*
 * Tests the math library: table lookups, rotations, coordinate frames, scales, bounds, random
 * vectors, rounding and archiving, often down to the exact float bits. Many expected values come
 * from python: a test appends print statements to the shared python source, runs it, and reads the
 * lines back in the order it asked for them, so the writing and reading loops must stay in step.
 * Frames and vectors travel as 32-bit hexadecimal patterns, which lose nothing on the way. Other
 * tests use values worked by hand, or check that an operation and its inverse cancel within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "VoArchive.h"
#include "VoMath.h"
#include "VoText.h"

namespace
{
// Runs a python3 program and returns what it printed; the program is written to a file so
// that no shell quoting is involved.
std::string RunPython(const std::string& Program)
{
    // mkstemp overwrites the six X characters in place, so the path has to be a writable array.
    char Path[] = "/tmp/MathTestXXXXXX";
    const int Fd = mkstemp(Path);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_GE(Fd, 0);
    EXPECT_EQ(write(Fd, Program.data(), Program.size()), static_cast<ssize_t>(Program.size()));
    close(Fd);
    std::string Output;
    if (FILE* Pipe = popen((std::string("python3 ") + Path).c_str(), "r"))
    {
        char Buffer[4096];
        size_t Read;
        while ((Read = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
            Output.append(Buffer, Read);
        // pclose waits for python and gives its exit status, so a script that raises an error
        // fails the test here and not just through missing output.
        EXPECT_EQ(pclose(Pipe), 0) << "python3 failed";
    }
    // The file may go only now: python opens it some time after popen has returned.
    unlink(Path);
    return Output;
}

// The maths of the engine restated in python: float32 rounding through struct, the sine
// table, frame products with double dot products narrowed once.
const char* const PythonMaths = R"(
import math, struct
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
def bits(x): return struct.unpack('<I', struct.pack('<f', x))[0]
def val(b): return struct.unpack('<f', struct.pack('<I', b))[0]
SIN = [f32(math.sin(i * 2 * math.pi / 16384)) for i in range(16384)]
def sintab(a): return SIN[(a & 0xFFFF) >> 2]
def costab(a): return SIN[((a + 16384) & 0xFFFF) >> 2]
def sub(a, b): return tuple(f32(x - y) for x, y in zip(a, b))
def dotn(a, b): return f32(a[0] * b[0] + a[1] * b[1] + a[2] * b[2])
def dots(a, b): return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))
def tv(v, f): return (dotn(v, f[1]), dotn(v, f[2]), dotn(v, f[3]))
def tp(p, f): return tv(sub(p, f[0]), f)
def mul(f, g): return (tp(f[0], g), tv(f[1], g), tv(f[2], g), tv(f[3], g))
Z = (0.0, 0.0, 0.0)
def yawf(s, c): return (Z, (c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0))
def pitchf(s, c): return (Z, (c, 0.0, s), (0.0, 1.0, 0.0), (-s, 0.0, c))
def rollf(s, c): return (Z, (1.0, 0.0, 0.0), (0.0, c, -s), (0.0, s, c))
def rot(f, r):
    p, y, o = r
    f = mul(f, yawf(sintab(y), costab(y)))
    f = mul(f, pitchf(sintab(p), costab(p)))
    return mul(f, rollf(sintab(o), costab(o)))
def unrot(f, r):
    p, y, o = r
    f = mul(f, rollf(-sintab(o), costab(o)))
    f = mul(f, pitchf(-sintab(p), costab(p)))
    return mul(f, yawf(-sintab(y), costab(y)))
def size2d(v): return f32(math.sqrt(f32(f32(v[0] * v[0]) + f32(v[1] * v[1]))))
def ortho(f):
    x = f[1]
    r = (int(math.atan2(x[2], size2d(x)) * 32768 / math.pi), int(math.atan2(x[1], x[0]) * 32768 / math.pi), 0)
    s = unrot(((0.0,) * 3, (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)), r)
    return (r[0], r[1], int(math.atan2(dots(f[3], s[2]), dots(f[2], s[2])) * 32768 / math.pi))
def rotation(v):
    return (int(math.atan2(v[2], size2d(v)) * 65535 / (2 * math.pi)), int(math.atan2(v[1], v[0]) * 65535 / (2 * math.pi)), 0)
def inverse(f):
    o, x, y, z = f
    t = f32(f32(y[1] * z[2]) - f32(y[2] * z[1]))
    u = f32(f32(y[2] * z[0]) - f32(z[2] * y[0]))
    v = f32(f32(y[0] * z[1]) - f32(y[1] * z[0]))
    k = f32(1.0 / f32(f32(f32(x[0] * t) + f32(x[1] * u)) + f32(x[2] * v)))
    def axis(a, b, c): return (f32(a * k), f32(b * k), f32(c * k))
    no = tuple(-c for c in tv(o, f))
    return (no,
            axis(t, f32(f32(z[1] * x[2]) - f32(z[2] * x[1])), f32(f32(x[1] * y[2]) - f32(x[2] * y[1]))),
            axis(u, f32(f32(z[2] * x[0]) - f32(x[2] * z[0])), f32(f32(x[2] * y[0]) - f32(x[0] * y[2]))),
            axis(v, f32(f32(z[0] * x[1]) - f32(z[1] * x[0])), f32(f32(x[0] * y[1]) - f32(x[1] * y[0]))))
def vec(t): return tuple(val(b) for b in t)
def frame(t): return tuple(vec(t[i:i + 3]) for i in range(0, 12, 3))
def show(f): print(' '.join('%08x' % bits(c) for v in f for c in v))
)";

// Comparing patterns instead of values tells 0 from -0 and lets two identical NaNs count as equal.
uint32_t Bits(float F)
{
    return std::bit_cast<uint32_t>(F);
}

std::string PythonVector(const FVector& V)
{
    // The text takes 36 characters, three patterns of 10 plus brackets and separators, so it fits
    // the buffer.
    char Text[64];
    std::snprintf(Text, sizeof(Text), "(0x%08x, 0x%08x, 0x%08x)", Bits(V.X), Bits(V.Y), Bits(V.Z));
    return Text;
}

std::string PythonFrame(const FCoords& F)
{
    // The plus signs are evaluated by python: they join four tuples of three into one of twelve,
    // which frame() cuts up again at 0, 3, 6 and 9.
    return "frame(" + PythonVector(F.Origin) + " + " + PythonVector(F.XAxis) + " + " + PythonVector(F.YAxis) + " + " +
           PythonVector(F.ZAxis) + ")";
}

std::string PythonRotator(const FRotator& R)
{
    return "(" + std::to_string(R.Pitch) + ", " + std::to_string(R.Yaw) + ", " + std::to_string(R.Roll) + ")";
}

// Reads one line of twelve hexadecimal float patterns as a frame.
FCoords ReadFrame(std::istream& In)
{
    // Patterns are read as integers and then reinterpreted as floats. The stream stays in
    // hexadecimal mode afterwards.
    uint32_t B[12];
    for (uint32_t& Word : B)
        In >> std::hex >> Word;
    auto V = [&B](int i) { return FVector(std::bit_cast<float>(B[i]), std::bit_cast<float>(B[i + 1]), std::bit_cast<float>(B[i + 2])); };
    return FCoords(V(0), V(3), V(6), V(9));
}

FRotator ReadRotator(std::istream& In)
{
    FRotator R;
    // std::dec is needed because reading a frame leaves the stream in hexadecimal mode, where
    // "16384" would be read as 91012.
    In >> std::dec >> R.Pitch >> R.Yaw >> R.Roll;
    return R;
}

void ExpectSameBits(const FVector& Expected, const FVector& Actual, const char* What)
{
    EXPECT_EQ(Bits(Expected.X), Bits(Actual.X)) << What << " X " << Expected.X << " vs " << Actual.X;
    EXPECT_EQ(Bits(Expected.Y), Bits(Actual.Y)) << What << " Y " << Expected.Y << " vs " << Actual.Y;
    EXPECT_EQ(Bits(Expected.Z), Bits(Actual.Z)) << What << " Z " << Expected.Z << " vs " << Actual.Z;
}

void ExpectSameFrame(const FCoords& Expected, const FCoords& Actual, const std::string& What)
{
    ExpectSameBits(Expected.Origin, Actual.Origin, (What + " Origin").c_str());
    ExpectSameBits(Expected.XAxis, Actual.XAxis, (What + " XAxis").c_str());
    ExpectSameBits(Expected.YAxis, Actual.YAxis, (What + " YAxis").c_str());
    ExpectSameBits(Expected.ZAxis, Actual.ZAxis, (What + " ZAxis").c_str());
}

// The tolerance is absolute and applies to each component on its own, so callers choose it to suit
// the size of their coordinates.
void ExpectNear(const FVector& Expected, const FVector& Actual, float Tolerance)
{
    EXPECT_NEAR(Expected.X, Actual.X, Tolerance);
    EXPECT_NEAR(Expected.Y, Actual.Y, Tolerance);
    EXPECT_NEAR(Expected.Z, Actual.Z, Tolerance);
}

void ExpectNearFrame(const FCoords& Expected, const FCoords& Actual, float Tolerance)
{
    ExpectNear(Expected.Origin, Actual.Origin, Tolerance);
    ExpectNear(Expected.XAxis, Actual.XAxis, Tolerance);
    ExpectNear(Expected.YAxis, Actual.YAxis, Tolerance);
    ExpectNear(Expected.ZAxis, Actual.ZAxis, Tolerance);
}

// A frame with an origin and axes that are neither unit nor orthogonal.
const FCoords Skewed(FVector(10.5f, -3.25f, 7.0f), FVector(0.9f, 0.1f, -0.2f), FVector(0.05f, 1.1f, 0.3f),
                     FVector(-0.4f, 0.2f, 0.8f));

// Covers negative angles and angles past a full turn (65541 is 65536 + 5). The components of {3,
// 2, 1} are all below 4, so the table lookup drops them to entry 0 and the rotator turns nothing.
const FRotator SampleRotators[] = {
    {0, 16384, 0},     {1000, -7000, 300},     {-16000, 40000, 65541}, {3, 2, 1},
    {12000, 30000, -20000}, {70000, -70000, 123456}, {-5461, 8192, 16384},
};
} // namespace

TEST(GMathTables, EveryEntryMatchesPython)
{
    // Prints the 16384 sines first and then the 16384 square roots of i / 16384. The loops below
    // read them in that order, so the table sizes have to agree with these counts.
    const std::string Output = RunPython(std::string(PythonMaths) + R"(
for s in SIN: print('%08x' % bits(s))
for i in range(16384): print('%08x' % bits(f32(math.sqrt(i / 16384))))
)");
    std::istringstream In(Output);
    uint32_t Expected = 0;
    int32_t Mismatches = 0;
    // A failed read counts as a mismatch too, so output that is too short cannot pass. One total
    // replaces thousands of separate failure messages.
    for (int32_t i = 0; i < FGlobalMath::NUM_ANGLES; i++)
        Mismatches += (In >> std::hex >> Expected) && Expected == Bits(GMath.SinTable[i]) ? 0 : 1;
    for (int32_t i = 0; i < FGlobalMath::NUM_SQRTS; i++)
        Mismatches += (In >> std::hex >> Expected) && Expected == Bits(GMath.SqrtTable[i]) ? 0 : 1;
    EXPECT_EQ(Mismatches, 0);
}

TEST(GMathTables, LookupsDropTheLowBitsAndWrapAtATurn)
{
    struct FCase
    {
        int32_t Angle;
        float Sin, Cos;
    };
    // The index is the low 16 bits of the angle shifted right by 2, and the cosine is the sine
    // 16384 further on. INT32_MAX has the low bits 0xFFFF, so its sine is entry 16383; adding
    // 16384 wraps to 16383, which is entry 4095. Where the true value is zero at half a turn, the
    // table entry is expected, as sin(pi) in floating point is not exactly 0.
    const FCase Cases[] = {
        {0, 0.0f, 1.0f},          {3, 0.0f, 1.0f},          {16384, 1.0f, GMath.SinTable[8192]},
        {65536 + 16384, 1.0f, GMath.SinTable[8192]},      {-16384, -1.0f, GMath.SinTable[0]},
        {32768, GMath.SinTable[8192], -1.0f},             {INT32_MAX, GMath.SinTable[16383], GMath.SinTable[4095]},
        {INT32_MIN, 0.0f, 1.0f},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(GMath.SinTab(C.Angle), C.Sin) << C.Angle;
        EXPECT_EQ(GMath.CosTab(C.Angle), C.Cos) << C.Angle;
    }
    // Angles 4001 to 4003 share entry 1000 with angle 4000.
    for (int32_t Angle = 1; Angle < 4; Angle++)
        EXPECT_EQ(GMath.SinTab(1000 * 4 + Angle), GMath.SinTab(1000 * 4));
}

TEST(GMathTables, ConstantFrames)
{
    EXPECT_EQ(GMath.UnitScale.Scale.X, 1.0f);
    EXPECT_EQ(GMath.UnitScale.ShearRate, 0.0f);
    EXPECT_EQ(GMath.UnitScale.ShearAxis, 5);
    EXPECT_EQ(GMath.WorldMax.Z, 32700.0f);
    EXPECT_EQ(GMath.WorldMin.X, -32700.0f);
    // The view frame looks along X with Z up: screen right is world Y, screen down world -Z.
    ExpectSameBits(FVector(2.0f, -3.0f, 1.0f), FVector(1.0f, 2.0f, 3.0f).TransformPointBy(GMath.ViewCoords), "view");
}

TEST(VectorRotation, SpecifiedDirections)
{
    struct FCase
    {
        FVector V;
        FRotator R;
    };
    // A quarter turn is 65535 / 4 = 16383.75 and becomes 16383, an eighth is 8191.875 and becomes
    // 8191. Toward -Y the result is -16383.75, which truncation makes -16383 where rounding down
    // would give -16384.
    const FCase Cases[] = {
        {{0, 1, 0}, {0, 16383, 0}},  // 65535 units per turn, not 65536
        {{1, 0, 1}, {8191, 0, 0}},
        {{-1, 0, 0}, {0, 32767, 0}},
        {{0, -1, 0}, {0, -16383, 0}}, // truncated toward zero
        {{0, 0, -1}, {-16383, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const FCase& C : Cases)
    {
        const FRotator R = C.V.Rotation();
        EXPECT_EQ(R.Pitch, C.R.Pitch) << C.V.X << "," << C.V.Y << "," << C.V.Z;
        EXPECT_EQ(R.Yaw, C.R.Yaw) << C.V.X << "," << C.V.Y << "," << C.V.Z;
        EXPECT_EQ(R.Roll, 0);
    }
}

TEST(VectorRotation, MatchesPython)
{
    // Includes a vector of about 1e-7 per component: a direction depends on ratios, so a short
    // vector must not be taken for zero here.
    const FVector Vectors[] = {
        {3.0f, 4.0f, 5.0f},     {-0.001f, 2.5f, -7.0f}, {1e-7f, -1e-7f, 1e-7f}, {12345.6f, -9876.5f, 0.25f},
        {-3.0f, -0.5f, 100.0f}, {0.7071f, 0.7071f, 0.0f},
    };
    std::string Program = PythonMaths;
    for (const FVector& V : Vectors)
        Program += "print('%d %d %d' % rotation(vec(" + PythonVector(V) + ")))\n";
    std::istringstream In(RunPython(Program));
    for (const FVector& V : Vectors)
    {
        const FRotator Expected = ReadRotator(In);
        const FRotator R = V.Rotation();
        EXPECT_EQ(R.Pitch, Expected.Pitch) << V.X << "," << V.Y << "," << V.Z;
        EXPECT_EQ(R.Yaw, Expected.Yaw) << V.X << "," << V.Y << "," << V.Z;
    }
}

// Script can make a vector of NaNs (a division by zero of a zero vector): its rotation is
// INT32_MIN on each turned axis, as script's float-to-int conversion gives, never an
// undefined conversion.
TEST(VectorRotation, NaNComponentsGiveTheFloatToIntNaNValue)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const FRotator R = FVector(NaN, 1.0f, 2.0f).Rotation();
    EXPECT_EQ(R.Pitch, INT32_MIN);
    EXPECT_EQ(R.Yaw, INT32_MIN);
    EXPECT_EQ(R.Roll, 0);
    // A NaN in Z affects the pitch alone; the yaw comes from Y and X, which are 0 and 1.
    EXPECT_EQ(FVector(1.0f, 0.0f, NaN).Rotation().Yaw, 0);
}

TEST(VectorSafeNormal, ThresholdIsComparedInDoublePrecision)
{
    // X² + Y² rounds to exactly the float nearest 1e-8, which lies below 1e-8 itself.
    const FVector AtFloatBound(std::bit_cast<float>(0x38a7c562u), std::bit_cast<float>(0x387ba948u), 0.0f);
    // Checks the premise of the case: the float sum equals 1e-8f, so a comparison in float would
    // not find it below the bound, while one in double does.
    ASSERT_EQ(AtFloatBound.X * AtFloatBound.X + AtFloatBound.Y * AtFloatBound.Y, 1e-8f);
    // The first float square above 1e-8.
    const FVector AboveBound(std::bit_cast<float>(0x38d1b718u), 0.0f, 0.0f);
    ASSERT_GE(static_cast<double>(AboveBound.X * AboveBound.X), 1e-8);

    struct FCase
    {
        FVector V, Normal;
    };
    // 0.00005 squared is 2.5e-9, below the bound, so the result is a zero vector and not a
    // division by a tiny length. (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    const FCase Cases[] = {
        {{0.00005f, 0, 0}, {0, 0, 0}},
        {AtFloatBound, {0, 0, 0}},
        {AboveBound, {1, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const FCase& C : Cases)
        ExpectSameBits(C.Normal, C.V.SafeNormal(), "SafeNormal");
}

TEST(VectorSize, LengthsInOneNarrowing)
{
    EXPECT_EQ(FVector(3, 4, 12).Size(), 13.0f);
    EXPECT_EQ(FVector(3, 4, 12).Size2D(), 5.0f);
    // The expected root is taken in double and narrowed once; rounding in between could change the
    // last bit.
    EXPECT_EQ(FVector(1, 1, 0).Size(), static_cast<float>(std::sqrt(2.0)));
}

TEST(Coords, ProductsAndInverseMatchPython)
{
    const FCoords Frames[] = {GMath.UnitCoords, Skewed};
    std::string Program = PythonMaths;
    // Each pair of frame and rotator prints two lines, the product and then the quotient. The
    // rotators recovered from the unit frame follow, and the inverse comes last; the checks below
    // read in exactly this order.
    for (const FCoords& F : Frames)
        for (const FRotator& R : SampleRotators)
            Program += "show(rot(" + PythonFrame(F) + ", " + PythonRotator(R) + "))\nshow(unrot(" + PythonFrame(F) +
                       ", " + PythonRotator(R) + "))\n";
    for (const FRotator& R : SampleRotators)
        Program += "print('%d %d %d' % ortho(unrot(" + PythonFrame(GMath.UnitCoords) + ", " + PythonRotator(R) + ")))\n";
    Program += "show(inverse(" + PythonFrame(Skewed) + "))\n";
    std::istringstream In(RunPython(Program));

    for (const FCoords& F : Frames)
        for (const FRotator& R : SampleRotators)
        {
            const std::string Name = PythonRotator(R);
            ExpectSameFrame(ReadFrame(In), F * R, "F * " + Name);
            ExpectSameFrame(ReadFrame(In), F / R, "F / " + Name);
        }
    for (const FRotator& R : SampleRotators)
    {
        const FRotator Expected = ReadRotator(In);
        const FRotator Actual = (GMath.UnitCoords / R).OrthoRotation();
        EXPECT_EQ(Actual.Pitch, Expected.Pitch) << PythonRotator(R);
        EXPECT_EQ(Actual.Yaw, Expected.Yaw) << PythonRotator(R);
        EXPECT_EQ(Actual.Roll, Expected.Roll) << PythonRotator(R);
    }
    ExpectSameFrame(ReadFrame(In), Skewed.Inverse(), "Inverse");
}

// Multiplying turns by yaw, pitch and roll, and dividing undoes them in the opposite order. The
// match is approximate, since the sines come from a float table and each product rounds. The
// tolerance is 0.00016.
TEST(Coords, TurningBackRestoresTheFrame)
{
    for (const FCoords& F : {GMath.UnitCoords, Skewed})
        for (const FRotator& R : SampleRotators)
        {
            SCOPED_TRACE(PythonRotator(R));
            ExpectNearFrame(F, (F * R) / R, 1e-5f * 16);
        }
}

TEST(Coords, DivisionByARotatorPointsAlongIt)
{
    // The X axis of the unit frame divided by a rotator is the direction the rotator faces.
    const FCoords Turned = GMath.UnitCoords / FRotator(0, 16384, 0);
    ExpectNear(FVector(0, 1, 0), Turned.XAxis, 1e-6f);
    ExpectNear(FVector(-1, 0, 0), Turned.YAxis, 1e-6f);
    const FCoords Raised = GMath.UnitCoords / FRotator(16384, 0, 0);
    ExpectNear(FVector(0, 0, 1), Raised.XAxis, 1e-6f);
}

TEST(Coords, InverseUndoesTheTransform)
{
    const FCoords Scaled(FVector(1, 2, 3), FVector(2, 0, 0), FVector(0, 4, 0), FVector(0, 0, 8));
    const FCoords Inverse = Scaled.Inverse();
    // Transforming subtracts the origin and then takes dot products with the axes. The inverse
    // origin is therefore the old one scaled and negated, (1, 2, 3) times (2, 4, 8) giving (-2,
    // -8, -24), and the axis lengths become 1/2, 1/4 and 1/8.
    ExpectSameFrame(FCoords(FVector(-2, -8, -24), FVector(0.5f, 0, 0), FVector(0, 0.25f, 0), FVector(0, 0, 0.125f)),
                    Inverse, "scaled");

    const FCoords SkewedInverse = Skewed.Inverse();
    for (const FVector& P : {FVector(0, 0, 0), FVector(1, -2, 3), FVector(100.5f, 20, -7.25f)})
        ExpectNear(P, P.TransformPointBy(Skewed).TransformPointBy(SkewedInverse), 1e-3f);
}

TEST(Coords, TransposeMatchesPython)
{
    const FCoords Frames[] = {Skewed, GMath.UnitCoords / FRotator(1000, -7000, 300),
                              FCoords(FVector(-123.5f, 77.25f, 1e4f), FVector(0, 1, 0), FVector(0, 0, -1), FVector(1, 0, 0)) *
                                  FRotator(-16000, 40000, 65541)};
    std::string Program = PythonMaths;
    // The added python function uses tv from the shared source, so it has to come after it. It
    // swaps rows and columns of the axes and negates the origin as transformed by them.
    Program += "def transpose(f):\n"
               "    o, x, y, z = f\n"
               "    return (tuple(-c for c in tv(o, f)), (x[0], y[0], z[0]), (x[1], y[1], z[1]), (x[2], y[2], z[2]))\n";
    for (const FCoords& F : Frames)
        Program += "show(transpose(" + PythonFrame(F) + "))\n";
    std::istringstream In(RunPython(Program));
    for (const FCoords& F : Frames)
        ExpectSameFrame(ReadFrame(In), F.Transpose(), "Transpose of " + PythonFrame(F));

    // For an orthonormal frame the transpose undoes the transform.
    const FCoords Turned = Frames[2];
    // The tolerance is wider here because the frame's origin has a coordinate of 10000, where
    // neighbouring floats are already about 0.001 apart.
    for (const FVector& P : {FVector(0, 0, 0), FVector(1, -2, 3), FVector(100.5f, 20, -7.25f)})
        ExpectNear(P, P.TransformPointBy(Turned).TransformPointBy(Turned.Transpose()), 1e-2f);
}

TEST(Coords, SnapShearRate)
{
    const struct
    {
        float Rate;
        float Snapped;
    } Cases[] = {
        {0.6f, 0.5f},
        {-0.56f, -0.5f},
        {0.7f, static_cast<float>(static_cast<double>(0.7f) - 0.15)},
        {-0.7f, static_cast<float>(static_cast<double>(-0.7f) + 0.15)},
        {0.3f, static_cast<float>(static_cast<double>(0.3f) - 0.05)},
        {-0.3f, static_cast<float>(static_cast<double>(-0.3f) + 0.05)},
        {0.04f, 0.0f},
        {-0.05f, static_cast<float>(static_cast<double>(-0.05f) + 0.05)},
        {std::nanf(""), 0.0f},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Bits(SnapShearRate(Case.Rate)), Bits(Case.Snapped)) << Case.Rate;
    EXPECT_NEAR(SnapShearRate(0.7f), 0.55f, 1e-6f);
    EXPECT_NEAR(SnapShearRate(0.3f), 0.25f, 1e-6f);
    // The float 0.05 lies just above 0.05 in double, so it keeps a tiny rate.
    EXPECT_GT(SnapShearRate(0.05f), 0.0f);
    EXPECT_LT(SnapShearRate(0.05f), 1e-8f);
}

TEST(Coords, ScaleDivisionAndMultiplicationUndoEachOther)
{
    const FVector Scales[] = {FVector(2, 4, 8), FVector(-0.5f, 3, 1.25f)};
    for (const FVector& S : Scales)
        for (uint8_t Axis = 0; Axis <= 7; Axis++)
            for (const float Rate : {0.0f, 0.3f, -0.6f, 0.9f})
            {
                // The cast makes the axis print as a number; a uint8_t would be streamed as a
                // character.
                SCOPED_TRACE(testing::Message() << "axis " << int(Axis) << " rate " << Rate);
                const FScale Scale(S, Rate, Axis);
                ExpectNearFrame(Skewed, Skewed.DivideByScale(Scale).MultiplyByScale(Scale), 1e-5f * 16);
            }

    // Without a shear axis the division only scales: the origin divided, the axes multiplied.
    const FCoords Placed(FVector(2, 4, 6), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
    // These axis values select no shear, so the rate 0.9 must have no effect. The origin (2, 4, 6)
    // divided by (2, 4, 8) is (1, 1, 0.75).
    for (uint8_t Axis : {0, 7, 200})
        ExpectSameFrame(FCoords(FVector(1, 1, 0.75f), FVector(2, 0, 0), FVector(0, 4, 0), FVector(0, 0, 8)),
                        Placed.DivideByScale(FScale(FVector(2, 4, 8), 0.9f, Axis)), "axis " + std::to_string(Axis));
}

TEST(Coords, OrthoRotation)
{
    const FRotator Unit = GMath.UnitCoords.OrthoRotation();
    EXPECT_EQ(Unit.Pitch, 0);
    EXPECT_EQ(Unit.Yaw, 0);
    EXPECT_EQ(Unit.Roll, 0);
    const FCoords FacingY(FVector(0, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    EXPECT_EQ(FacingY.OrthoRotation().Yaw, 16384); // 65536 units per turn here

    // Undoing a rotator recovers it within the table's resolution.
    for (const FRotator& R : {FRotator(1000, -7000, 300), FRotator(12000, 30000, -20000), FRotator(-5461, 8192, 16384)})
    {
        const FRotator Back = (GMath.UnitCoords / R).OrthoRotation();
        EXPECT_NEAR(Back.Pitch, R.Pitch, 8) << PythonRotator(R);
        EXPECT_NEAR(Back.Yaw, R.Yaw, 8) << PythonRotator(R);
        EXPECT_NEAR(Back.Roll, R.Roll, 8) << PythonRotator(R);
    }
}

TEST(Bounds, BoxOfPoints)
{
    EXPECT_EQ(FBox(nullptr, 0).IsValid, 0);
    ExpectSameBits(FVector(0, 0, 0), FBox(nullptr, 0).Max, "empty box");

    // With mixed signs, a box grown from the zero vector instead of from the first point would
    // show: its minimum X would be 0 and not 4.
    const FVector One(4, -5, 6);
    const FBox Single(&One, 1);
    EXPECT_EQ(Single.IsValid, 1);
    ExpectSameBits(One, Single.Min, "single min");
    ExpectSameBits(One, Single.Max, "single max");

    // The extremes come from different points, so no single point can produce either corner.
    const FVector Points[] = {{1, 1, 1}, {-2, 5, 0}, {3, -4, 2}, {0, 0, -8}};
    const FBox Box(Points, 4);
    ExpectSameBits(FVector(-2, -4, -8), Box.Min, "min");
    ExpectSameBits(FVector(3, 5, 2), Box.Max, "max");
}

TEST(Bounds, SphereOfPoints)
{
    const FVector Two[] = {{0, 0, 0}, {2, 0, 0}};
    const FSphere S(Two, 2);
    ExpectSameBits(FVector(1, 0, 0), S, "centre");
    // The box of the two points has its centre at (1, 0, 0). The farthest point lies 1 away, and
    // the radius is that distance enlarged by the factor 1.001.
    EXPECT_EQ(S.W, 1.001f);

    const FSphere None(nullptr, 0);
    ExpectSameBits(FVector(0, 0, 0), None, "empty");
    EXPECT_EQ(None.W, 0.0f);

    // The farthest point decides: centre (0,0,0) of the box, radius 5 from (3,4,0).
    const FVector Corners[] = {{-3, -4, 0}, {3, 4, 0}, {1, 0, 0}};
    EXPECT_EQ(FSphere(Corners, 3).W, static_cast<float>(5.0 * 1.001));
}

TEST(RandomUnitVector, UnitLengthFromWholeTriplesOfDraws)
{
    for (int32_t Seed = 1; Seed <= 200; Seed++)
    {
        appRandSeed(Seed);
        const FVector V = RandomUnitVector();
        EXPECT_NEAR(V.Size(), 1.0f, 1e-6f) << Seed;
        // Two draws in a row mark where the generator stood after the call; a single value could
        // turn up earlier in the sequence by chance.
        const int32_t NextA = appRand();
        const int32_t NextB = appRand();

        // Find where the generator stood: the draws taken must be a whole number of triples.
        appRandSeed(Seed);
        std::vector<int32_t> Sequence(64);
        for (int32_t& Value : Sequence)
            Value = appRand();
        // Searches the replayed sequence for the pair. The index where it is found is the number
        // of draws the call used, for example 3 if the first triple was accepted.
        int32_t Draws = 1;
        while (Draws + 1 < static_cast<int32_t>(Sequence.size()) && !(Sequence[Draws] == NextA && Sequence[Draws + 1] == NextB))
            Draws++;
        EXPECT_EQ(Draws % 3, 0) << Seed;
        // Without this check a failed search would pass, because it stops at 63, which is a
        // multiple of 3.
        EXPECT_LT(Draws + 1, static_cast<int32_t>(Sequence.size())) << Seed;
    }
}

TEST(MathClamp, Cases)
{
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    EXPECT_EQ(Clamp(2, 0, 3), 2);
    EXPECT_EQ(Clamp(2, 3, 0), 3); // Min wins when the bounds are crossed
}

// INT32_MIN is both a valid result, for -2147483648.0, and the answer for NaN, infinities and
// values out of range. The range applies to the rounded value: 2147483647.4 still fits, while
// 2147483647.5 does not.
TEST(MathRoundHalfEven, HalvesToEvenAndOutOfRangeGivesTheIndefiniteValue)
{
    struct FCase
    {
        double Value;
        int32_t Expected;
    };
    const FCase Cases[] = {
        {0.5, 0},
        {1.5, 2},
        {-2.5, -2},
        {2.4999, 2},
        {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {2147483647.5, INT32_MIN}, // rounds to 2^31, one past the range
        {2147483647.4, INT32_MAX},
        {-2147483648.5, INT32_MIN}, // halves to the even -2^31, still in range
        {-2147483649.0, INT32_MIN},
        {1e20, INT32_MIN},
        {-1e20, INT32_MIN},
        {std::nan(""), INT32_MIN},
        {INFINITY, INT32_MIN},
        {-INFINITY, INT32_MIN},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(appRoundHalfEven(Case.Value), Case.Expected) << Case.Value;
}

namespace
{
// Saves into a byte buffer, or loads back from it.
class FBufferArchive : public FArchive
{
public:
    // The version is set before anything is serialized, as the layout of some records depends on
    // it. The archive starts out saving.
    explicit FBufferArchive(int32_t Version) { PackageVersion = Version; Saving = 1; }

    void Serialize(void* V, int32_t Length) override
    {
        uint8_t* Data = static_cast<uint8_t*>(V);
        if (Saving)
            Bytes.insert(Bytes.end(), Data, Data + Length);
        else
        {
            // On a read past the end the assertion fails the test and returns before the copy,
            // leaving the destination and the position as they were.
            ASSERT_LE(Position + Length, static_cast<int32_t>(Bytes.size()));
            std::copy(Bytes.begin() + Position, Bytes.begin() + Position + Length, Data);
            Position += Length;
        }
    }

    // Switches both flags together and rewinds, keeping the saved bytes. Records must then be read
    // in the order they were written.
    void StartLoading()
    {
        Saving = 0;
        Loading = 1;
        Position = 0;
    }

    std::vector<uint8_t> Bytes;
    int32_t Position = 0;
};
} // namespace

TEST(MathArchive, RecordsRoundTripFieldByField)
{
    FBufferArchive Ar(73);
    FVector V(1.5f, -2.0f, 3.25f);
    FRotator R(-1, 65536, 123);
    FPlane P(1, 2, 3, 4);
    FCoords C(FVector(1, 2, 3), FVector(4, 5, 6), FVector(7, 8, 9), FVector(10, 11, 12));
    FScale S(FVector(2, 3, 4), 0.5f, 5);
    FColor Col(1, 2, 3, 4);
    Ar << V << R << P << C << S << Col;
    // The scale takes 17 bytes: three floats, the rate and one byte for the axis. Writing the
    // struct as it lies in memory would add padding after that byte.
    EXPECT_EQ(Ar.Bytes.size(), 12u + 12u + 16u + 48u + 17u + 4u); // no padding anywhere
    EXPECT_EQ(std::vector<uint8_t>(Ar.Bytes.end() - 4, Ar.Bytes.end()), (std::vector<uint8_t>{1, 2, 3, 4}));

    Ar.StartLoading();
    FVector V2;
    FRotator R2;
    FPlane P2;
    FCoords C2;
    FScale S2;
    FColor Col2;
    Ar << V2 << R2 << P2 << C2 << S2 << Col2;
    ExpectSameBits(V, V2, "vector");
    EXPECT_EQ(R2.Pitch, -1);
    EXPECT_EQ(R2.Yaw, 65536);
    EXPECT_EQ(R2.Roll, 123);
    EXPECT_EQ(P2.W, 4.0f);
    ExpectSameFrame(C, C2, "coords");
    EXPECT_EQ(S2.ShearRate, 0.5f);
    EXPECT_EQ(S2.ShearAxis, 5);
    ExpectSameBits(S.Scale, S2.Scale, "scale");
    EXPECT_EQ(Col2.A, 4);
}

TEST(MathArchive, BoxTakes25BytesAndSphereRadiusFollowsTheVersion)
{
    const FVector Points[] = {{1, 2, 3}, {-1, 5, 0}};
    FBox Box(Points, 2);
    FBufferArchive BoxAr(73);
    BoxAr << Box;
    // Two vectors of 12 bytes and one byte for the validity flag, which comes last and is 1 for a
    // box made from points.
    EXPECT_EQ(BoxAr.Bytes.size(), 25u);
    EXPECT_EQ(BoxAr.Bytes.back(), 1);

    struct FCase
    {
        int32_t Version;
        size_t Bytes;
        float LoadedW;
    };
    // Version 61 writes the centre alone, 12 bytes, and version 62 adds the radius for 16. The
    // radius preset before loading is 9 and the saved one 2.5, so the loaded value shows whether
    // it was read.
    for (const FCase& Case : {FCase{61, 12u, 9.0f}, FCase{62, 16u, 2.5f}})
    {
        FSphere Sphere;
        Sphere.X = 1;
        Sphere.W = 2.5f;
        FBufferArchive Ar(Case.Version);
        Ar << Sphere;
        EXPECT_EQ(Ar.Bytes.size(), Case.Bytes) << Case.Version;
        Ar.StartLoading();
        FSphere Loaded;
        Loaded.W = 9.0f; // an old package holds no radius: the value stays
        Ar << Loaded;
        EXPECT_EQ(Loaded.X, 1.0f);
        EXPECT_EQ(Loaded.W, Case.LoadedW) << Case.Version;
    }
}
