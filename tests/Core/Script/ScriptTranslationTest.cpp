// The internal form of script functions against the token walk: each function runs once
// each way on an object of its own, and both runs must leave the same parameters, the same
// member values, the same warnings and the same fatal text.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Script/VoBytecodeVerify.h"
#include "Script/VoScriptCode.h"
#include "ScriptTestSupport.h"
#include "VoNativeTable.h"

namespace
{
// What a run of a function leaves behind, with the object's own name replaced by "Subject".
struct FOutcome
{
    // The parameters and the return value as "Name=Value;" pairs, in the order of the function's
    // child list; locals are left out.
    std::string Parms;
    // The properties that Thing itself declares, in the same form, so expected strings can match
    // several neighbours at once, as in "Flag0=6;Flag1=0;Flag2=10;".
    std::string Members;
    std::vector<std::string> Warnings;
    // Empty when the run ended normally, so a run that dies on one side only also shows up as a
    // difference.
    std::string Fatal;
};

// A fixture around one class, Thing, with members of several property types. A test assembles
// bytecode into functions of Thing, and RunBothWays runs each function on two fresh objects, first
// with translation off, then on, and compares the outcomes. Tests that need control of the jump
// count, or several calls on one object, link Thing and set GScriptTranslation themselves.
class ScriptTranslation : public FScriptTest
{
protected:
    // The members are only declared here. Linking waits until a test has added its functions, so
    // nothing may use a property's offset before then.
    void SetUp() override
    {
        FScriptTest::SetUp();
        IntMember = B->Property<UIntProperty>(Thing, "IntMember");
        ByteMember = B->Property<UByteProperty>(Thing, "ByteMember");
        FloatMember = B->Property<UFloatProperty>(Thing, "FloatMember");
        NameMember = B->Property<UNameProperty>(Thing, "NameMember");
        ObjectMember = B->Property<UObjectProperty>(Thing, "ObjectMember");
        Text = B->Property<UStrProperty>(Thing, "Text");
        OtherText = B->Property<UStrProperty>(Thing, "OtherText");
        // The only member with more than one element: indices 0 to 3 are valid, which the
        // out-of-bounds case relies on with index 7.
        Slots = B->Property<UIntProperty>(Thing, "Slots", 0, 4);
        // Twelve int flags give the six int comparisons and the six float comparisons of the
        // arithmetic test a slot each; they start at zero on a new object.
        for (int32_t i = 0; i < 12; i++)
            Flags.push_back(B->Property<UIntProperty>(Thing, ("Flag" + std::to_string(i)).c_str()));
    }

    void TearDown() override
    {
        // Run leaves the global switch at whatever it used last, and some tests end with it off,
        // so it is put back on here for the tests that follow.
        GScriptTranslation = true;
        FScriptTest::TearDown();
    }

    // A function of Thing returning an int, with an int local I.
    UFunction* IntFunction(const char* Name, UIntProperty** Local = nullptr)
    {
        UFunction* Function = B->Function(Thing, Name);
        B->Parm<UIntProperty>(Function, "ReturnValue", CPF_ReturnParm);
        auto* I = B->Property<UIntProperty>(Function, "I");
        if (Local)
            *Local = I;
        return Function;
    }

    // Every property of the owner's own in Data, as text.
    static std::string Texts(UStruct* Owner, const uint8_t* Data, uint32_t Flags)
    {
        // Flags selects by the parameter bit alone: CPF_Parm yields parameters including the
        // return value, 0 yields locals or members. Only the owner's own children are visited, not
        // those of a parent class.
        std::string Out;
        for (UField* Field = Owner->Children; Field; Field = Field->Next)
        {
            // Functions and states hang in the same child list as the properties; the cast gives
            // null for them and they are skipped.
            auto* Property = Cast<UProperty>(Field);
            if (!Property || (Property->PropertyFlags & CPF_Parm) != Flags)
                continue;
            // Each element of a static array is printed under the same name, so Slots gives four
            // "Slots=...;" entries in index order.
            for (int32_t i = 0; i < Property->ArrayDim; i++)
            {
                char Value[256] = {};
                Property->ExportTextItem(Value, sizeof(Value), Data + Property->Offset + i * Property->ElementSize,
                                         nullptr, 0);
                Out += std::string(Property->GetName()) + "=" + Value + ";";
            }
        }
        return Out;
    }

