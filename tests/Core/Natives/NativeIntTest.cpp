// Byte, int and bool natives, run through their tokens. The int tables are checked against
// python3's arithmetic on 32-bit values (tests/tools/native_expect.py).
#include "NativeTestSupport.h"

#include <climits>

#include "VoText.h"

namespace
{
// The helpers differ by operand shape: Binary and Unary pass int constants, while ByteAssign and
// IntAssign load a local variable, run an assignment on it and return the value yielded. What the
// native stored stays in that variable for the test to read afterwards.
class NativeIntTest : public FNativeTest
{
protected:
    // Also serves the comparison natives, whose 0 or 1 is read as an int32_t here.
    int32_t Binary(int32_t Native, int32_t A, int32_t Bv)
    {
        FScriptAssembler Code;
        Code.Native(Native).IntConst(A).IntConst(Bv).EndParms();
        return Eval<int32_t>(Code);
    }

    int32_t Unary(int32_t Native, int32_t A)
    {
        FScriptAssembler Code;
        Code.Native(Native).IntConst(A).EndParms();
        return Eval<int32_t>(Code);
    }

    // An assignment operator on the local byte B: the value it yields.
    uint8_t ByteAssign(int32_t Native, uint8_t Start, const uint8_t* Operand = nullptr)
    {
        // The start value is stored before the code runs, so a call does not depend on what an
        // earlier case left behind.
        Local<uint8_t>(B) = Start;
        FScriptAssembler Code;
        Code.Native(Native).Local(B);
        // A null operand means that the native takes the variable alone, as ++ and -- do. Passing
        // a pointer keeps that apart from an operand of 0, which the division case needs.
        if (Operand)
            Code.ByteConst(*Operand);
        Code.EndParms();
        return Eval<uint8_t>(Code);
    }

    // For ++ and --, which take no second operand. The return value is what the operator yields;
    // for the postfix forms it differs from what the variable holds afterwards.
    int32_t IntAssign(int32_t Native, int32_t Start)
    {
        Local<int32_t>(I) = Start;
        FScriptAssembler Code;
        Code.Native(Native).Local(I).EndParms();
        return Eval<int32_t>(Code);
    }

