/*
 * Runs hand-assembled bytecode on a test object and checks the values, warnings and fatal errors
 * that come of it. Run wraps statements in a new function of Thing and calls it; Evaluate returns
 * the value of a single expression. Properties are added to Thing before Instantiate makes the
 * object, and code runs after that. Results come back through the object's own variables, read
 * with Value, or through the list of warnings, which grows over a test.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
class ScriptToken : public FScriptTest
{
protected:
    // Runs Code as the body of a new function of Thing (made after Instantiate).
    void Run(FScriptAssembler& Code)
    {
        // No name is given, so that repeated runs in a test do not reuse one function.
        UFunction* Function = B->Function(Thing, nullptr);
        B->Finish(Function, Code);
        Call(Function);
    }
};

// Switch on an int: case 1 falls through into case 2, whose value is then skipped; any
// other value reaches the default.
class ScriptSwitch : public ScriptToken
{
protected:
    void SetUp() override
    {
        ScriptToken::SetUp();
        A = B->Property<UIntProperty>(Thing, "A");
        Bv = B->Property<UIntProperty>(Thing, "Bv");
        Subjects = B->Property<UIntProperty>(Thing, "Subjects");
        Instantiate();
    }

    UIntProperty* A = nullptr;
    UIntProperty* Bv = nullptr;
    UIntProperty* Subjects = nullptr;
};
}

TEST_F(ScriptSwitch, IntCasesFallThroughAndDefault)
{
    struct FCase
    {
        int32_t Value, ExpectA, ExpectB;
    };
    // 1 matches the first case, sets A to 10 and falls into the body of case 2, which sets Bv to
    // 20; 2 fails the first comparison and reaches only Bv; 7 fails both and takes the default,
    // 99.
    for (const FCase& Case : {FCase{1, 10, 20}, FCase{2, 0, 20}, FCase{7, 99, 0}})
    {
        Value<int32_t>(A) = 0;
        Value<int32_t>(Bv) = 0;
        Value<int32_t>(Subjects) = Case.Value;
        FScriptAssembler Code;
        auto Second = Code.NewLabel(), Default = Code.NewLabel(), End = Code.NewLabel();
        Code.Switch(4).Instance(Subjects);
        // A Case's label is where to go on when its value does not match: the next case.
        Code.Case(Second).IntConst(1).Let().Instance(A).IntConst(10);
        // The jump keeps case 2 from running on into the default, which would set A to 99.
        Code.Mark(Second).Case(Default).IntConst(2).Let().Instance(Bv).IntConst(20).Jump(End);
        Code.Mark(Default).DefaultCase().Let().Instance(A).IntConst(99);
        Code.Mark(End).Return().Nothing();
        Run(Code);
        EXPECT_EQ(Value<int32_t>(A), Case.ExpectA) << Case.Value;
        EXPECT_EQ(Value<int32_t>(Bv), Case.ExpectB) << Case.Value;
    }
}

TEST_F(ScriptSwitch, StringCasesIgnoreCaseAndFloatsCompareBytes)
{
    FScriptAssembler Strings;
    auto Default = Strings.NewLabel(), End = Strings.NewLabel();
    // Size 0 asks for a comparison as strings instead of a number of bytes.
    Strings.Switch(0).StringConst("abc");
    Strings.Case(Default).StringConst("ABC").Let().Instance(A).IntConst(1).Jump(End);
    Strings.Mark(Default).DefaultCase().Let().Instance(A).IntConst(2);
    Strings.Mark(End).Return().Nothing();
    Run(Strings);
    EXPECT_EQ(Value<int32_t>(A), 1);

    FScriptAssembler Floats;
    auto FloatDefault = Floats.NewLabel(), FloatEnd = Floats.NewLabel();
    Floats.Switch(4).FloatConst(-0.f);
    // -0 and 0 are equal as floats but differ in the sign bit; comparing four bytes finds no
    // match, and the default sets Bv to 2.
    Floats.Case(FloatDefault).FloatConst(0.f).Let().Instance(Bv).IntConst(1).Jump(FloatEnd);
    Floats.Mark(FloatDefault).DefaultCase().Let().Instance(Bv).IntConst(2);
    Floats.Mark(FloatEnd).Return().Nothing();
    Run(Floats);
    EXPECT_EQ(Value<int32_t>(Bv), 2);
}

TEST_F(ScriptSwitch, NoMatchWithoutDefaultGoesOnAfterTheChain)
{
    Value<int32_t>(Subjects) = 5;
    FScriptAssembler Code;
    auto Last = Code.NewLabel();
    Code.Switch(4).Instance(Subjects);
    Code.Case(Last).IntConst(1).Let().Instance(A).IntConst(10);
    Code.Mark(Last).DefaultCase();
    Code.Let().Instance(Bv).IntConst(3).Return().Nothing();
    Run(Code);
    EXPECT_EQ(Value<int32_t>(A), 0);
    EXPECT_EQ(Value<int32_t>(Bv), 3);
}

TEST_F(ScriptToken, AssignmentThroughNoneWarnsTwiceAndStillRunsTheRightSide)
{
    auto* A = B->Property<UIntProperty>(Thing, "A");
    auto* Hit = B->Property<UIntProperty>(Thing, "Hit");
    UFunction* SideEffect = B->Function(Thing, "SideEffect");
    B->Parm<UIntProperty>(SideEffect, "ReturnValue", CPF_ReturnParm);
    FScriptAssembler Body;
    Body.Let().Instance(Hit).IntOne().Return().IntConst(3);
    B->Finish(SideEffect, Body);
    Instantiate();

    FScriptAssembler Code;
    Code.Let().Context().NoObject();
    // The 4 is the member's size in bytes; EndSkip marks the end of the code that is passed over
    // when the object is None.
    auto Skip = Code.ContextMember(4);
    Code.Instance(A).EndSkip(Skip);
    // The right side is still evaluated although there is nowhere to store it, so the function
    // runs and Hit becomes 1.
    Code.FinalFunction(SideEffect).EndParms();
    Code.Return().Nothing();
    Run(Code);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Accessed None", "Attempt to assigned variable through None"}));
    EXPECT_EQ(Value<int32_t>(Hit), 1);
}

// The leak checker of the test build finds a string that such an assignment leaves behind:
// a constant's, a called function's, each written into the same static block.
TEST_F(ScriptToken, StringAssignedThroughNoneIsReleasedAndOtherValuesAreLeftAlone)
{
    auto* Text = B->Property<UStrProperty>(Thing, "Text");
    auto* A = B->Property<UIntProperty>(Thing, "A");
    UFunction* Named = B->Function(Thing, "Named");
    B->Parm<UStrProperty>(Named, "ReturnValue", CPF_ReturnParm);
    FScriptAssembler Body;
    Body.Return().StringConst("a name long enough to be worth leaking");
    B->Finish(Named, Body);
    Instantiate();

    auto AssignThroughNone = [](FScriptAssembler& Code, UProperty* Member) -> FScriptAssembler& {
        Code.Let().Context().NoObject();
        // The size is passed as one byte, so this serves members of up to 255 bytes.
        auto Skip = Code.ContextMember(static_cast<uint8_t>(Member->ElementSize));
        return Code.Instance(Member).EndSkip(Skip);
    };
    FScriptAssembler Code;
    AssignThroughNone(Code, Text).StringConst("a text long enough to be worth leaking");
    // An int between two strings: its bytes land where a string was and must not be released as
    // one.
    AssignThroughNone(Code, A).IntConst(7);
    AssignThroughNone(Code, Text).FinalFunction(Named).EndParms();
    AssignThroughNone(Code, Text).StringConst("and a second one");
    Code.Return().Nothing();
    Run(Code);
    // Four assignments with two warnings each, one for the access through None and one for the
    // assignment.
    EXPECT_EQ(Warnings().size(), 8u);
    EXPECT_EQ(Value<FString>(Text).Len(), 0);
}

// An element of a member of None, an element of a dynamic array member, a whole array member:
// what each assigned value owns is released from the static block (the leak checker sees it).
TEST_F(ScriptToken, ValuesAssignedThroughNoneByOtherRoutesAreReleased)
{
    auto ArrayOf = [&](const char* Name, UClass* InnerClass) {
        auto* Array = B->Property<UArrayProperty>(Thing, Name);
        // Inner describes a single element, so its ArrayDim is 1, and it is set before the object
        // is made.
        Array->Inner = static_cast<UProperty*>(UObject::ConstructObject(InnerClass, Array, NAME_None, 0, nullptr, GError));
        Array->Inner->ArrayDim = 1;
        return Array;
    };
    auto* Texts = B->Property<UStrProperty>(Thing, "Texts", 0, 3);
    auto* List = ArrayOf("List", UStrProperty::StaticClass());
    auto* Numbers = ArrayOf("Numbers", UIntProperty::StaticClass());
    Instantiate();
    // Filled so that the whole-array assignment below copies items into memory that the copy must
    // own.
    for (int32_t i = 0; i < 40; i++)
        Value<TArray<int32_t>>(Numbers).AddItem(i);

    auto MemberOfNone = [](FScriptAssembler& Code, UProperty* Member) -> FScriptAssembler& {
        Code.Context().NoObject();
        auto Skip = Code.ContextMember(static_cast<uint8_t>(Member->ElementSize));
        return Code.Instance(Member).EndSkip(Skip);
    };
    FScriptAssembler Code;
    // The argument is built before the helper adds its own tokens, so the code reads: Let, element
    // token, index, then the array reached through None.
    MemberOfNone(Code.Let().Op(EX_ArrayElement).IntOne(), Texts).StringConst("an element worth leaking, if left");
    MemberOfNone(Code.Let().Op(EX_DynArrayElement).IntZero(), List).StringConst("a list item worth leaking, if left");
    MemberOfNone(Code.Let(), Numbers).Instance(Numbers);
    Code.Return().Nothing();
    Run(Code);
    EXPECT_EQ(Warnings().size(), 6u);
    // The released value is a copy; Numbers itself keeps its 40 items.
    EXPECT_EQ(Value<TArray<int32_t>>(Numbers).Num(), 40);
}

TEST_F(ScriptToken, ContextOnNoneYieldsZeroAndEmptyAndOnAnObjectItsMember)
{
    auto* A = B->Property<UIntProperty>(Thing, "A");
    auto* Text = B->Property<UStrProperty>(Thing, "Text");
    Instantiate();
    UObject* Other = B->Object(Thing, "Other");
    *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Other) + A->Offset) = 77;

    auto Member = [&](const UObject* Target, UProperty* Property) {
        FScriptAssembler Code;
        Code.Context().ObjectConst(Target);
        // Four bytes for the int, a whole FString for the text: the size of the value that has to
        // come out as zero or empty.
        auto Skip = Code.ContextMember(Property == A ? 4 : sizeof(FString));
        Code.Instance(Property).EndSkip(Skip);
        return Code;
    };
    EXPECT_EQ(Evaluate<int32_t>(Member(nullptr, A)), 0);
    EXPECT_EQ(std::string(*Evaluate<FString>(Member(nullptr, Text))), "");
    EXPECT_EQ(Evaluate<int32_t>(Member(Other, A)), 77);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Accessed None", "Accessed None"}));
}

TEST_F(ScriptToken, ArrayIndexOutsideIsClampedWithAWarning)
{
    auto* Numbers = B->Property<UIntProperty>(Thing, "Numbers", 0, 3);
    Instantiate();
    for (int32_t i = 0; i < 3; i++)
        Value<int32_t>(Numbers, i) = 100 + i;
    struct FCase
    {
        int32_t Index, Expected;
    };
    // 1 lies inside and reads 101; 5 is clamped to the last index, 2, and reads 102; -1 is clamped
    // to 0 and reads 100.
    for (const FCase& Case : {FCase{1, 101}, FCase{5, 102}, FCase{-1, 100}})
    {
        FScriptAssembler Code;
        Code.Op(EX_ArrayElement).IntConst(Case.Index).Instance(Numbers);
        EXPECT_EQ(Evaluate<int32_t>(Code), Case.Expected) << Case.Index;
    }
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Accessed array out of bounds (5/3)",
                                                    "Accessed array out of bounds (-1/3)"}));
}

TEST_F(ScriptToken, DynamicArrayElementsAreReadWrittenAndClamped)
{
    auto* List = B->Property<UArrayProperty>(Thing, "List");
    List->Inner = static_cast<UProperty*>(
        UObject::ConstructObject(UIntProperty::StaticClass(), List, NAME_None, 0, nullptr, GError));
    List->Inner->ArrayDim = 1;
    Instantiate();
    auto& Array = Value<TArray<int32_t>>(List);
    Array.AddItem(5);
    Array.AddItem(6);

    FScriptAssembler Write;
    Write.Let().Op(EX_DynArrayElement).IntOne().Instance(List).IntConst(60).Return().Nothing();
    Run(Write);
    EXPECT_EQ(Array(1), 60);

    FScriptAssembler Read;
    // Index 9 of 2 elements is clamped to 1, the element just set to 60.
    Read.Op(EX_DynArrayElement).IntConst(9).Instance(List);
    EXPECT_EQ(Evaluate<int32_t>(Read), 60);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Accessed array out of bounds (9/2)"});

    // An empty array has no element to stand in: a warning, the value left at its preset,
    // and an assignment through it goes nowhere, as through None.
    Array.Empty();
    EXPECT_EQ(Evaluate<int32_t>(Read), 0);
    EXPECT_EQ(Warnings().back(), "Accessed array out of bounds (9/0)");
    Run(Write);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Warnings().back(), "Attempt to assigned variable through None");
}

TEST_F(ScriptToken, BoolVariablesReadAndWriteTheirBitOnly)
{
    auto* First = B->Property<UBoolProperty>(Thing, "First");
    auto* Second = B->Property<UBoolProperty>(Thing, "Second");
    Instantiate();
    // The two flags must share one word; in separate words the test would not show that a
    // neighbour's bit is left alone.
    ASSERT_EQ(First->Offset, Second->Offset);
    FScriptAssembler Set;
    Set.LetBool().BoolVariable().Instance(Second).True().Return().Nothing();
    Run(Set);
    FScriptAssembler ReadFirst, ReadSecond;
    ReadFirst.BoolVariable().Instance(First);
    ReadSecond.BoolVariable().Instance(Second);
    EXPECT_EQ(Evaluate<UBOOL>(ReadFirst), 0u);
    // A read yields 0 or 1, whichever bit of the word holds the flag.
    EXPECT_EQ(Evaluate<UBOOL>(ReadSecond), 1u);
}

TEST_F(ScriptToken, NullPropertyOperandIsAFatalScriptError)
{
    Instantiate();
    FScriptAssembler Code;
    // -1 is the operand of a null reference, here in place of the property the token needs.
    Code.Op(EX_InstanceVariable).Int(-1);
    EXPECT_NE(FatalErrorOf([&] { Evaluate<int32_t>(Code); }).find("Missing property operand"), std::string::npos);
}

TEST_F(ScriptToken, StatementValueLargerThanTheScratchIsFatalNotAnOverflow)
{
    // 300 ints of 4 bytes take 1200 bytes, more than the 1024 of the buffer that holds a
    // statement's unused value.
    auto* Big = B->Property<UIntProperty>(Thing, "Big", 0, 300);
    Instantiate();
    FScriptAssembler Code;
    Code.Instance(Big).Return().Nothing();
    EXPECT_NE(FatalErrorOf([&] { Run(Code); }).find("Value of 1200 bytes exceeds the 1024-byte scratch"),
              std::string::npos);
}

TEST_F(ScriptToken, CastsAcceptTheClassAndItsSubclasses)
{
    Instantiate();
    UClass* Derived = B->Class("DerivedThing", Thing);
    FScriptAssembler Meta, MetaRefused, Dynamic, DynamicRefused;
    // The operand after the token is the wanted class, then comes the value to test; a value that
    // does not fit gives null rather than an error.
    Meta.Op(EX_MetaCast).Object(Thing).ObjectConst(Derived);
    MetaRefused.Op(EX_MetaCast).Object(Derived).ObjectConst(Thing);
    Dynamic.Op(EX_DynamicCast).Object(Thing).ObjectConst(Subject);
    DynamicRefused.Op(EX_DynamicCast).Object(Derived).ObjectConst(Subject);
    EXPECT_EQ(Evaluate<UObject*>(Meta), Derived);
    EXPECT_EQ(Evaluate<UObject*>(MetaRefused), nullptr);
    EXPECT_EQ(Evaluate<UObject*>(Dynamic), Subject);
    EXPECT_EQ(Evaluate<UObject*>(DynamicRefused), nullptr);
}

TEST_F(ScriptToken, WideTextBecomesEightBitWithUnknownCharactersAs127)
{
    Instantiate();
    FScriptAssembler Code;
    // U+0416 has no place in eight bits and becomes 127, which is 0x7f.
    Code.Op(EX_UnicodeStringConst).WideText(u"ab\u0416");
    EXPECT_EQ(std::string(*Evaluate<FString>(Code)), "ab\x7f");
}

// The conversions, each from a constant operand.
TEST_F(ScriptToken, ConversionsToText)
{
    Instantiate();
    UObject* None = nullptr;
    struct FCase
    {
        FScriptAssembler Code;
        const char* Expected;
    };
    std::vector<FCase> Cases(6);
    // Each angle keeps its low 16 bits: -1 becomes 65535, 65536 becomes 0, and 3 stays.
    Cases[0].Code.Op(EX_RotatorToString).RotationConst(-1, 65536, 3);
    Cases[0].Expected = "65535,0,3";
    // Floats are written with two decimals, while the vector below gets six for each component.
    Cases[1].Code.Op(EX_FloatToString).FloatConst(1.f / 3.f);
    Cases[1].Expected = "0.33";
    Cases[2].Code.Op(EX_ObjectToString).ObjectConst(None);
    Cases[2].Expected = "None";
    // Nonzero counts as true here, so 2 gives the text for true.
    Cases[3].Code.Op(EX_BoolToString).IntConst(2);
    Cases[3].Expected = GTrue;
    Cases[4].Code.Op(EX_ByteToString).ByteConst(200);
    Cases[4].Expected = "200";
    Cases[5].Code.Op(EX_VectorToString).VectorConst(1.f, 2.f, 3.f);
    Cases[5].Expected = "1.000000,2.000000,3.000000";
    for (const FCase& Case : Cases)
        EXPECT_EQ(std::string(*Evaluate<FString>(Case.Code)), Case.Expected);
}

TEST_F(ScriptToken, ConversionsToNumbers)
{
    Instantiate();
    struct FCase
    {
        FScriptAssembler Code;
        int32_t Expected;
    };
    std::vector<FCase> Cases(10);
    // 65536 has none of its low 16 bits set, so the rotator counts as zero.
    Cases[0].Code.Op(EX_RotatorToBool).RotationConst(65536, 0, 0);
    Cases[0].Expected = 0;
    // The fraction is cut off towards zero; rounding down would give -2.
    Cases[1].Code.Op(EX_FloatToInt).FloatConst(-1.7f);
    Cases[1].Expected = -1;
    // Text is true when it reads "true", whatever the case, or as a nonzero number; "yes" is
    // neither and gives 0.
    Cases[2].Code.Op(EX_StringToBool).StringConst("TRUE");
    Cases[2].Expected = 1;
    Cases[3].Code.Op(EX_StringToBool).StringConst("5");
    Cases[3].Expected = 1;
    Cases[4].Code.Op(EX_StringToBool).StringConst("false");
    Cases[4].Expected = 0;
    Cases[5].Code.Op(EX_StringToBool).StringConst("yes");
    Cases[5].Expected = 0;
    // Leading space is passed over and reading stops at the first character that is no digit.
    Cases[6].Code.Op(EX_StringToInt).StringConst(" 42abc");
    Cases[6].Expected = 42;
    // Compared as a float, -0 equals 0 and is false, unlike in the switch above, which compares
    // bytes.
    Cases[7].Code.Op(EX_FloatToBool).FloatConst(-0.f);
    Cases[7].Expected = 0;
    Cases[8].Code.Op(EX_ByteToInt).ByteConst(255);
    Cases[8].Expected = 255;
    Cases[9].Code.Op(EX_IntToBool).IntConst(-3);
    Cases[9].Expected = 1;
    for (const FCase& Case : Cases)
        EXPECT_EQ(Evaluate<int32_t>(Case.Code), Case.Expected) << int(Case.Code.Bytes()[0]);
}

TEST_F(ScriptToken, ConversionsToBytesKeepTheLowBits)
{
    Instantiate();
    FScriptAssembler IntToByte, StringToByte, BoolToByte;
    // 257 - 256 is 1 and 300 - 256 is 44. The bool keeps bit 0 alone, so 2 gives 0, although the
    // conversion to text takes 2 for true.
    IntToByte.Op(EX_IntToByte).IntConst(257);
    StringToByte.Op(EX_StringToByte).StringConst("300");
    BoolToByte.Op(EX_BoolToByte).IntConst(2);
    EXPECT_EQ(Evaluate<uint8_t>(IntToByte), 1);
    EXPECT_EQ(Evaluate<uint8_t>(StringToByte), 44);
    EXPECT_EQ(Evaluate<uint8_t>(BoolToByte), 0);
}

TEST_F(ScriptToken, ConversionsOfVectorsAndRotators)
{
    Instantiate();
    FScriptAssembler TwoParts, Empty, Rotator;
    TwoParts.Op(EX_StringToVector).StringConst("1,2");
    Empty.Op(EX_StringToVector).StringConst("");
    // The sign is kept: -20 is not wrapped to 16 bits as in the conversion to text.
    Rotator.Op(EX_StringToRotator).StringConst("10,-20,30");
    const FVector V = Evaluate<FVector>(TwoParts);
    EXPECT_EQ(V.X, 1.f);
    EXPECT_EQ(V.Y, 2.f);
    EXPECT_EQ(V.Z, 0.f);
    const FVector Zero = Evaluate<FVector>(Empty);
    EXPECT_EQ(Zero.X + Zero.Y + Zero.Z, 0.f);
    const FRotator R = Evaluate<FRotator>(Rotator);
    EXPECT_EQ(R.Pitch, 10);
    EXPECT_EQ(R.Yaw, -20);
    EXPECT_EQ(R.Roll, 30);
}

TEST_F(ScriptToken, StrictMakesWarningsFatal)
{
    auto* A = B->Property<UIntProperty>(Thing, "A");
    Instantiate();
    FScriptAssembler Code;
    Code.Context().NoObject();
    auto Skip = Code.ContextMember(4);
    Code.Instance(A).EndSkip(Skip);
    GIsStrict = 1;
    const std::string Error = FatalErrorOf([&] { Evaluate<int32_t>(Code); });
    // The text is compared only up to the function's name, which the test does not choose.
    EXPECT_EQ(Error.rfind("Thing ObjTest.Subject (Function ObjTest.Thing.", 0), 0u) << Error;
    // Offset 2: the Context token and the NoObject token before it take one byte each.
    EXPECT_NE(Error.find(":0002) Accessed None"), std::string::npos) << Error;
}