    // Replaces each occurrence of the object's name, since the two runs use differently named
    // objects and their texts would otherwise never match. The search resumes at the replacement
    // itself, which is fine because "Subject" contains none of the names passed in; a From found
    // inside "Subject" would loop for ever.
    static void Rename(std::string& Text, const std::string& From)
    {
        for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At))
            Text.replace(At, From.size(), "Subject");
    }

    // One run on a new object, so members start from their defaults and nothing carries over from
    // the other run. The order matters: logs and limits are reset before the call, results are
    // read while the parameters are still alive, and logs and limits are reset again for the next
    // run.
    FOutcome Run(UFunction* Function, bool Translated)
    {
        GScriptTranslation = Translated;
        const std::string Name = Translated ? "Translated" : "Walked";
        UObject* Object = B->Object(Thing, Name.c_str());
        // Subject stays set after the run, so the Value calls a test makes after RunBothWays read
        // the translated object, which ran last.
        Subject = Object;
        Log.Texts.clear();
        Log.Events.clear();
        UObject::ResetScriptLimits();
        // Zeroed storage serves as empty initial values for the parameters, strings included; the
        // 16 extra bytes are slack beyond the size the function asks for.
        std::vector<uint8_t> Parms(Function->ParmsSize + 16, 0);
        FOutcome Outcome;
        // A fatal error ends the call but not the test: its text is captured, and parameters and
        // members are still read below as the script left them.
        Outcome.Fatal = FatalErrorOf([&] { Object->CallEvent(Function, Parms.data()); });
        Outcome.Parms = Texts(Function, Parms.data(), CPF_Parm);
        // The vector frees only its raw bytes. What a parameter owns, such as the buffer of a
        // returned string, has to be destroyed by hand, and only after Texts has read it.
        for (UField* Field = Function->Children; Field; Field = Field->Next)
        {
            auto* Parm = Cast<UProperty>(Field);
            if (Parm && (Parm->PropertyFlags & CPF_Parm))
                Parm->DestroyValue(Parms.data() + Parm->Offset);
        }
        // Member offsets count from the start of the object, so the object's own address serves as
        // the data block.
        Outcome.Members = Texts(Thing, reinterpret_cast<uint8_t*>(Object), 0);
        // Has to be taken before the logs are cleared a few lines down.
        Outcome.Warnings = Warnings();
        // The fatal text and the members go through the renaming; warnings are compared exactly as
        // they were logged.
        Rename(Outcome.Fatal, Name);
        Rename(Outcome.Members, Name);
        Log.Texts.clear();
        Log.Events.clear();
        // A runaway or recursion case stops with its counter at the limit, which must not leak
        // into the next run.
        UObject::ResetScriptLimits();
        return Outcome;
    }

    // Runs Function both ways and expects the same outcome; returns the translated one.
    FOutcome RunBothWays(UFunction* Function, bool ExpectTranslated = true)
    {
        // Linking is left to the first run, after the test has declared its properties and code,
        // and is done once per test even when several functions are run.
        if (!Instantiated)
        {
            B->LinkClass(Thing);
            Instantiated = true;
        }
        const FOutcome Walked = Run(Function, false);
        const FOutcome Translated = Run(Function, true);
        // Without this check a function that quietly fell back to the walk would match itself and
        // pass. FindScriptCode gives null for a function that has no translation, which is what
        // callers passing false expect.
        EXPECT_EQ(FindScriptCode(Function) != nullptr, ExpectTranslated) << Function->GetName();
        EXPECT_EQ(Translated.Parms, Walked.Parms) << Function->GetName();
        EXPECT_EQ(Translated.Members, Walked.Members) << Function->GetName();
        EXPECT_EQ(Translated.Warnings, Walked.Warnings) << Function->GetName();
        EXPECT_EQ(Translated.Fatal, Walked.Fatal) << Function->GetName();
        return Translated;
    }

    // The pointers below describe properties of Thing, not values: the values live in each object
    // at the property's offset.
    UIntProperty* IntMember = nullptr;
    UByteProperty* ByteMember = nullptr;
    UFloatProperty* FloatMember = nullptr;
    UNameProperty* NameMember = nullptr;
    UObjectProperty* ObjectMember = nullptr;
    UStrProperty* Text = nullptr;
    UStrProperty* OtherText = nullptr;
    UIntProperty* Slots = nullptr;
    std::vector<UIntProperty*> Flags;
    bool Instantiated = false;
};

TEST_F(ScriptTranslation, ArithmeticConversionsAndVariablesOfEveryWidth)
{
    UIntProperty* I;
    UFunction* Function = IntFunction("Arithmetic", &I);
    auto* F = B->Property<UFloatProperty>(Function, "F");
    auto* Y = B->Property<UByteProperty>(Function, "Y");
    FScriptAssembler Code;
    // I = 7 * -3 + (200 - 1) = -21 + 199 = 178, with a four-byte, a one-byte and a dedicated "one"
    // constant among the operands.
    Code.Let().Local(I).Native(OBJECT_NATIVE_Add_IntInt);
    Code.Native(OBJECT_NATIVE_Multiply_IntInt).IntConst(7).IntConst(-3).EndParms();
    Code.Native(OBJECT_NATIVE_Subtract_IntInt).IntConstByte(200).IntOne().EndParms().EndParms();
    // IntMember = (178 & 0xFF) ^ (0x100 | 0) = 178 ^ 256 = 434.
    Code.Let().Instance(IntMember).Native(OBJECT_NATIVE_Xor_IntInt);
    Code.Native(OBJECT_NATIVE_And_IntInt).Local(I).IntConst(0xFF).EndParms();
    Code.Native(OBJECT_NATIVE_Or_IntInt).IntConst(0x100).IntZero().EndParms().EndParms();
    // F = 1.5 * 178 + 0.25 = 267.25, and FloatMember becomes 265.25; both are exact in single
    // precision.
    Code.Let().Local(F).Native(OBJECT_NATIVE_Add_FloatFloat);
    Code.Native(OBJECT_NATIVE_Multiply_FloatFloat).FloatConst(1.5f).Op(EX_IntToFloat).Local(I).EndParms();
    Code.FloatConst(0.25f).EndParms();
    Code.Let().Instance(FloatMember).Native(OBJECT_NATIVE_Subtract_FloatFloat).Local(F).FloatConst(2.f).EndParms();
    Code.Let().Instance(ByteMember).ByteConst(77);
    Code.Let().Local(Y).Instance(ByteMember);
    Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Instance(IntMember).Op(EX_ByteToInt).Local(Y).EndParms();
    Code.Native(OBJECT_NATIVE_SubtractEqual_IntInt).Local(I).IntConst(2).EndParms();
    Code.Native(OBJECT_NATIVE_AddAdd_PreInt).Local(I).EndParms();
    Code.Native(OBJECT_NATIVE_SubtractSubtract_PreInt).Instance(IntMember).EndParms();
    Code.Let().Instance(ObjectMember).Self();
    Code.Let().Instance(NameMember).NameConst(FName("Noted"));
    // Each comparison into a flag of its own, both ways round.
    const int32_t IntCompares[] = {OBJECT_NATIVE_Less_IntInt,    OBJECT_NATIVE_LessEqual_IntInt,
                                   OBJECT_NATIVE_Greater_IntInt, OBJECT_NATIVE_GreaterEqual_IntInt,
                                   OBJECT_NATIVE_EqualEqual_IntInt, OBJECT_NATIVE_NotEqual_IntInt};
    // The order matches IntCompares, so index i names the same relation in both tables.
    const int32_t FloatCompares[] = {OBJECT_NATIVE_Less_FloatFloat,    OBJECT_NATIVE_LessEqual_FloatFloat,
                                     OBJECT_NATIVE_Greater_FloatFloat, OBJECT_NATIVE_GreaterEqual_FloatFloat,
                                     OBJECT_NATIVE_EqualEqual_FloatFloat, OBJECT_NATIVE_NotEqual_FloatFloat};
    for (int32_t i = 0; i < 6; i++)
    {
        // The flags are ints, so the bool has to be converted. With I = 177 and IntMember = 510,
        // the flags for less, less or equal and not equal become 1 and the other three 0.
        Code.Let().Instance(Flags[i]).Op(EX_BoolToInt);
        Code.Native(IntCompares[i]).Local(I).Instance(IntMember).EndParms();
        // The float results are negated and land six flags higher: 265.25 < 267.25 is true, so
        // Flag6 becomes 0.
        Code.Let().Instance(Flags[6 + i]).Op(EX_BoolToInt).Native(OBJECT_NATIVE_Not_PreBool);
        Code.Native(FloatCompares[i]).Instance(FloatMember).Local(F).EndParms().EndParms();
    }
    // An array element as the target of an assignment, index first and array second. Flag0 holds 1
    // from the loop above, so the int to bool to int round trip stores 1 in Slots[0].
    Code.Let().Op(EX_ArrayElement).IntZero().Instance(Slots).Op(EX_BoolToInt).Op(EX_IntToBool).Instance(Flags[0]);
    Code.Return().Local(I);
    B->Finish(Function, Code);
    const FOutcome Outcome = RunBothWays(Function);
    EXPECT_EQ(Outcome.Parms, "ReturnValue=177;");
}

