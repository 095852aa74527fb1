// Vector and rotator natives, run through their tokens. Lengths, dot products, reciprocal
// divisions and rotator scalings are checked against python3 (tests/tools/native_expect.py).
#include "NativeTestSupport.h"

#include <climits>

#include "VoText.h"

namespace
{
// Adds to the base fixture what vector and rotator operands need: Const appends a constant of
// either type, and Vector and Rotator step the assembled call and return its result. Operands that
// a native writes to are the locals V, V2, V3 and R, which keep their values between the calls of
// one test, so the order of those calls matters.
class NativeVectorTest : public FNativeTest
{
protected:
    FVector Vector(FScriptAssembler& Code) { return Eval<FVector>(Code); }
    FRotator Rotator(FScriptAssembler& Code) { return Eval<FRotator>(Code); }

    // Returns the assembler it was given, so calls nest: in Const(Const(Code.Native(N), A), B) the
    // innermost runs first and the tokens come out as N, A, B.
    static FScriptAssembler& Const(FScriptAssembler& Code, const FVector& Value)
    {
        return Code.VectorConst(Value.X, Value.Y, Value.Z);
    }
    static FScriptAssembler& Const(FScriptAssembler& Code, const FRotator& Value)
    {
        return Code.RotationConst(Value.Pitch, Value.Yaw, Value.Roll);
    }
};

// A tolerance of 0 asks for equal numbers but still accepts -0 for 0; a test that cares about the
// sign of zero has to look at the sign bit.
void ExpectNear(const FVector& A, const FVector& B, float Tolerance = 1e-5f)
{
    EXPECT_NEAR(A.X, B.X, Tolerance);
    EXPECT_NEAR(A.Y, B.Y, Tolerance);
    EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

// The tolerance is in rotator units, 65536 to a turn. Components are compared as plain numbers, so
// 65535 and -1 count as far apart although they name the same angle.
void ExpectNear(const FRotator& A, const FRotator& B, int32_t Tolerance = 2)
{
    EXPECT_NEAR(A.Pitch, B.Pitch, Tolerance);
    EXPECT_NEAR(A.Yaw, B.Yaw, Tolerance);
    EXPECT_NEAR(A.Roll, B.Roll, Tolerance);
}

// Exact and without folding: 65536 and 0 differ here, which the tests of unfolded arithmetic rely
// on.
bool operator==(const FRotator& A, const FRotator& B)
{
    return A.Pitch == B.Pitch && A.Yaw == B.Yaw && A.Roll == B.Roll;
}

// The second vector has whole lengths, 13 and 5 without Z. The squares of 1e20 exceed the float
// range and the square of 1e-20 falls below its normal range, so those results show in which
// precision the steps are computed.
const FVector SampleVectors[] = {{0, 0, 0}, {3, 4, 12}, {-1.5f, 0.1f, 1e-20f}, {1e20f, 1e20f, 1}, {0.3f, 0.7f, -0.9f}};

TEST_F(NativeVectorTest, LengthsAndDotMatchPython)
{
    // All cases go to python in one run. Each vector contributes eight, three lengths and then
    // five dot products, and the checking loops must walk the same order because only Index pairs
    // a result with its answer.
    std::vector<std::string> Cases;
    for (const FVector& A : SampleVectors)
    {
        const std::string Operands = " " + FloatBits(A.X) + " " + FloatBits(A.Y) + " " + FloatBits(A.Z);
        for (const char* Operation : {"vsize", "vsize2d", "vsizesq"})
            Cases.push_back(Operation + Operands);
        for (const FVector& B : SampleVectors)
            Cases.push_back("dot" + Operands + " " + FloatBits(B.X) + " " + FloatBits(B.Y) + " " + FloatBits(B.Z));
    }
    const std::vector<std::string> Expected = PythonExpectations(Cases);
    size_t Index = 0;
    for (const FVector& A : SampleVectors)
    {
        // Same order as the operation names "vsize", "vsize2d" and "vsizesq" above.
        for (int32_t Native : {OBJECT_NATIVE_VSize, OBJECT_NATIVE_VSize2D, OBJECT_NATIVE_VSizeSquared})
        {
            FScriptAssembler Code;
            Const(Code.Native(Native), A).EndParms();
            // Compares bits, so even a last-digit difference or a -0 in place of 0 fails; only
            // NaNs match loosely.
            EXPECT_TRUE(SameFloat(Eval<float>(Code), FloatFromBits(Expected[Index]))) << Cases[Index];
            Index++;
        }
        for (const FVector& B : SampleVectors)
        {
            FScriptAssembler Code;
            Const(Const(Code.Native(OBJECT_NATIVE_Dot_VectorVector), A), B).EndParms();
            EXPECT_TRUE(SameFloat(Eval<float>(Code), FloatFromBits(Expected[Index]))) << Cases[Index];
            Index++;
        }
    }
}

// Division multiplies by the reciprocal rounded to float, which differs from dividing.
TEST_F(NativeVectorTest, DivisionByReciprocalMatchesPython)
{
    // The reciprocals of 3, 0.1, 7 and -49 are inexact in float, so rounding twice can show; 0 has
    // no finite reciprocal at all.
    const float Divisors[] = {3.0f, 0.1f, 7.0f, 0.0f, -49.0f};
    const FVector A(1.0f, 10.0f, 1e-3f);
    std::vector<std::string> Cases;
    // The divisor is the outer loop, so the answer for component c under divisor d is at d * 3 +
    // c: for 10 / 7 that is 2 * 3 + 1 = 7.
    for (float Divisor : Divisors)
        for (float Component : {A.X, A.Y, A.Z})
            Cases.push_back("vdiv " + FloatBits(Component) + " " + FloatBits(Divisor));
    const std::vector<std::string> Expected = PythonExpectations(Cases);
    for (size_t d = 0; d < std::size(Divisors); d++)
    {
        FScriptAssembler Code;
        Const(Code.Native(OBJECT_NATIVE_Divide_VectorFloat), A).FloatConst(Divisors[d]).EndParms();
        const FVector Quotient = Vector(Code);
        const float Components[] = {Quotient.X, Quotient.Y, Quotient.Z};
        for (int32_t c = 0; c < 3; c++)
            EXPECT_TRUE(SameFloat(Components[c], FloatFromBits(Expected[d * 3 + c]))) << Cases[d * 3 + c];
    }
}

TEST_F(NativeVectorTest, ComponentArithmetic)
{
    // Small whole numbers, exact in float, so the results can be checked with tolerance 0.
    const FVector A(1, -2, 3), B(4, 5, -6);
    FScriptAssembler Add, Subtract, Times, Scaled, ScaledFirst, Negated, Cross;
    Const(Const(Add.Native(OBJECT_NATIVE_Add_VectorVector), A), B).EndParms();
    Const(Const(Subtract.Native(OBJECT_NATIVE_Subtract_VectorVector), A), B).EndParms();
    Const(Const(Times.Native(OBJECT_NATIVE_Multiply_VectorVector), A), B).EndParms();
    Const(Scaled.Native(OBJECT_NATIVE_Multiply_VectorFloat), A).FloatConst(2).EndParms();
    // The scalar is the first operand of this native, so its token has to precede the vector's.
    Const(ScaledFirst.Native(OBJECT_NATIVE_Multiply_FloatVector).FloatConst(2), A).EndParms();
    Const(Negated.Native(OBJECT_NATIVE_Subtract_PreVector), FVector(0, 1, -1)).EndParms();
    // X cross Y is Z; with the operands swapped the result would be -Z.
    Const(Const(Cross.Native(OBJECT_NATIVE_Cross_VectorVector), FVector(1, 0, 0)), FVector(0, 1, 0)).EndParms();
    ExpectNear(Vector(Add), FVector(5, 3, -3), 0);
    ExpectNear(Vector(Subtract), FVector(-3, -7, 9), 0);
    ExpectNear(Vector(Times), FVector(4, -10, -18), 0);
    ExpectNear(Vector(Scaled), FVector(2, -4, 6), 0);
    ExpectNear(Vector(ScaledFirst), FVector(2, -4, 6), 0);
    ExpectNear(Vector(Cross), FVector(0, 0, 1), 0);
    // Negating 0 must give -0, which subtracting from zero would not (0 - 0 is +0). ExpectNear
    // cannot tell the two apart.
    EXPECT_TRUE(std::signbit(Vector(Negated).X));
}

TEST_F(NativeVectorTest, EqualityHasNoTolerance)
{
    // Close differs from A by a single float step in Y, the smallest difference there is at 2.
    const FVector A(1, 2, 3), Close(1, std::nextafter(2.0f, 3.0f), 3), WithNaN(NAN, 2, 3);
    // Runs both operators on the same operands and checks that they are opposites, also for NaN,
    // before returning the answer of the equality.
    const auto Equal = [&](const FVector& X, const FVector& Y) {
        FScriptAssembler Code;
        Const(Const(Code.Native(OBJECT_NATIVE_EqualEqual_VectorVector), X), Y).EndParms();
        FScriptAssembler Not;
        Const(Const(Not.Native(OBJECT_NATIVE_NotEqual_VectorVector), X), Y).EndParms();
        const UBOOL Result = Eval<UBOOL>(Code);
        EXPECT_EQ(Eval<UBOOL>(Not), !Result);
        return Result;
    };
    EXPECT_EQ(Equal(A, A), 1);
    EXPECT_EQ(Equal(A, Close), 0);
    // Together with the next line this shows a comparison by number, not by bytes: a NaN differs
    // from itself although the bits agree, and 0 equals -0 although they do not.
    EXPECT_EQ(Equal(WithNaN, WithNaN), 0);
    EXPECT_EQ(Equal(FVector(0, 0, 0), FVector(-0.0f, 0, 0)), 1);
}

TEST_F(NativeVectorTest, AssignmentsWriteTheVariable)
{
    // V carries over from step to step, so each call must be evaluated exactly once and in this
    // order: (1,2,3), (2,3,4), (4,6,8), (1,1.5,2), (2,0,-2), (0,0,0).
    LocalVector() = FVector(1, 2, 3);
    FScriptAssembler Add, Scale, Divide, Times, Subtract;
    Const(Add.Native(OBJECT_NATIVE_AddEqual_VectorVector).Local(V), FVector(1, 1, 1)).EndParms();
    ExpectNear(Vector(Add), FVector(2, 3, 4), 0);
    Scale.Native(OBJECT_NATIVE_MultiplyEqual_VectorFloat).Local(V).FloatConst(2).EndParms();
    ExpectNear(Vector(Scale), FVector(4, 6, 8), 0);
    // The reciprocal of 4 is exact in float, so tolerance 0 holds here too.
    Divide.Native(OBJECT_NATIVE_DivideEqual_VectorFloat).Local(V).FloatConst(4).EndParms();
    ExpectNear(Vector(Divide), FVector(1, 1.5f, 2), 0);
    Const(Times.Native(OBJECT_NATIVE_MultiplyEqual_VectorVector).Local(V), FVector(2, 0, -1)).EndParms();
    ExpectNear(Vector(Times), FVector(2, 0, -2), 0);
    Const(Subtract.Native(OBJECT_NATIVE_SubtractEqual_VectorVector).Local(V), FVector(2, 0, -2)).EndParms();
    ExpectNear(Vector(Subtract), FVector(0, 0, 0), 0);
    // The checks above looked at the returned values; this one reads the variable itself.
    ExpectNear(LocalVector(), FVector(0, 0, 0), 0);
}

TEST_F(NativeVectorTest, NormalInvertAndMirror)
{
    FScriptAssembler Unit, Tiny, Mirror;
    Const(Unit.Native(OBJECT_NATIVE_Normal), FVector(3, 0, 4)).EndParms();
    // Too short to be normalised: the expected result is the zero vector, not (0, 0, 1).
    Const(Tiny.Native(OBJECT_NATIVE_Normal), FVector(0, 0, 1e-5f)).EndParms();
    // The normal has length 2 on purpose. Made unit first, it turns Y from 1 into 1 - 2 * 1 = -1;
    // used as it is, it would give 1 - 2 * 2 * 2 = -7.
    Const(Const(Mirror.Native(OBJECT_NATIVE_MirrorVectorByNormal), FVector(1, 1, 0)), FVector(0, 2, 0)).EndParms();
    ExpectNear(Vector(Unit), FVector(0.6f, 0, 0.8f));
    ExpectNear(Vector(Tiny), FVector(0, 0, 0), 0);
    ExpectNear(Vector(Mirror), FVector(1, -1, 0));

    // Three perpendicular axes of lengths 2, 4 and 8 form a diagonal matrix, whose inverse has
    // 1/2, 1/4 and 1/8 in the same places. The native writes back into its operands, hence locals
    // and no result.
    LocalVector(V) = FVector(2, 0, 0);
    LocalVector(V2) = FVector(0, 4, 0);
    LocalVector(V3) = FVector(0, 0, 8);
    FScriptAssembler Invert;
    Invert.Native(OBJECT_NATIVE_Invert).Local(V).Local(V2).Local(V3).EndParms();
    Run(Invert, nullptr);
    ExpectNear(LocalVector(V), FVector(0.5f, 0, 0));
    ExpectNear(LocalVector(V2), FVector(0, 0.25f, 0));
    ExpectNear(LocalVector(V3), FVector(0, 0, 0.125f));
}

// Three draws per attempt, repeated until the point lies in the unit ball.
TEST_F(NativeVectorTest, VRandDrawsUntilInsideTheBall)
{
    // The loop predicts what the native will draw from this seed; seeding again below lets the
    // native draw the same numbers.
    appRandSeed(4242);
    FVector Point;
    float Square;
    int32_t Attempts = 0;
    do
    {
        // Separate statements fix the order of the draws. 2 * r - 1 stretches 0..1 to -1..1.
        Point.X = 2 * appRandFloat() - 1; // in this order: X, Y, Z
        Point.Y = 2 * appRandFloat() - 1;
        Point.Z = 2 * appRandFloat() - 1;
        Square = Point.X * Point.X + Point.Y * Point.Y + Point.Z * Point.Z;
        Attempts++;
    } while (Square > 1.0f);
    // The draw that follows the last attempt. If the native made one attempt more or fewer, the
    // final check would see a different number.
    const int32_t Next = appRand();
    appRandSeed(4242);
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_VRand).EndParms();
    // The reciprocal root is taken in double and rounded to float once; with tolerance 0, a root
    // taken in float could differ in the last bit.
    ExpectNear(Vector(Code), Point * static_cast<float>(1.0 / std::sqrt(static_cast<double>(Square))), 0);
    EXPECT_EQ(appRand(), Next) << Attempts << " attempts";
}

TEST_F(NativeVectorTest, TurningByARotatorAndBack)
{
    FScriptAssembler Turn, Back, Trip;
    // 16384 is a quarter of the 65536 units in a turn, so this yaw takes X to Y; the next
    // expression undoes it.
    Const(Const(Turn.Native(OBJECT_NATIVE_GreaterGreater_VectorRotator), FVector(1, 0, 0)), FRotator(0, 16384, 0))
        .EndParms();
    ExpectNear(Vector(Turn), FVector(0, 1, 0));
    Const(Const(Back.Native(OBJECT_NATIVE_LessLess_VectorRotator), FVector(0, 1, 0)), FRotator(0, 16384, 0))
        .EndParms();
    ExpectNear(Vector(Back), FVector(1, 0, 0));
    // All three components are non-zero, so undoing the turns in the wrong order would not lead
    // back to the start.
    const FRotator Odd(1234, -20000, 7000);
    // The outer native's token comes first and the whole inner call is its first operand. The
    // first EndParms closes only the inner call; the rotator after it is the outer call's second
    // operand.
    Trip.Native(OBJECT_NATIVE_LessLess_VectorRotator);
    Const(Const(Trip.Native(OBJECT_NATIVE_GreaterGreater_VectorRotator), FVector(3, -4, 5)), Odd).EndParms();
    Const(Trip, Odd).EndParms();
    // Two turns add up their rounding, hence the wider tolerance.
    ExpectNear(Vector(Trip), FVector(3, -4, 5), 1e-4f);
}

TEST_F(NativeVectorTest, RotatorArithmeticNeverFoldsATurn)
{
    FScriptAssembler Add, Equal, Subtract;
    Const(Const(Add.Native(OBJECT_NATIVE_Add_RotatorRotator), FRotator(65535, 0, 0)), FRotator(1, 0, 0)).EndParms();
    EXPECT_TRUE(Rotator(Add) == FRotator(65536, 0, 0));
    // 65536 and 0 point the same way but are not equal, since the components are compared as they
    // are.
    Const(Const(Equal.Native(OBJECT_NATIVE_EqualEqual_RotatorRotator), FRotator(65536, 0, 0)), FRotator(0, 0, 0))
        .EndParms();
    EXPECT_EQ(Eval<UBOOL>(Equal), 0);
    // INT_MIN - 1 wraps around to INT_MAX instead of stopping at the limit.
    Const(Const(Subtract.Native(OBJECT_NATIVE_Subtract_RotatorRotator), FRotator(INT_MIN, 0, 5)), FRotator(1, 0, 7))
        .EndParms();
    EXPECT_TRUE(Rotator(Subtract) == FRotator(INT_MAX, 0, -2));

    FScriptAssembler Normalize;
    // Normalize is bound by name and called through a FinalFunction token. It folds into
    // -32768..32767: 65535 - 65536 = -1, 32768 - 65536 = -32768 and -32769 + 65536 = 32767.
    Const(Normalize.FinalFunction(BoundByName("Normalize")), FRotator(65535, 32768, -32769)).EndParms();
    EXPECT_TRUE(Rotator(Normalize) == FRotator(-1, -32768, 32767));

    // R keeps the sum for the subtraction that follows, and the last check reads the variable, not
    // the returned value.
    LocalRotator() = FRotator(1, 2, 3);
    FScriptAssembler AddEqual, SubtractEqual;
    Const(AddEqual.Native(OBJECT_NATIVE_AddEqual_RotatorRotator).Local(R), FRotator(10, 20, 30)).EndParms();
    EXPECT_TRUE(Rotator(AddEqual) == FRotator(11, 22, 33));
    Const(SubtractEqual.Native(OBJECT_NATIVE_SubtractEqual_RotatorRotator).Local(R), FRotator(11, 0, 0)).EndParms();
    EXPECT_TRUE(Rotator(SubtractEqual) == FRotator(0, 22, 33));
    EXPECT_TRUE(LocalRotator() == FRotator(0, 22, 33));
}

// Scaling converts each component to float, multiplies (division: by the reciprocal) and
// truncates; NaN and out-of-range products give INT_MIN.
TEST_F(NativeVectorTest, RotatorScalingMatchesPython)
{
    // Small odd values show truncation toward zero: half of 3, -3 and 1 is 1.5, -1.5 and 0.5,
    // which become 1, -1 and 0.
    const FRotator Start(3, -3, 1);
    // 3 * 1e10 is out of the int32 range, and so is a division by 0; NaN and infinity cover
    // operands that are not finite.
    const float Factors[] = {0.5f, -0.5f, 3.0f, 0.0f, 1e10f, NAN, INFINITY};
    std::vector<std::string> Cases;
    // Operation, factor, component, outermost first: 2 * 7 * 3 = 42 cases. The natives below are
    // listed in the order of the operations, and each call uses up three answers.
    for (const char* Operation : {"rmul", "rdiv"})
        for (float Factor : Factors)
            for (int32_t Component : {Start.Pitch, Start.Yaw, Start.Roll})
                Cases.push_back(std::string(Operation) + " " + std::to_string(Component) + " " + FloatBits(Factor));
    const std::vector<std::string> Expected = PythonExpectations(Cases);
    size_t Index = 0;
    for (int32_t Native : {OBJECT_NATIVE_Multiply_RotatorFloat, OBJECT_NATIVE_Divide_RotatorFloat})
        for (float Factor : Factors)
        {
            FScriptAssembler Code;
            Const(Code.Native(Native), Start).FloatConst(Factor).EndParms();
            const FRotator Scaled = Rotator(Code);
            EXPECT_EQ(std::to_string(Scaled.Pitch), Expected[Index]) << Cases[Index];
            EXPECT_EQ(std::to_string(Scaled.Yaw), Expected[Index + 1]) << Cases[Index + 1];
            EXPECT_EQ(std::to_string(Scaled.Roll), Expected[Index + 2]) << Cases[Index + 2];
            Index += 3;
        }

    FScriptAssembler First, Assign, DivideAssign;
    Const(First.Native(OBJECT_NATIVE_Multiply_FloatRotator).FloatConst(0.5f), Start).EndParms();
    EXPECT_TRUE(Rotator(First) == FRotator(1, -1, 0));
    LocalRotator() = Start;
    Assign.Native(OBJECT_NATIVE_MultiplyEqual_RotatorFloat).Local(R).FloatConst(4).EndParms();
    EXPECT_TRUE(Rotator(Assign) == FRotator(12, -12, 4));
    // Starts from the truncated (12, -12, 4) that the multiplication left in R: 12 / 8 = 1.5 gives
    // 1, -1.5 gives -1 and 0.5 gives 0.
    DivideAssign.Native(OBJECT_NATIVE_DivideEqual_RotatorFloat).Local(R).FloatConst(8).EndParms();
    EXPECT_TRUE(Rotator(DivideAssign) == FRotator(1, -1, 0));
    EXPECT_TRUE(LocalRotator() == FRotator(1, -1, 0));
}

TEST_F(NativeVectorTest, AxesAndRotationsAgree)
{
    // The pitch stays far from a quarter turn, where yaw and roll could no longer be told apart
    // from the axes.
    const FRotator Turn(2000, 16384, -3000);
    FScriptAssembler Axes;
    // GetAxes writes the three axes into the locals and OrthoRotation reads them from there, so
    // this call has to run before Back is evaluated.
    Const(Axes.Native(OBJECT_NATIVE_GetAxes), Turn).Local(V).Local(V2).Local(V3).EndParms();
    Run(Axes, nullptr);
    FScriptAssembler Back;
    Back.FinalFunction(BoundByName("OrthoRotation")).Local(V).Local(V2).Local(V3).EndParms();
    ExpectNear(Rotator(Back), Turn);

    // GetUnAxes gives the inverse turn: its X axis turned back by the rotator is X.
    FScriptAssembler UnAxes;
    // Overwrites the axes from above. A quarter yaw takes X to Y, so its inverse takes X to -Y.
    Const(UnAxes.Native(OBJECT_NATIVE_GetUnAxes), FRotator(0, 16384, 0)).Local(V).Local(V2).Local(V3).EndParms();
    Run(UnAxes, nullptr);
    ExpectNear(LocalVector(V), FVector(0, -1, 0));

    FScriptAssembler Compose;
    // Both turns are about the same axis, so the yaws simply add: 8192 + 8192 = 16384. The order
    // of composition does not show here.
    Const(Const(Compose.Native(OBJECT_NATIVE_Multiply_RotatorRotator), FRotator(0, 8192, 0)), FRotator(0, 8192, 0))
        .EndParms();
    ExpectNear(Rotator(Compose), FRotator(0, 16384, 0));
}

// Yaw is drawn first, then pitch, then roll only when asked for; components are even.
TEST_F(NativeVectorTest, RotRandDrawsInItsOrder)
{
    for (bool WithRoll : {false, true})
    {
        appRandSeed(99);
        // Declarators are initialised from left to right, so these are four draws in a fixed
        // order. Third becomes the roll when one is asked for; otherwise it is the first number
        // the native leaves undrawn.
        const int32_t Yaw = 2 * appRand(), Pitch = 2 * appRand(), Third = appRand(), Fourth = appRand();
        appRandSeed(99);
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_RotRand);
        // Chosen for its side effect: exactly one flag token is appended.
        WithRoll ? Code.True() : Code.False();
        Code.EndParms();
        EXPECT_TRUE(Rotator(Code) == FRotator(Pitch, Yaw, WithRoll ? 2 * Third : 0)) << WithRoll;
        // Checks how many numbers were drawn: three with roll, so Fourth is next, and two without,
        // so Third is.
        EXPECT_EQ(appRand(), WithRoll ? Fourth : Third) << WithRoll;
    }

    // The roll flag left out: false.
    appRandSeed(5);
    FScriptAssembler Omitted;
    Omitted.Native(OBJECT_NATIVE_RotRand).EndParms();
    EXPECT_EQ(Rotator(Omitted).Roll, 0);
}
}
