// String natives, run through their tokens: substrings with negative and omitted
// operands, ordering by unsigned byte value, character codes of high bytes, long strings.
#include "NativeTestSupport.h"

namespace
{
// Each test assembles one native call as tokens and lets the base fixture step it once, which also
// checks that the operands were consumed to the byte. Call covers operand lists with the strings
// first and the integers after them; a call with another shape is assembled by hand. String and
// Eval then turn the result into a value that the test compares with a literal.
class NativeStringTest : public FNativeTest
{
protected:
    // The native on string constants and int constants, in that order; Count -1 leaves the
    // optional last operand out.
    FScriptAssembler Call(int32_t Native, std::initializer_list<const char*> Strings,
                          std::initializer_list<int32_t> Ints = {})
    {
        FScriptAssembler Code;
        Code.Native(Native);
        for (const char* Text : Strings)
            Code.StringConst(Text);
        for (int32_t Value : Ints)
            Code.IntConst(Value);
        // The end token also stands for whatever was left out: Mid with one integer meets it where
        // the count would be.
        Code.EndParms();
        return Code;
    }

    // Copies the characters while the temporary FString is still alive; the bare pointer would
    // dangle after the return.
    std::string String(const FScriptAssembler& Code) { return *Eval<FString>(Code); }
};

TEST_F(NativeStringTest, Substrings)
{
    // Ints holds the operands after the text and needs at least one entry, since the failure
    // message reads Ints[0]. With {1, -1} the sum is 0, which does not wrap but lies before the
    // start, so the result is empty.
    struct FCase
    {
        int32_t Native;
        const char* Text;
        std::vector<int32_t> Ints;
        const char* Expected;
    } const Cases[] = {
        {OBJECT_NATIVE_Mid, "hello", {1, -5}, "ello"}, // 1 + -5 wraps below 0: to the end
        {OBJECT_NATIVE_Mid, "hello", {1, -1}, ""},
        {OBJECT_NATIVE_Mid, "hello", {-1, 3}, ""},
        {OBJECT_NATIVE_Mid, "hello", {2}, "llo"},
        {OBJECT_NATIVE_Mid, "hello", {7, 2}, ""},
        {OBJECT_NATIVE_Mid, "hello", {1, 3}, "ell"},
        {OBJECT_NATIVE_Left, "hello", {-1}, ""},
        {OBJECT_NATIVE_Left, "hello", {10}, "hello"},
        {OBJECT_NATIVE_Left, "hello", {2}, "he"},
        {OBJECT_NATIVE_Right, "hello", {2}, "lo"},
        {OBJECT_NATIVE_Right, "hello", {-3}, ""},
        {OBJECT_NATIVE_Right, "hello", {99}, "hello"},
    };
    for (const FCase& Case : Cases)
    {
        // Assembled here because Call takes initializer lists, which cannot be made from the
        // vector in a case.
        FScriptAssembler Code;
        Code.Native(Case.Native).StringConst(Case.Text);
        for (int32_t Value : Case.Ints)
            Code.IntConst(Value);
        Code.EndParms();
        EXPECT_EQ(String(Code), Case.Expected) << Case.Native << " " << Case.Text << " " << Case.Ints[0];
    }
}

// An omitted count is 65535 characters; a long string is copied whole where asked.
TEST_F(NativeStringTest, LongStrings)
{
    // Longer than 65535, so a length or count cut to 16 bits would show.
    const std::string Long(70000, 'x');
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Mid, {Long.c_str()}, {0})).size(), 65535u);
    // An explicit count is not capped: 10 + 69990 reaches exactly the end of the 70000 characters.
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Mid, {Long.c_str()}, {10, 69990})).size(), 69990u);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_Len, {Long.c_str()})), 70000);
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Concat_StringString, {Long.c_str(), Long.c_str()})), Long + Long);
    // The y sits at index 70000, so the first "xy" starts one before it, at 69999.
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_InStr, {(Long + "y").c_str(), "xy"})), 69999);
}