// Code from a package may hand a byte conversion an int variable or constant, which the
// translated form copies in line as 4 bytes into the conversion's 1-byte operand: such code
// is refused before it can run, whatever holds the int.
TEST_F(ScriptTranslation, ByteConversionOfAWiderOperandIsRefused)
{
    // Each entry emits only the operand that follows the conversion token; what comes before and
    // after it is the same for all three functions.
    const std::vector<std::function<void(FScriptAssembler&, UProperty*)>> WideOperands = {
        [](FScriptAssembler& Code, UProperty* Local) { Code.Local(Local); },
        [this](FScriptAssembler& Code, UProperty*) { Code.Instance(IntMember); },
        [](FScriptAssembler& Code, UProperty*) { Code.IntConst(0x2A01); },
    };
    std::vector<UFunction*> Functions;
    for (size_t i = 0; i < WideOperands.size(); i++)
    {
        UIntProperty* I;
        UFunction* Function = IntFunction(("WideByte" + std::to_string(i)).c_str(), &I);
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(I).Op(EX_ByteToInt);
        WideOperands[i](Code, I);
        Code.EndParms().Return().Local(I);
        B->Finish(Function, Code);
        Functions.push_back(Function);
    }
    // The verifier is called directly below, so the class is linked without it; these functions
    // are never run.
    B->LinkUnverified(Thing);
    for (UFunction* Function : Functions)
    {
        FString Reason;
        // Starts at a value the check cannot accept, so a verifier that refuses without reporting
        // a position fails the test.
        int32_t Offset = -1;
        EXPECT_FALSE(VerifyBytecode(Function, Reason, Offset)) << Function->GetName();
        // The code ahead of the conversion is the same in each function, so the reported offset is
        // too, whichever operand follows.
        EXPECT_EQ(Offset, 6) << Function->GetName();
        EXPECT_STREQ(*Reason, "conversion 3A of int, not byte") << Function->GetName();
    }
}