    UBOOL Bool(int32_t Native, UBOOL A, UBOOL Bv)
    {
        FScriptAssembler Code;
        Code.Native(Native).IntConst(A).IntConst(Bv).EndParms();
        return Eval<UBOOL>(Code);
    }
};

// Ties the name that the python script knows to the native's number. A wrong pairing would compare
// one operator with the expected values of another.
struct FIntOperator
{
    const char* Python;
    int32_t Native;
};

TEST_F(NativeIntTest, BinaryOperatorsMatchPythonOn32BitValues)
{
    const FIntOperator Operators[] = {
        {"add", OBJECT_NATIVE_Add_IntInt},       {"sub", OBJECT_NATIVE_Subtract_IntInt},
        {"mul", OBJECT_NATIVE_Multiply_IntInt},  {"div", OBJECT_NATIVE_Divide_IntInt},
        {"shl", OBJECT_NATIVE_LessLess_IntInt},  {"shr", OBJECT_NATIVE_GreaterGreater_IntInt},
        {"ushr", OBJECT_NATIVE_GreaterGreaterGreater_IntInt},
        {"and", OBJECT_NATIVE_And_IntInt},       {"or", OBJECT_NATIVE_Or_IntInt},
        {"xor", OBJECT_NATIVE_Xor_IntInt},       {"less", OBJECT_NATIVE_Less_IntInt},
        {"greater", OBJECT_NATIVE_Greater_IntInt},
    };
    // 31, 32 and 33 straddle the word width for the shifts, 65536 squared is 2^32 and wraps to 0,
    // and INT_MIN by -1 is a quotient that does not fit. 14 values make 196 pairs, and 12
    // operators 2352 cases.
    const int32_t Values[] = {0, 1, -1, 2, -7, 7, 31, 32, 33, -8, 65536, 123456789, INT_MAX, INT_MIN};
    std::vector<std::string> Cases;
    // Holds the native and operands of the case at the same index in Cases. Both are filled in the
    // same step, so one flat loop can replay them against the answers.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> Runs;
    for (const FIntOperator& Operator : Operators)
        for (int32_t A : Values)
            for (int32_t Bv : Values)
            {
                Cases.push_back(std::string(Operator.Python) + " " + std::to_string(A) + " " + std::to_string(Bv));
                Runs.emplace_back(Operator.Native, A, Bv);
            }
    const std::vector<std::string> Expected = PythonExpectations(Cases);
    for (size_t i = 0; i < Cases.size(); i++)
    {
        const auto [Native, A, Bv] = Runs[i];
        // python answers in decimal text, so the native's result is turned into text and not the
        // other way round.
        EXPECT_EQ(std::to_string(Binary(Native, A, Bv)), Expected[i]) << Cases[i];
    }
}

TEST_F(NativeIntTest, DivisionAndShiftEdges)
{
    // Division truncates toward zero and a zero divisor gives 0. Shift counts are taken modulo 32:
    // 33 shifts by 1, and -1 shifts by 31, which makes 1 into INT_MIN. The arithmetic shift of -8
    // by 1 keeps the sign and gives -4; the logical one turns 0xFFFFFFF8 into 0x7FFFFFFC, or
    // 2147483644.
    struct FCase
    {
        int32_t Native, A, B, Expected;
    } const Cases[] = {
        {OBJECT_NATIVE_Divide_IntInt, 7, 0, 0},
        {OBJECT_NATIVE_Divide_IntInt, -7, 2, -3},
        {OBJECT_NATIVE_Divide_IntInt, INT_MIN, -1, INT_MIN}, // no trap: the quotient wraps
        {OBJECT_NATIVE_Divide_IntInt, INT_MIN, 0, 0},
        {OBJECT_NATIVE_LessLess_IntInt, 1, 33, 2},
        {OBJECT_NATIVE_LessLess_IntInt, 1, -1, INT_MIN},
        {OBJECT_NATIVE_GreaterGreater_IntInt, -8, 1, -4},
        {OBJECT_NATIVE_GreaterGreater_IntInt, -8, 33, -4},
        {OBJECT_NATIVE_GreaterGreaterGreater_IntInt, -8, 1, 2147483644},
        {OBJECT_NATIVE_GreaterGreaterGreater_IntInt, -8, 33, 2147483644},
        {OBJECT_NATIVE_Multiply_IntInt, 65536, 65536, 0},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Binary(Case.Native, Case.A, Case.B), Case.Expected) << Case.Native << " " << Case.A << " " << Case.B;
}

TEST_F(NativeIntTest, UnaryOperators)
{
    // INT_MIN has no positive counterpart in 32 bits, so its negation wraps back to itself.
    EXPECT_EQ(Unary(OBJECT_NATIVE_Subtract_PreInt, INT_MIN), INT_MIN);
    EXPECT_EQ(Unary(OBJECT_NATIVE_Subtract_PreInt, 5), -5);
    EXPECT_EQ(Unary(OBJECT_NATIVE_Complement_PreInt, 0), -1);
}

TEST_F(NativeIntTest, ComparisonsAreSignedAndYieldZeroOrOne)
{
    // An unsigned comparison would fail the first two cases: -1 would be the largest value, and
    // INT_MIN would exceed INT_MAX. Min and Max share the table because they too take two ints and
    // yield an int.
    struct FCase
    {
        int32_t Native, A, B, Expected;
    } const Cases[] = {
        {OBJECT_NATIVE_Less_IntInt, -1, 0, 1},         {OBJECT_NATIVE_Greater_IntInt, INT_MIN, INT_MAX, 0},
        {OBJECT_NATIVE_LessEqual_IntInt, 3, 3, 1},     {OBJECT_NATIVE_GreaterEqual_IntInt, 2, 3, 0},
        {OBJECT_NATIVE_EqualEqual_IntInt, -4, -4, 1},  {OBJECT_NATIVE_NotEqual_IntInt, -4, -4, 0},
        {OBJECT_NATIVE_Min, -3, 2, -3},                {OBJECT_NATIVE_Max, -3, 2, 2},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Binary(Case.Native, Case.A, Case.B), Case.Expected) << Case.Native;
}

TEST_F(NativeIntTest, ClampWithReversedBounds)
{
    // The last two cases reverse the bounds, and the lower one is tested first: 5 is below 10 and
    // gives 10, while 15 is not below 10 but is above 0 and gives 0. This is the same rule as for
    // the float clamp.
    struct FCase
    {
        int32_t V, A, B, Expected;
    } const Cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {15, 10, 0, 0}, {5, 10, 0, 10}};
    for (const FCase& Case : Cases)
    {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_Clamp).IntConst(Case.V).IntConst(Case.A).IntConst(Case.B).EndParms();
        EXPECT_EQ(Eval<int32_t>(Code), Case.Expected) << Case.V << " " << Case.A << " " << Case.B;
    }
}