TEST_F(NativeStringTest, ConcatenationAndSearch)
{
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Concat_StringString, {"ab", "cd"})), "abcd");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Concat_StringString, {"", ""})), "");
    // The separating space is added even when one side is empty.
    EXPECT_EQ(String(Call(OBJECT_NATIVE_At_StringString, {"", "x"})), " x");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_At_StringString, {"a", ""})), "a ");
    // An empty search text is found at 0, even in an empty string; -1 means not found, and case
    // counts.
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_InStr, {"hello", ""})), 0);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_InStr, {"", ""})), 0);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_InStr, {"hello", "L"})), -1);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_InStr, {"hello", "lo"})), 3);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_Len, {""})), 0);
}

// Ordering is by unsigned byte: upper case before lower case, bytes above 127 after ASCII.
TEST_F(NativeStringTest, ComparisonsOrderByByteValue)
{
    // Sign gives the expected answer of all six ordering and equality operators. The case-blind
    // answer needs its own field: "a" (97) sorts after "A" (65), yet the two are equal without
    // case.
    struct FCase
    {
        const char* A;
        const char* B;
        int32_t Sign; // of the comparison
        bool EqualIgnoringCase;
    } const Cases[] = {
        {"B", "a", -1, false},   {"abc", "abcd", -1, false}, {"a", "A", 1, true},
        {"\xE9", "z", 1, false}, {"same", "same", 0, true},  {"", "", 0, true},
        {"\xC9", "\xE9", -1, false}, // no case folding above 127
    };
    for (const FCase& Case : Cases)
    {
        // The result is compared with a bool by value, so true has to come back as 1.
        const auto Compare = [&](int32_t Native) { return Eval<UBOOL>(Call(Native, {Case.A, Case.B})); };
        EXPECT_EQ(Compare(OBJECT_NATIVE_Less_StringString), Case.Sign < 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_Greater_StringString), Case.Sign > 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_LessEqual_StringString), Case.Sign <= 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_GreaterEqual_StringString), Case.Sign >= 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_EqualEqual_StringString), Case.Sign == 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_NotEqual_StringString), Case.Sign != 0) << Case.A << " " << Case.B;
        EXPECT_EQ(Compare(OBJECT_NATIVE_ComplementEqual_StringString), Case.EqualIgnoringCase)
            << Case.A << " " << Case.B;
    }
}

TEST_F(NativeStringTest, CharacterCodes)
{
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {65})), "A");
    // The low byte of the code counts: 321 - 256 and -191 + 256 are both 65. For 0 and 256 that
    // byte is the terminator, which leaves an empty string.
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {321})), "A");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {-191})), "A");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {0})), "");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {256})), "");
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Chr, {}, {233})), "\xE9");
    // The byte is read as signed: 233 - 256 = -23. In the literal, the letter after the escape
    // must not be a hex digit, or it would become part of the escape.
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_Asc, {"\xE9tat"})), -23);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_Asc, {"A"})), 65);
    EXPECT_EQ(Eval<int32_t>(Call(OBJECT_NATIVE_Asc, {""})), 0);
    EXPECT_EQ(String(Call(OBJECT_NATIVE_Caps, {"aZ\xE9m1"})), "AZ\xE9M1");
}

// A string result replaces what the result string held, and the operands are released.
TEST_F(NativeStringTest, ResultReplacesAStringVariable)
{
    Local<FString>(S) = "old text that is longer";
    FScriptAssembler Code;
    // S is both the target of the assignment and the first operand, so its old text must be read
    // before the result replaces it.
    Code.Let().Local(S).Native(OBJECT_NATIVE_Concat_StringString).Local(S).StringConst("!").EndParms();
    // No result buffer is needed, because the assignment writes to S itself.
    Run(Code, nullptr);
    EXPECT_STREQ(*Local<FString>(S), "old text that is longer!");
}
}