// Text is built up in steps, each reading the value of the one before, and the returned string
// shows whether an operand was lost or read too late. With A = "abc" and OtherText = "abc
// abcABC!tail", the return value is "abcabc abcABC!tail".
TEST_F(ScriptTranslation, StringsReadInPlaceAssignedToThemselvesAndDiscarded)
{
    UFunction* Function = B->Function(Thing, "Strings");
    B->Parm<UStrProperty>(Function, "ReturnValue", CPF_ReturnParm);
    auto* A = B->Property<UStrProperty>(Function, "A");
    auto* Upper = B->Property<UStrProperty>(Function, "Upper");
    // Changes Text while the first operand of a concatenation is already read.
    UFunction* Change = B->Function(Thing, "Change");
    B->Parm<UStrProperty>(Change, "ReturnValue", CPF_ReturnParm);
    FScriptAssembler ChangeCode;
    ChangeCode.Let().Instance(Text).StringConst("changed").Return().StringConst("tail");
    B->Finish(Change, ChangeCode);

    FScriptAssembler Code;
    Code.Let().Local(A).StringConst("abc");
    Code.Let().Local(Upper).StringConst("ABC");
    // Text becomes "abcABC". The next two statements read Text while assigning to it, giving
    // "abcABC!" and then "abc abcABC!", so the target must not be emptied before its old value has
    // been used.
    Code.Let().Instance(Text).Native(OBJECT_NATIVE_Concat_StringString).Local(A).Local(Upper).EndParms();
    Code.Let().Instance(Text).Native(OBJECT_NATIVE_Concat_StringString).Instance(Text).StringConst("!").EndParms();
    Code.Let().Instance(Text).Native(OBJECT_NATIVE_At_StringString).Local(A).Instance(Text).EndParms();
    // Change overwrites Text with "changed" while the second operand is evaluated. The first
    // operand must keep its earlier value, so OtherText is "abc abcABC!tail" and not
    // "changedtail".
    Code.Let().Instance(OtherText).Native(OBJECT_NATIVE_Concat_StringString).Instance(Text);
    Code.FinalFunction(Change).EndParms().EndParms();
    const int32_t Compares[] = {OBJECT_NATIVE_EqualEqual_StringString, OBJECT_NATIVE_NotEqual_StringString,
                                OBJECT_NATIVE_Less_StringString,       OBJECT_NATIVE_Greater_StringString,
                                OBJECT_NATIVE_LessEqual_StringString,  OBJECT_NATIVE_GreaterEqual_StringString};
    for (int32_t i = 0; i < 6; i++)
    {
        // Text is "changed" by now and sorts after OtherText, so not equal, greater and greater or
        // equal give 1 and the rest 0.
        Code.Let().Instance(Flags[i]).Op(EX_BoolToInt);
        Code.Native(Compares[i]).Instance(Text).Instance(OtherText).EndParms();
    }
    // This comparison ignores case, so "abc" against "ABC" sets Flag6 to 1.
    Code.Let().Instance(Flags[6]).Op(EX_BoolToInt);
    Code.Native(OBJECT_NATIVE_ComplementEqual_StringString).Local(A).Local(Upper).EndParms();
    // A value nobody keeps: a call returning a string, as a statement.
    Code.FinalFunction(Change).EndParms();
    Code.Return().Native(OBJECT_NATIVE_Concat_StringString).Local(A).Instance(OtherText).EndParms();
    B->Finish(Function, Code);
    const FOutcome Outcome = RunBothWays(Function);
    EXPECT_EQ(Outcome.Parms, "ReturnValue=abcabc abcABC!tail;");
}

// Nested, discarded and incomplete calls together with calls that write through an out parameter.
// Sum also counts its calls in IntMember, so a call made twice or not at all shows in the members
// and in the result.
TEST_F(ScriptTranslation, CallsPlainAndOtherwise)
{
    UFunction* Sum = B->Function(Thing, "Sum");
    auto* X = B->Parm<UIntProperty>(Sum, "X");
    auto* Y = B->Parm<UIntProperty>(Sum, "Y");
    B->Parm<UIntProperty>(Sum, "ReturnValue", CPF_ReturnParm);
    FScriptAssembler SumCode;
    SumCode.Let().Instance(IntMember).Native(OBJECT_NATIVE_Add_IntInt).Instance(IntMember).IntOne().EndParms();
    SumCode.Return().Native(OBJECT_NATIVE_Add_IntInt).Local(X).Local(Y).EndParms();
    B->Finish(Sum, SumCode);
    // An out parameter makes a call the walk's.
    UFunction* Bump = B->Function(Thing, "Bump");
    auto* Target = B->Parm<UIntProperty>(Bump, "Target", CPF_OutParm);
    FScriptAssembler BumpCode;
    // The addition goes to the parameter, and the out flag carries it back to the caller's
    // variable.
    BumpCode.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(Target).IntConst(10).EndParms().Return().Nothing();
    B->Finish(Bump, BumpCode);

    UIntProperty* I;
    UFunction* Function = IntFunction("Calls", &I);
    FScriptAssembler Code;
    // Sum(Sum(1, 2), 30) = 33. The inner call needs parameters of its own while the outer call's
    // are still being filled.
    Code.Let().Local(I).FinalFunction(Sum).FinalFunction(Sum).IntConst(1).IntConst(2).EndParms().IntConst(30).EndParms();
    Code.FinalFunction(Sum).Local(I).EndParms(); // discarded, the second argument omitted
    Code.FinalFunction(Bump).Local(I).EndParms();
    Code.FinalFunction(Bump).Instance(Flags[0]).EndParms();
    // IntMember is 3 after three calls of Sum and is read as an argument before this fourth call
    // raises it, so the result is 43 + 3 = 46.
    Code.Return().FinalFunction(Sum).Local(I).Instance(IntMember).EndParms();
    B->Finish(Function, Code);
    const FOutcome Outcome = RunBothWays(Function);
    EXPECT_EQ(Outcome.Parms, "ReturnValue=46;");
}

// A translated caller keeps the translation of its callee between calls; a callee whose code
// changes is found again, and a callee that the walk runs keeps running through the walk.
TEST_F(ScriptTranslation, CallersFindTheirCalleesAgainWhenCodeChanges)
{
    UFunction* Callee = IntFunction("Callee");
    // Gives Callee a new body in place: the UFunction that the caller's code refers to stays the
    // same and only its code changes.
    const auto Returning = [&](int32_t Value) {
        FScriptAssembler Code;
        Code.Return().IntConst(Value);
        B->Finish(Callee, Code);
    };
    Returning(1);
    UFunction* Caller = IntFunction("Caller");
    FScriptAssembler Code;
    Code.Return().Native(OBJECT_NATIVE_Add_IntInt).FinalFunction(Callee).EndParms().IntConst(10).EndParms();
    B->Finish(Caller, Code);
    B->LinkClass(Thing);
    UObject* Object = B->Object(Thing, "Calling");
    // Runs only the caller, on the same object each time, with the return value in the first int.
    const auto Call = [&] {
        int32_t Parms[4] = {};
        Object->CallEvent(Caller, Parms);
        return Parms[0];
    };
    EXPECT_EQ(Call(), 11);
    // The second call with nothing changed goes through the callee translation kept from the first
    // one.
    EXPECT_EQ(Call(), 11);
    Returning(2);
    EXPECT_EQ(Call(), 12);
    // A switch is the walk's: the callee is run, and looked up, through the walk.
    FScriptAssembler Switching;
    // The switch value matches no case, so the default returns 3 and the caller gives 13.
    Switching.Switch(4).IntZero().DefaultCase().Return().IntConst(3);
    B->Finish(Callee, Switching);
    EXPECT_EQ(Call(), 13);
    // The caller stays translated although its callee has no translation, so the two forms are
    // mixed within a single call.
    EXPECT_EQ(FindScriptCode(Callee), nullptr);
    EXPECT_NE(FindScriptCode(Caller), nullptr);
    GScriptTranslation = false;
    EXPECT_EQ(Call(), 13);
}

