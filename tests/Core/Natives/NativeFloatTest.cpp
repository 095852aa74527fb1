// Float natives, run through their tokens. The tables are checked against python3, which
// emulates single precision by rounding each double step through struct
// (tests/tools/native_expect.py); NaN and infinities are among the operands.
#include "NativeTestSupport.h"

#include "VoText.h"

namespace
{
// Each test assembles a native call as bytecode and evaluates it in the fixture. Hand-written
// expectations go through Call by way of Float or Bool, while operand tables go to
// CheckAgainstPython, which runs the same operands through python and through the native and
// compares the two.
class NativeFloatTest : public FNativeTest
{
protected:
    // Emits the native's token, then the operands as float constants in the order given, then the
    // end of the parameters. The number of operands must fit the native, since it reads them
    // straight from this stream.
    FScriptAssembler Call(int32_t Native, std::initializer_list<float> Operands)
    {
        FScriptAssembler Code;
        Code.Native(Native);
        for (float Operand : Operands)
            Code.FloatConst(Operand);
        Code.EndParms();
        return Code;
    }

    float Float(int32_t Native, std::initializer_list<float> Operands) { return Eval<float>(Call(Native, Operands)); }
    // Only for natives that yield a UBOOL: the type given to Eval decides how the result is read
    // back, so a float native needs Float instead.
    UBOOL Bool(int32_t Native, std::initializer_list<float> Operands) { return Eval<UBOOL>(Call(Native, Operands)); }