TEST_F(NativeIntTest, ByteAssignmentsWrapAndWriteTheVariable)
{
    // Named variables because the table holds pointers to the operands, with null for none; they
    // have to outlive the loop below.
    const uint8_t Hundred = 100, Zero = 0, Seven = 7, Three = 3, One = 1;
    // Results keep the low eight bits: 200 + 100 = 300 and 100 * 3 = 300 both leave 300 - 256 =
    // 44, and 0 - 1 leaves 255. Result is what the operator yields and After what the variable
    // then holds; they differ for the postfix forms and for the division by zero.
    struct FCase
    {
        int32_t Native;
        uint8_t Start;
        const uint8_t* Operand;
        uint8_t Result, After;
    } const Cases[] = {
        {OBJECT_NATIVE_AddEqual_ByteByte, 200, &Hundred, 44, 44},
        {OBJECT_NATIVE_SubtractEqual_ByteByte, 0, &One, 255, 255},
        {OBJECT_NATIVE_MultiplyEqual_ByteByte, 100, &Three, 44, 44},
        {OBJECT_NATIVE_DivideEqual_ByteByte, 200, &Seven, 28, 28},
        {OBJECT_NATIVE_DivideEqual_ByteByte, 200, &Zero, 0, 200}, // the byte stays as it was
        {OBJECT_NATIVE_AddAdd_PreByte, 255, nullptr, 0, 0},
        {OBJECT_NATIVE_SubtractSubtract_PreByte, 0, nullptr, 255, 255},
        {OBJECT_NATIVE_AddAdd_Byte, 255, nullptr, 255, 0},
        {OBJECT_NATIVE_SubtractSubtract_Byte, 0, nullptr, 0, 255},
    };
    for (const FCase& Case : Cases)
    {
        // This call loads the variable and runs the native, so it has to come before the check of
        // the variable.
        EXPECT_EQ(ByteAssign(Case.Native, Case.Start, Case.Operand), Case.Result) << Case.Native;
        EXPECT_EQ(Local<uint8_t>(B), Case.After) << Case.Native;
    }
}

TEST_F(NativeIntTest, IntIncrementsWrap)
{
    // The prefix forms yield the new value, the postfix forms the old one: from INT_MAX, ++ in
    // front yields INT_MIN, while ++ behind yields INT_MAX and leaves INT_MIN in the variable.
    struct FCase
    {
        int32_t Native, Start, Result, After;
    } const Cases[] = {
        {OBJECT_NATIVE_AddAdd_PreInt, INT_MAX, INT_MIN, INT_MIN},
        {OBJECT_NATIVE_SubtractSubtract_PreInt, INT_MIN, INT_MAX, INT_MAX},
        {OBJECT_NATIVE_AddAdd_Int, INT_MAX, INT_MAX, INT_MIN},
        {OBJECT_NATIVE_SubtractSubtract_Int, 0, 0, -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IntAssign(Case.Native, Case.Start), Case.Result) << Case.Native;
        EXPECT_EQ(Local<int32_t>(I), Case.After) << Case.Native;
    }
}