TEST_F(ScriptTranslation, JumpsLoopsAndCodeAfterTheReturn)
{
    UIntProperty* I;
    UFunction* Function = IntFunction("Loop", &I);
    FScriptAssembler Code;
    const auto Start = Code.NewLabel(), Top = Code.NewLabel(), Done = Code.NewLabel();
    Code.Jump(Start);
    Code.Mark(Done).Return().Instance(IntMember);
    Code.Mark(Start).Nothing();
    Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).IntConst(10).EndParms();
    Code.Native(OBJECT_NATIVE_AddAdd_PreInt).Local(I).EndParms();
    Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Instance(IntMember).Local(I).EndParms();
    Code.Jump(Top);
    B->Finish(Function, Code);
    EXPECT_EQ(RunBothWays(Function).Parms, "ReturnValue=55;");
}

// A jump on an int comparison, an assignment of an int sum over two simple operands (a local,
// a member, a constant) and an assignment of one such operand run as one fused statement each:
// every comparison decides which of I = 1..10 the sums collect, with its operands both ways
// round, exactly as the walk does.
TEST_F(ScriptTranslation, FusedJumpsAndSumsOverLocalsMembersAndConstants)
{
    struct FCase
    {
        int32_t Native;
        EScriptOp Fused;
        const char* Sums; // worked out by hand
    };
    const FCase Cases[] = {
        {OBJECT_NATIVE_Less_IntInt, EScriptOp::JumpIfNotLessInt, "Flag0=6;Flag1=0;Flag2=10;"},
        {OBJECT_NATIVE_LessEqual_IntInt, EScriptOp::JumpIfNotLessEqualInt, "Flag0=10;Flag1=-5;Flag2=10;"},
        {OBJECT_NATIVE_Greater_IntInt, EScriptOp::JumpIfNotGreaterInt, "Flag0=45;Flag1=0;Flag2=10;"},
        {OBJECT_NATIVE_GreaterEqual_IntInt, EScriptOp::JumpIfNotGreaterEqualInt, "Flag0=49;Flag1=-5;Flag2=10;"},
        {OBJECT_NATIVE_EqualEqual_IntInt, EScriptOp::JumpIfNotEqualInt, "Flag0=4;Flag1=-5;Flag2=10;"},
        {OBJECT_NATIVE_NotEqual_IntInt, EScriptOp::JumpIfNotNotEqualInt, "Flag0=51;Flag1=0;Flag2=10;"},
    };
    std::vector<UFunction*> Functions;
    for (const FCase& Case : Cases)
    {
        UIntProperty* I;
        Functions.push_back(IntFunction(("Fused" + std::to_string(Case.Native)).c_str(), &I));
        FScriptAssembler Code;
        const auto Top = Code.NewLabel(), Skip = Code.NewLabel(), Done = Code.NewLabel();
        Code.Let().Instance(IntMember).IntConst(4);
        Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).IntConst(10).EndParms();
        Code.Let().Local(I).Native(OBJECT_NATIVE_Add_IntInt).IntOne().Local(I).EndParms();
        Code.Let().Instance(Flags[2]).Local(I);
        Code.JumpIfNot(Skip).Native(Case.Native).Local(I).Instance(IntMember).EndParms();
        Code.Let().Instance(Flags[0]).Native(OBJECT_NATIVE_Add_IntInt).Instance(Flags[0]).Local(I).EndParms();
        // IntMember is 4 throughout, so this condition is the same on each turn. When it is false
        // the jump goes straight back to the loop head and Flag1 stays 0.
        Code.Mark(Skip).JumpIfNot(Top).Native(Case.Native).Instance(IntMember).IntConst(4).EndParms();
        // The constant stands on the left here and the flag on the right; with the operands
        // swapped the subtraction would give a different sum.
        Code.Let().Instance(Flags[1]).Native(OBJECT_NATIVE_Subtract_IntInt).IntConst(-1).Instance(Flags[1]).EndParms();
        Code.Let().Instance(Flags[1]).Native(OBJECT_NATIVE_Subtract_IntInt).Instance(Flags[1]).Local(I).EndParms();
        Code.Jump(Top).Mark(Done).Return().Local(I);
        B->Finish(Functions.back(), Code);
    }
    for (size_t Row = 0; Row < Functions.size(); Row++)
    {
        const FOutcome Outcome = RunBothWays(Functions[Row]);
        EXPECT_EQ(Outcome.Parms, "ReturnValue=10;");
        EXPECT_NE(Outcome.Members.find(Cases[Row].Sums), std::string::npos) << Outcome.Members;
        int32_t Compares = 0, Sums = 0, Copies = 0, Chained = 0;
        const FScriptCode* Code = FindScriptCode(Functions[Row]);
        // Counts statements in the translated code, not how often they run. If Code is null the
        // loop is skipped and the counts below fail.
        for (int32_t i = 0; Code && i < Code->Ops.Num(); i++)
        {
            Compares += Code->Ops(i).Kind == Cases[Row].Fused;
            Chained += Code->Ops(i).Kind == EScriptOp::JumpToJumpIfNotLessInt;
            Sums += Code->Ops(i).Kind == EScriptOp::LetAddInt || Code->Ops(i).Kind == EScriptOp::LetSubtractInt;
            Copies += Code->Ops(i).Kind == EScriptOp::LetSimple;
        }
        // Two comparisons in the loop body use the operator of the row. The loop head is a
        // less-than as well, which makes three in that row.
        EXPECT_EQ(Compares, Cases[Row].Fused == EScriptOp::JumpIfNotLessInt ? 3 : 2) << Functions[Row]->GetName();
        // The step of I, the sum into Flag0 and the two subtractions into Flag1.
        EXPECT_EQ(Sums, 4) << Functions[Row]->GetName();
        EXPECT_EQ(Copies, 2) << Functions[Row]->GetName();
        // The jump at the end of the loop is joined with the less-than test at its head. The head
        // also stays as a statement of its own, since the loop is entered from above and from the
        // jump on the second comparison.
        EXPECT_EQ(Chained, 1) << Functions[Row]->GetName();
    }
}