    // Every case against python: a float result compared bit for bit, a bool as 0 or 1.
    void CheckAgainstPython(const std::vector<std::pair<std::string, int32_t>>& Operators, bool BoolResult,
                            const std::vector<std::vector<float>>& OperandLists)
    {
        // The case lines are collected before any native runs, so that a single PythonExpectations
        // call answers the whole table.
        std::vector<std::string> Cases;
        for (const auto& [Python, Native] : Operators)
            for (const std::vector<float>& Operands : OperandLists)
            {
                // A case is the operator's python name followed by the operands' bit patterns.
                // Bits rather than decimal text carry -0.0, NaN and subnormals across unchanged.
                std::string Case = Python;
                for (float Operand : Operands)
                    Case += " " + FloatBits(Operand);
                Cases.push_back(Case);
            }
        const std::vector<std::string> Expected = PythonExpectations(Cases);
        // This second pass must nest its loops exactly as the first did, because Index is the only
        // link between a result and its case. With the 169 lists of Pairs, list 5 of the third
        // operator is case 2 * 169 + 5 = 343, counting lists from 0.
        size_t Index = 0;
        for (const auto& [Python, Native] : Operators)
            for (const std::vector<float>& Operands : OperandLists)
            {
                FScriptAssembler Code;
                Code.Native(Native);
                for (float Operand : Operands)
                    Code.FloatConst(Operand);
                Code.EndParms();
                // A bool comes back from python as decimal text and is compared as text, a float
                // as bits. SameFloat stands in for ==, which would fail on two NaNs and would take
                // -0.0 for 0.0.
                if (BoolResult)
                    EXPECT_EQ(std::to_string(Eval<UBOOL>(Code)), Expected[Index]) << Cases[Index];
                else
                {
                    const float Value = Eval<float>(Code);
                    EXPECT_TRUE(SameFloat(Value, FloatFromBits(Expected[Index])))
                        << Cases[Index] << " gave " << FloatBits(Value) << ", python " << Expected[Index];
                }
                Index++;
            }
    }
};

// Chosen for the edges of single precision: 1e-8 vanishes when added to 1, 2.5e-39 is subnormal,
// 1e30 squared overflows, and 3e38 lies so near the maximum that doubling it gives infinity.
const float Samples[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 3.3999f, 1e-8f, 2.5e-39f, 1e30f, 3e38f,
                         INFINITY, -INFINITY, NAN};

// Ordered pairs, each value with itself included: 13 * 13 = 169. Both orders are needed because
// subtraction, division and remainder are not symmetric, and a NaN may stand on either side.
std::vector<std::vector<float>> Pairs()
{
    std::vector<std::vector<float>> Result;
    for (float A : Samples)
        for (float B : Samples)
            Result.push_back({A, B});
    return Result;
}

std::vector<std::vector<float>> Singles()
{
    std::vector<std::vector<float>> Result;
    for (float A : Samples)
        Result.push_back({A});
    // Adds operands that suit the one-argument functions, making 20 in all. exp(100) overflows a
    // float and exp(-88) is subnormal; 1.5707964 is the float nearest to half pi, where tan is
    // huge; -0.7 lies outside the domain of the logarithm and the square root.
    for (float A : {0.5f, -0.7f, 2.0f, 100.0f, -88.0f, 1.5707964f, 1e-3f})
        Result.push_back({A});
    return Result;
}

TEST_F(NativeFloatTest, ArithmeticMatchesPython)
{
    CheckAgainstPython({{"fadd", OBJECT_NATIVE_Add_FloatFloat},
                        {"fsub", OBJECT_NATIVE_Subtract_FloatFloat},
                        {"fmul", OBJECT_NATIVE_Multiply_FloatFloat},
                        {"fdiv", OBJECT_NATIVE_Divide_FloatFloat},
                        {"pow", OBJECT_NATIVE_MultiplyMultiply_FloatFloat},
                        {"mod", OBJECT_NATIVE_Percent_FloatFloat},
                        {"fmin", OBJECT_NATIVE_FMin},
                        {"fmax", OBJECT_NATIVE_FMax}},
                       false, Pairs());
}

TEST_F(NativeFloatTest, ComparisonsMatchPython)
{
    // The true makes CheckAgainstPython read a UBOOL. Of the 169 pairs 25 hold a NaN, where less,
    // equal and not-equal cannot be derived from one another by simple negation or swapping.
    CheckAgainstPython({{"compeq", OBJECT_NATIVE_ComplementEqual_FloatFloat},
                        {"fless", OBJECT_NATIVE_Less_FloatFloat},
                        {"fequal", OBJECT_NATIVE_EqualEqual_FloatFloat},
                        {"fnotequal", OBJECT_NATIVE_NotEqual_FloatFloat}},
                       true, Pairs());
}

TEST_F(NativeFloatTest, FunctionsMatchPython)
{
    CheckAgainstPython({{"fneg", OBJECT_NATIVE_Subtract_PreFloat},
                        {"abs", OBJECT_NATIVE_Abs},
                        {"sin", OBJECT_NATIVE_Sin},
                        {"cos", OBJECT_NATIVE_Cos},
                        {"tan", OBJECT_NATIVE_Tan},
                        {"atan", OBJECT_NATIVE_Atan},
                        {"exp", OBJECT_NATIVE_Exp},
                        {"loge", OBJECT_NATIVE_Loge},
                        {"sqrt", OBJECT_NATIVE_Sqrt},
                        {"square", OBJECT_NATIVE_Square}},
                       false, Singles());
}

TEST_F(NativeFloatTest, ClampLerpAndSmerpMatchPython)
{
    // 6 * 3 * 3 = 54 triples. The factors 2 and -0.3 lie outside 0 to 1, and bounds such as 10 and
    // 0 run downwards, so extrapolation and reversed ends are covered too.
    std::vector<std::vector<float>> Triples;
    for (float A : {0.0f, 0.25f, 0.5f, 2.0f, -0.3f, 0.7311f})
        for (float Low : {0.0f, -3.5f, 10.0f})
            for (float High : {0.0f, 16.0f, 7.125f})
                Triples.push_back({A, Low, High});
    CheckAgainstPython({{"lerp", OBJECT_NATIVE_Lerp}, {"smerp", OBJECT_NATIVE_Smerp}}, false, Triples);

    // The clamps have their own table because the bounds matter as a pair: in order, reversed, and
    // with a NaN as the lower one.
    std::vector<std::vector<float>> Clamps;
    for (float Value : {-1.0f, 0.0f, 5.0f, 15.0f, NAN})
        for (const auto& [Low, High] : {std::pair(0.0f, 10.0f), std::pair(10.0f, 0.0f), std::pair(NAN, 1.0f)})
            Clamps.push_back({Value, Low, High});
    CheckAgainstPython({{"fclamp", OBJECT_NATIVE_FClamp}}, false, Clamps);
}

TEST_F(NativeFloatTest, DecisiveValues)
{
    // The two cases pin the tolerance of the approximate comparison between 0.00005, which still
    // counts as equal, and 0.0002, which does not.
    EXPECT_EQ(Bool(OBJECT_NATIVE_ComplementEqual_FloatFloat, {1.0f, 1.00005f}), 1);
    EXPECT_EQ(Bool(OBJECT_NATIVE_ComplementEqual_FloatFloat, {1.0f, 1.0002f}), 0);
    EXPECT_EQ(Bool(OBJECT_NATIVE_EqualEqual_FloatFloat, {0.0f, -0.0f}), 1);
    EXPECT_EQ(Bool(OBJECT_NATIVE_NotEqual_FloatFloat, {NAN, NAN}), 1);
    // Negation has to flip the sign bit: computing 0 - x would give +0.0 here. signbit is needed
    // because -0.0 == 0.0 holds.
    EXPECT_TRUE(std::signbit(Float(OBJECT_NATIVE_Subtract_PreFloat, {0.0f})));
    EXPECT_FALSE(std::signbit(Float(OBJECT_NATIVE_Abs, {-0.0f})));
    // With reversed bounds the lower bound is tested first: 15 is not below 10 but is above 0, so
    // it gives 0, while 5 is below 10 and gives 10.
    EXPECT_EQ(Float(OBJECT_NATIVE_FClamp, {15.0f, 10.0f, 0.0f}), 0.0f);
    EXPECT_EQ(Float(OBJECT_NATIVE_FClamp, {5.0f, 10.0f, 0.0f}), 10.0f);
    // Smerp weighs the factor as 3a^2 - 2a^3. For 0.25 that is 0.1875 - 0.03125 = 0.15625, and
    // times 16 gives 2.5, where a linear blend would give 4.
    EXPECT_EQ(Float(OBJECT_NATIVE_Smerp, {0.5f, 0.0f, 10.0f}), 5.0f);
    EXPECT_EQ(Float(OBJECT_NATIVE_Smerp, {0.25f, 0.0f, 16.0f}), 2.5f);
    // Lerp does not clamp its factor: 0 + 2 * (10 - 0) = 20.
    EXPECT_EQ(Float(OBJECT_NATIVE_Lerp, {2.0f, 0.0f, 10.0f}), 20.0f);
    // The remainder takes the sign of the dividend: -7.5 = -3 * 2 - 1.5. A floored modulo would
    // give 0.5.
    EXPECT_EQ(Float(OBJECT_NATIVE_Percent_FloatFloat, {-7.5f, 2.0f}), -1.5f);
    EXPECT_TRUE(std::isinf(Float(OBJECT_NATIVE_Divide_FloatFloat, {1.0f, 0.0f})));
}

TEST_F(NativeFloatTest, AssignmentsWriteTheVariable)
{
    struct FCase
    {
        int32_t Native;
        float Start, Operand, Expected;
    } const Cases[] = {
        {OBJECT_NATIVE_AddEqual_FloatFloat, 1.5f, 2.0f, 3.5f},
        {OBJECT_NATIVE_SubtractEqual_FloatFloat, 1.5f, 2.0f, -0.5f},
        {OBJECT_NATIVE_MultiplyEqual_FloatFloat, 1.5f, -2.0f, -3.0f},
        {OBJECT_NATIVE_DivideEqual_FloatFloat, 1.0f, 0.0f, INFINITY},
    };
    for (const FCase& Case : Cases)
    {
        // Set anew for each case, since the previous native has overwritten the variable.
        Local<float>(F) = Case.Start;
        FScriptAssembler Code;
        Code.Native(Case.Native).Local(F).FloatConst(Case.Operand).EndParms();
        // An assignment native both yields the new value and stores it, so the result and the
        // variable are checked apart. The expected values are exact in a float, which makes plain
        // equality enough.
        EXPECT_EQ(Eval<float>(Code), Case.Expected) << Case.Native;
        EXPECT_EQ(Local<float>(F), Case.Expected) << Case.Native;
    }
}

// One draw per FRand: k / 32767, so the sequence from a seed repeats.
TEST_F(NativeFloatTest, FRandDrawsOnce)
{
    // Two direct draws record the sequence, then the same seed replays it with FRand taking the
    // first. Had FRand drawn twice, the appRand after it would give the third value and not
    // Second.
    appRandSeed(77);
    const float First = appRandFloat();
    const int32_t Second = appRand();
    appRandSeed(77);
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_FRand).EndParms();
    EXPECT_EQ(Eval<float>(Code), First);
    EXPECT_EQ(appRand(), Second);
}
}