TEST_F(NativeIntTest, CompoundIntAssignments)
{
    // INT_MAX + 2 passes the top by two: the first step lands on INT_MIN, the second on INT_MIN +
    // 1.
    Local<int32_t>(I) = INT_MAX;
    FScriptAssembler Add;
    Add.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(I).IntConst(2).EndParms();
    EXPECT_EQ(Eval<int32_t>(Add), INT_MIN + 1);
    EXPECT_EQ(Local<int32_t>(I), INT_MIN + 1);

    // Goes on from the INT_MIN + 1 that the addition left in the variable; taking 2 away wraps
    // back to INT_MAX. The two blocks cannot be reordered or separated without setting the
    // variable again.
    FScriptAssembler Subtract;
    Subtract.Native(OBJECT_NATIVE_SubtractEqual_IntInt).Local(I).IntConst(2).EndParms();
    EXPECT_EQ(Eval<int32_t>(Subtract), INT_MAX);

    // An operand that addresses no variable: the assignment works on a copy.
    FScriptAssembler OnConstant;
    OnConstant.Native(OBJECT_NATIVE_AddEqual_IntInt).IntConst(40).IntConst(2).EndParms();
    EXPECT_EQ(Eval<int32_t>(OnConstant), 42);
    // Still the value left by the subtraction: the sum of the two constants must not land in the
    // variable that an earlier operand addressed.
    EXPECT_EQ(Local<int32_t>(I), INT_MAX);
}

// Int by float: float(A) op B in single precision, truncated; NaN and out-of-range give
// INT_MIN; a zero divisor sets the int to 0.
TEST_F(NativeIntTest, IntByFloatAssignmentsMatchPython)
{
    // 16777217 is 2^24 + 1, the first int that a float cannot hold, so it becomes 16777216 before
    // the operation. INT_MAX rounds up to 2^31, which is out of range again unless the operation
    // makes it smaller.
    const int32_t Ints[] = {0, 7, -7, 16777217, INT_MAX, INT_MIN};
    // Both zeros are there because either one is a zero divisor, and infinity because 0 times
    // infinity makes a NaN.
    const float Floats[] = {0.0f, -0.0f, 0.5f, -2.5f, 3.0f, 1e-30f, 1e30f, INFINITY, NAN};
    std::vector<std::string> Cases;
    for (const char* Operation : {"muleq", "diveq"})
        for (int32_t A : Ints)
            for (float Factor : Floats)
                Cases.push_back(std::string(Operation) + " " + std::to_string(A) + " " + FloatBits(Factor));
    const std::vector<std::string> Expected = PythonExpectations(Cases);
    size_t Index = 0;
    // The natives must stand in the order of the names muleq and diveq above: each takes 6 * 9 =
    // 54 cases, so Index passes from the first to the second at case 54.
    for (int32_t Native : {OBJECT_NATIVE_MultiplyEqual_IntFloat, OBJECT_NATIVE_DivideEqual_IntFloat})
        for (int32_t A : Ints)
            for (float Factor : Floats)
            {
                // The native overwrites its own left operand, so the variable is loaded again for
                // each factor.
                Local<int32_t>(I) = A;
                FScriptAssembler Code;
                Code.Native(Native).Local(I).FloatConst(Factor).EndParms();
                const int32_t Value = Eval<int32_t>(Code);
                EXPECT_EQ(std::to_string(Value), Expected[Index]) << Cases[Index];
                // The value yielded and the value stored have to agree, also where the result was
                // replaced by INT_MIN or 0.
                EXPECT_EQ(Local<int32_t>(I), Value) << Cases[Index];
                Index++;
            }
}

TEST_F(NativeIntTest, RandDrawsOnlyForAPositiveRange)
{
    // First and Second are the draws that this seed gives. After reseeding, the calls with 0 and
    // -5 must leave the sequence alone, or the call that follows them would no longer see First.
    appRandSeed(1234);
    const int32_t First = appRand(), Second = appRand();
    appRandSeed(1234);
    EXPECT_EQ(Unary(OBJECT_NATIVE_Rand, 0), 0);
    EXPECT_EQ(Unary(OBJECT_NATIVE_Rand, -5), 0);
    EXPECT_EQ(Unary(OBJECT_NATIVE_Rand, 100000), First % 100000); // appRand never exceeds 32767
    EXPECT_EQ(Unary(OBJECT_NATIVE_Rand, 10), Second % 10);
    // A range of 100000 is above the generator's maximum, so the remainder leaves the draw
    // unchanged and the limit of 32767 shows through in the result.
    for (int32_t i = 0; i < 200; i++)
        EXPECT_LE(Unary(OBJECT_NATIVE_Rand, 100000), 32767);
}