// Assignments of an int product and of float sums, differences and products over two simple
// operands (a local, a member, a constant) run as one fused statement each, to the walk's bits:
// the product wraps, and the floats round at every step as single-precision arithmetic does.
TEST_F(ScriptTranslation, FusedProductsAndFloatArithmetic)
{
    struct FCase
    {
        int32_t Native;
        EScriptOp Fused;
        // Repeats the script's operation in C++ for the expected value.
        float (*Float)(float, float); // null for the int product
    };
    const FCase Cases[] = {
        {OBJECT_NATIVE_Multiply_IntInt, EScriptOp::LetMultiplyInt, nullptr},
        {OBJECT_NATIVE_Add_FloatFloat, EScriptOp::LetAddFloat, [](float A, float B) { return A + B; }},
        {OBJECT_NATIVE_Subtract_FloatFloat, EScriptOp::LetSubtractFloat, [](float A, float B) { return A - B; }},
        {OBJECT_NATIVE_Multiply_FloatFloat, EScriptOp::LetMultiplyFloat, [](float A, float B) { return A * B; }},
    };
    for (const FCase& Case : Cases)
    {
        UIntProperty* I;
        UFunction* Function = IntFunction(("Arithmetic" + std::to_string(Case.Native)).c_str(), &I);
        auto* F = B->Property<UFloatProperty>(Function, "F");
        FScriptAssembler Code;
        const auto Top = Code.NewLabel(), Done = Code.NewLabel();
        Code.Let().Instance(IntMember).IntConst(3);
        Code.Let().Local(F).FloatConst(0.3f);
        Code.Let().Instance(FloatMember).FloatConst(1.7f);
        Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).IntConst(10).EndParms();
        Code.Let().Local(I).Native(OBJECT_NATIVE_Add_IntInt).Local(I).IntOne().EndParms();
        if (Case.Float)
        {
            // FloatMember uses the F just computed, so a rounding difference in either statement
            // carries on through the remaining turns.
            Code.Let().Local(F).Native(Case.Native).Local(F).FloatConst(1.1f).EndParms();
            Code.Let().Instance(FloatMember).Native(Case.Native).Instance(FloatMember).Local(F).EndParms();
        }
        else
        {
            // Passes the signed range on the third turn, at 3 * 1000^3 = 3,000,000,000, and wraps
            // beyond 32 bits from the fourth.
            Code.Let().Instance(IntMember).Native(Case.Native).Instance(IntMember).IntConst(1000).EndParms();
            Code.Let().Instance(Flags[0]).Native(Case.Native).Local(I).Instance(IntMember).EndParms();
        }
        Code.Jump(Top).Mark(Done).Return().Local(I);
        B->Finish(Function, Code);

        EXPECT_EQ(RunBothWays(Function).Parms, "ReturnValue=10;");
        // Unsigned, because unsigned wrapping is defined in C++ while signed overflow is not.
        // After ten turns Product is 3221225472, the same bits as the int -1073741824.
        uint32_t Product = 3, Flag = 0;
        float Local = 0.3f, Member = 1.7f;
        for (uint32_t Turn = 1; Turn <= 10; Turn++)
        {
            Product *= 1000;
            Flag = Turn * Product;
            if (Case.Float)
            {
                Local = Case.Float(Local, 1.1f);
                Member = Case.Float(Member, Local);
            }
        }
        // Compared as bits, so that the smallest rounding difference counts. The values come from
        // the translated run, which itself has to match the walk.
        if (Case.Float)
            EXPECT_EQ(std::bit_cast<uint32_t>(Value<float>(FloatMember)), std::bit_cast<uint32_t>(Member));
        else
            EXPECT_EQ(std::make_pair(Value<uint32_t>(IntMember), Value<uint32_t>(Flags[0])),
                      std::make_pair(Product, Flag));
        int32_t Fused = 0;
        const FScriptCode* Translated = FindScriptCode(Function);
        for (int32_t i = 0; Translated && i < Translated->Ops.Num(); i++)
            Fused += Translated->Ops(i).Kind == Case.Fused;
        EXPECT_EQ(Fused, 2) << Function->GetName();
    }
}

// An endless loop of fused statements counts its jumps as the walk does: started a few jumps
// short of the runaway limit, both stop at the same jump with the same text, whether the limit
// falls on the jump back or on the head it runs on into.
TEST_F(ScriptTranslation, FusedLoopStopsAtTheRunawayLimit)
{
    UFunction* Function = IntFunction("Endless");
    FScriptAssembler Code;
    const auto Top = Code.NewLabel(), Done = Code.NewLabel();
    // IntMember starts at 0 and grows by 2, so it stays even and never reaches -1: only the
    // runaway limit can end this loop.
    Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_IntInt).Instance(IntMember).IntConst(-1).EndParms();
    Code.Let().Instance(IntMember).Native(OBJECT_NATIVE_Add_IntInt).Instance(IntMember).IntConst(2).EndParms();
    Code.Jump(Top).Mark(Done).Return().IntZero();
    B->Finish(Function, Code);
    B->LinkClass(Thing);
    struct FCase
    {
        int32_t JumpsLeft;
        int32_t Stopped; // the member when the limit stops the loop
    };
    // The test at the head and the jump back count one each. With 7 left, the fourth head is the
    // seventh count, the member goes to 8, and the jump back is one too many. With 6 left, the
    // third jump back is the sixth count and the head after it goes over, with the member still at
    // 6.
    const FCase Cases[] = {{7, 8}, {6, 6}};
    for (const FCase& Case : Cases)
    {
        std::string Fatals[2];
        for (const bool Translated : {false, true})
        {
            GScriptTranslation = Translated;
            const std::string Name = std::string(Translated ? "Translated" : "Walked") + std::to_string(Case.JumpsLeft);
            UObject* Object = B->Object(Thing, Name.c_str());
            // Set right before the call: starting close to the limit avoids millions of turns and
            // fixes the exact jump that fails.
            GScriptJumpCount = SCRIPT_MAX_JUMPS - Case.JumpsLeft;
            int32_t Parms[4] = {};
            // The bool serves as the index: 0 holds the walk's text, 1 the translated one.
            std::string& Fatal = Fatals[Translated];
            Fatal = FatalErrorOf([&] { Object->CallEvent(Function, Parms); });
            EXPECT_NE(Fatal.find("Runaway loop detected (over 10000000 iterations)"), std::string::npos) << Fatal;
            EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Object) + IntMember->Offset),
                      Case.Stopped)
                << "translated " << Translated << ", " << Case.JumpsLeft << " jumps left";
            Rename(Fatal, Name);
            UObject::ResetScriptLimits();
        }
        EXPECT_EQ(Fatals[true], Fatals[false]) << Case.JumpsLeft << " jumps left";
    }
    EXPECT_NE(FindScriptCode(Function), nullptr);
}

TEST_F(ScriptTranslation, SwitchAndIteratorKeepTheWalk)
{
    UFunction* Switch = IntFunction("Switch");
    FScriptAssembler SwitchCode;
    const auto Second = SwitchCode.NewLabel(), Default = SwitchCode.NewLabel(), End = SwitchCode.NewLabel();
    // The value 2 fails the first case, which jumps on to Second, and matches there. A wrong
    // branch would show as 10 or 99 instead of 20.
    SwitchCode.Switch(4).IntConst(2);
    SwitchCode.Case(Second).IntConst(1).Let().Instance(IntMember).IntConst(10);
    SwitchCode.Mark(Second).Case(Default).IntConst(2).Let().Instance(IntMember).IntConst(20).Jump(End);
    SwitchCode.Mark(Default).DefaultCase().Let().Instance(IntMember).IntConst(99);
    SwitchCode.Mark(End).Return().Instance(IntMember);
    B->Finish(Switch, SwitchCode);
    EXPECT_EQ(RunBothWays(Switch, false).Parms, "ReturnValue=20;");

    UFunction* Iterator = IntFunction("Iterator");
    FScriptAssembler IteratorCode;
    // The package form reads an expression and a word after the token; the walk runs them as
    // statements, so the word is two Nothing tokens.
    IteratorCode.Op(EX_Iterator).Let().Instance(IntMember).IntConst(3).Word(0x0B0B);
    IteratorCode.Return().Instance(IntMember);
    B->Finish(Iterator, IteratorCode);
    // No value is fixed here: the test asks that both settings leave the same outcome and that no
    // translation exists.
    RunBothWays(Iterator, false);
}

TEST_F(ScriptTranslation, StateChangesAndTheirWarnings)
{
    UState* Busy = B->State(Thing, "Busy");
    B->Finish(Busy, FScriptAssembler());
    UIntProperty* I;
    UFunction* Function = IntFunction("Switches", &I);
    FScriptAssembler Code;
    // Busy has empty code and so no label "Nowhere", and no state "Missing" is made. These two
    // names account for the two warnings expected at the end; that their texts agree is checked in
    // RunBothWays.
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Busy")).NameConst(FName("Nowhere")).EndParms();
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Missing")).EndParms();
    Code.Let().Local(I).Op(EX_BoolToInt).Native(OBJECT_NATIVE_IsInState).NameConst(FName("Busy")).EndParms();
    Code.Return().Local(I);
    B->Finish(Function, Code);
    const FOutcome Outcome = RunBothWays(Function);
    EXPECT_EQ(Outcome.Warnings.size(), 2u);
}