TEST_F(NativeIntTest, BoolOperatorsTreatAnyNonZeroAsTrue)
{
    // 2 and 1 are unequal as ints but equal as bools, so the operators must reduce their operands
    // to truth values first. A bitwise xor of 2 and 1 would give 3 where 0 is expected.
    struct FCase
    {
        int32_t Native;
        UBOOL A, B, Expected;
    } const Cases[] = {
        {OBJECT_NATIVE_EqualEqual_BoolBool, 2, 1, 1}, {OBJECT_NATIVE_EqualEqual_BoolBool, 0, 1, 0},
        {OBJECT_NATIVE_NotEqual_BoolBool, 2, 1, 0},   {OBJECT_NATIVE_NotEqual_BoolBool, 0, 5, 1},
        {OBJECT_NATIVE_XorXor_BoolBool, 2, 1, 0},     {OBJECT_NATIVE_XorXor_BoolBool, 0, 5, 1},
        {OBJECT_NATIVE_AndAnd_BoolBool, 2, 3, 1},     {OBJECT_NATIVE_OrOr_BoolBool, 0, 3, 1},
    };
    for (const FCase& Case : Cases)
    {
        FScriptAssembler Code;
        Code.Native(Case.Native).IntConst(Case.A);
        // Only && and || carry their right operand behind a skip token and its distance; the other
        // operators read two plain operands.
        if (Case.Native == OBJECT_NATIVE_AndAnd_BoolBool || Case.Native == OBJECT_NATIVE_OrOr_BoolBool)
        {
            Code.Op(EX_Skip);
            const FScriptAssembler::FSkip Skip = Code.SkipWord();
            Code.IntConst(Case.B).EndParms();
            // Closed after EndParms and not before it, so that a skipped right operand takes the
            // end of the parameters with it.
            Code.EndSkip(Skip);
        }
        else
            Code.IntConst(Case.B).EndParms();
        EXPECT_EQ(Eval<UBOOL>(Code), Case.Expected) << Case.Native << " " << Case.A << " " << Case.B;
    }
    FScriptAssembler Not;
    // A bitwise complement of 4 would be non-zero; the logical not of any non-zero value is 0.
    Not.Native(OBJECT_NATIVE_Not_PreBool).IntConst(4).EndParms();
    EXPECT_EQ(Eval<UBOOL>(Not), 0);
}

// The right operand is ++I: it runs only when the left operand does not decide the result.
TEST_F(NativeIntTest, ShortCircuitSkipsTheRightOperand)
{
    struct FCase
    {
        int32_t Native;
        bool Left;
        UBOOL Expected;
        // The variable starts at 0 and the right operand raises it by one, so this is the number
        // of times that operand ran.
        int32_t IAfter;
    } const Cases[] = {
        {OBJECT_NATIVE_AndAnd_BoolBool, false, 0, 0},
        {OBJECT_NATIVE_AndAnd_BoolBool, true, 1, 1},
        {OBJECT_NATIVE_OrOr_BoolBool, true, 1, 0},
        {OBJECT_NATIVE_OrOr_BoolBool, false, 1, 1},
    };
    for (const FCase& Case : Cases)
    {
        Local<int32_t>(I) = 0;
        FScriptAssembler Code;
        Code.Native(Case.Native);
        Case.Left ? Code.True() : Code.False();
        Code.Op(EX_Skip);
        const FScriptAssembler::FSkip Skip = Code.SkipWord();
        // The first EndParms closes the inner ++, the second the && or || around it. Both lie
        // inside the skipped stretch.
        Code.Native(OBJECT_NATIVE_AddAdd_PreInt).Local(I).EndParms().EndParms();
        Code.EndSkip(Skip);
        EXPECT_EQ(Eval<UBOOL>(Code), Case.Expected) << Case.Native << " " << Case.Left;
        EXPECT_EQ(Local<int32_t>(I), Case.IAfter) << Case.Native << " " << Case.Left;
    }
}
}