TEST_F(ScriptTranslation, WarningsAndFatalErrorsNameTheSameOffsets)
{
    const auto Case = [&](const char* Name, bool ExpectTranslated, auto Emit) {
        UIntProperty* I;
        UFunction* Function = IntFunction(Name, &I);
        FScriptAssembler Code;
        Emit(Code, I, Function);
        B->Finish(Function, Code);
        return RunBothWays(Function, ExpectTranslated);
    };
    EXPECT_NE(Case("Runaway", true, [&](FScriptAssembler& Code, UIntProperty*, UFunction*) {
                  const auto Top = Code.NewLabel();
                  // The leading Nothing keeps the jump target away from offset 0, so a wrong
                  // offset in the fatal text cannot hide behind a zero.
                  Code.Nothing().Mark(Top).Jump(Top);
              }).Fatal.find("Runaway loop"), std::string::npos);
    EXPECT_NE(Case("RunsOff", true, [&](FScriptAssembler& Code, UIntProperty* I, UFunction*) {
                  Code.Let().Local(I).IntOne();
              }).Fatal.find("runs off its code"), std::string::npos);
    EXPECT_NE(Case("JumpsOut", false, [&](FScriptAssembler& Code, UIntProperty*, UFunction*) {
                  // The target lies far beyond the few bytes of code, so the function is left to
                  // the walk, which raises the error when it takes the jump.
                  Code.Op(EX_Jump).Word(0x7FFF).Return().IntZero();
              }).Fatal.find("outside the script"), std::string::npos);
    EXPECT_NE(Case("Asserts", true, [&](FScriptAssembler& Code, UIntProperty* I, UFunction*) {
                  Code.Let().Local(I).IntConst(4).Op(EX_Assert).Word(12).False().Return().Local(I);
              }).Fatal.find("Assertion failed, line 12"), std::string::npos);
    EXPECT_NE(Case("NoCallee", true, [&](FScriptAssembler& Code, UIntProperty*, UFunction*) {
                  // IntMember is set first, so the compared members show that the statements ahead
                  // of the failing call ran. The null function does not prevent translation; it
                  // fails when the call is reached.
                  Code.Let().Instance(IntMember).IntOne().FinalFunction(nullptr).EndParms().Return().IntZero();
              }).Fatal.find("Missing function operand"), std::string::npos);
    EXPECT_NE(Case("Recurses", true, [&](FScriptAssembler& Code, UIntProperty*, UFunction* Self) {
                  // Counts the depth in IntMember, so both forms have to give up after the same
                  // number of nested calls.
                  Code.Native(OBJECT_NATIVE_AddAdd_PreInt).Instance(IntMember).EndParms();
                  Code.Return().FinalFunction(Self).EndParms();
              }).Fatal.find("Infinite script recursion"), std::string::npos);
    EXPECT_NE(Case("UnknownToken", false, [&](FScriptAssembler& Code, UIntProperty*, UFunction*) {
                  Code.Let().Instance(IntMember).IntOne().Op(0x30).Return().IntZero();
              }).Fatal.find("Unknown code token 30"), std::string::npos);
    // ObjectMember is never assigned, so the context is None and its member expression is skipped.
    // The second assignment then indexes Slots with 7 where four elements exist. Neither is fatal:
    // the function runs on, and the two warnings must come in this order.
    const FOutcome None = Case("ThroughNone", true, [&](FScriptAssembler& Code, UIntProperty* I, UFunction*) {
        Code.Let().Local(I).Context().Instance(ObjectMember);
        const auto Skip = Code.ContextMember(4);
        Code.Instance(IntMember).EndSkip(Skip);
        Code.Let().Instance(IntMember).Op(EX_ArrayElement).IntConst(7).Instance(Slots);
        Code.Return().Local(I);
    });
    EXPECT_EQ(None.Warnings, (std::vector<std::string>{"Accessed None", "Accessed array out of bounds (7/4)"}));
}
}

// The runaway count runs on through calls: a translated caller's jumps and its callee's count
// together, exactly as the walk counts them, and the jump past the limit is the fatal one.
TEST_F(ScriptTranslation, JumpsOfCallerAndCalleeCountTogether)
{
    // Contributes exactly one jump per call, to the statement right after it, so that only the
    // count is affected.
    UFunction* Hop = B->Function(Thing, "Hop");
    FScriptAssembler HopCode;
    const auto Landing = HopCode.NewLabel();
    HopCode.Jump(Landing).Mark(Landing).Return().Nothing();
    B->Finish(Hop, HopCode);
    UFunction* Function = IntFunction("Hopper");
    FScriptAssembler Code;
    const auto First = Code.NewLabel(), Second = Code.NewLabel();
    // One jump before the call and one after it; with the one inside Hop that makes three for each
    // run of the function.
    Code.Jump(First).Mark(First).FinalFunction(Hop).EndParms().Jump(Second).Mark(Second).Return().IntZero();
    B->Finish(Function, Code);
    B->LinkClass(Thing);

    for (const bool Translated : {false, true})
    {
        GScriptTranslation = Translated;
        UObject* Object = B->Object(Thing, Translated ? "Translated" : "Walked");
        // Sets the count directly and leaves it alone afterwards, so the checks can read how far
        // the call took it.
        const auto RunFrom = [&](int32_t Count) {
            GScriptJumpCount = Count;
            int32_t Parms[4] = {};
            return FatalErrorOf([&] { Object->CallEvent(Function, Parms); });
        };
        EXPECT_EQ(RunFrom(0), "");
        EXPECT_EQ(GScriptJumpCount, 3) << "translated " << Translated;
        // Three jumps land exactly on the limit, which is still allowed. Started one higher, the
        // third jump passes it, and that is the caller's jump after Hop has returned, so the
        // callee's jump must have been counted.
        EXPECT_EQ(RunFrom(SCRIPT_MAX_JUMPS - 3), "");
        EXPECT_EQ(GScriptJumpCount, SCRIPT_MAX_JUMPS);
        EXPECT_NE(RunFrom(SCRIPT_MAX_JUMPS - 2).find("Runaway loop detected (over 10000000 iterations)"),
                  std::string::npos)
            << "translated " << Translated;
        UObject::ResetScriptLimits();
    }
    EXPECT_NE(FindScriptCode(Function), nullptr);
}
