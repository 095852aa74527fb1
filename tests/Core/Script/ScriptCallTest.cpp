/*
 * Runs small functions, assembled token by token, through the script interpreter and checks how
 * calls pass parameters, return results, stop at limits and report broken code. A test declares
 * functions on Thing, assembles a body, hands both to Finish, which also binds the function, then
 * instantiates and calls it on Subject. Bodies that are broken on purpose use InstantiateRefused
 * in place of Instantiate. The call depth, the jump counter and the table of natives are globals,
 * so several tests plant a value there to reach a limit without the long run up to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/VoScriptCode.h"
#include "ScriptTestSupport.h"
#include "VoNativeTable.h"

namespace
{
// Natives of the tests, under numbers that no package uses.
constexpr int32_t NATIVE_OPTIONAL = 4090;
constexpr int32_t NATIVE_COUNT = 4091;
constexpr int32_t NATIVE_SPELLED = 4089;

// Value starts as 42 and keeps that when the call gives no argument. The macros read from the
// calling code in order, so P_FINISH has to follow the last argument to take the end token.
void execOptionalOr42(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT_OPTX(Value, 42);
    P_FINISH;
    *static_cast<int32_t*>(Result) = Value;
}

int32_t NativeCalls = 0;
// Has no argument but must still take the end token; otherwise the caller would go on at that
// token instead of its next statement.
void execCountCall(UObject*, FFrame& Stack, void*)
{
    P_FINISH;
    NativeCalls++;
}

// Assigns to the string at Result rather than constructing one, so the caller must provide a valid
// FString there and release it afterwards.
void execSpelled(UObject*, FFrame& Stack, void* Result)
{
    P_FINISH;
    *static_cast<FString*>(Result) = FString("a spelled text long enough to be worth leaking");
}

// These constants exist for their initialisers, which enter the handlers in the table of natives
// during static initialisation, before a test runs.
const uint8_t SpelledRecord = RegisterNativeNumber(NATIVE_SPELLED, execSpelled);
const uint8_t OptionalRecord = RegisterNativeNumber(NATIVE_OPTIONAL, execOptionalOr42);
const uint8_t CountRecord = RegisterNativeNumber(NATIVE_COUNT, execCountCall);

class ScriptCall : public FScriptTest
{
protected:
    // A function of Thing that returns an int and runs Body before returning Local R.
    UFunction* IntFunction(const char* Name, uint32_t Flags = 0)
    {
        // Declares the function and its return parameter and no more. The caller adds further
        // parameters, assembles the body and calls Finish.
        UFunction* Function = B->Function(Thing, Name, Flags);
        B->Parm<UIntProperty>(Function, "ReturnValue", CPF_ReturnParm);
        return Function;
    }

    // A function of Thing that returns 5.
    UFunction* ReturnsFive()
    {
        UFunction* Five = IntFunction("Five");
        FScriptAssembler Body;
        Body.Return().IntConst(5);
        B->Finish(Five, Body);
        return Five;
    }

    // Runs Code as the statements of a new function of Thing; afterwards Five still returns
    // 5, whatever the statements left in the scratch.
    void RunStatements(FScriptAssembler& Code, UFunction* Five)
    {
        // Closes the code, so callers pass their statements without a return.
        Code.Return().Nothing();
        UFunction* Statements = B->Function(Thing, "Statements");
        B->Finish(Statements, Code);
        Call(Statements);
        EXPECT_EQ(Call(Five), 5);
    }
};
}

TEST_F(ScriptCall, UnknownTokenIsFatalWithObjectFunctionAndOffset)
{
    UFunction* Function = B->Function(Thing, "Broken");
    FScriptAssembler A;
    // The bad token is at offset 1, after a one-byte Nothing. The message says 0002 because the
    // frame has already stepped past the token it read.
    A.Nothing().Op(0x5A).Return().Nothing();
    B->Finish(Function, A);
    InstantiateRefused();
    EXPECT_EQ(FatalErrorOf([&] { Call(Function); }),
              "Thing ObjTest.Subject (Function ObjTest.Thing.Broken:0002) Unknown code token 5A");
}

// A return is understood by the loop that runs a body and not as an expression of its own, so
// evaluating it alone must fail like an unassigned token.
TEST_F(ScriptCall, ReturnOutsideABodyIsAnUnknownToken)
{
    Instantiate();
    FScriptAssembler A;
    A.Return().Nothing();
    EXPECT_NE(FatalErrorOf([&] { Evaluate<int32_t>(A); }).find("Unknown code token 04"), std::string::npos);
}

TEST_F(ScriptCall, CallDepthLimitAllows250BodiesAndStopsThe251st)
{
    UFunction* Leaf = B->Function(Thing, "Leaf");
    FScriptAssembler A;
    A.Return().Nothing();
    B->Finish(Leaf, A);
    Instantiate();
    // Planting the counter saves nesting real calls: from 249 the call is the 250th and runs, from
    // 250 it is the 251st and is refused.
    GScriptCallDepth = SCRIPT_MAX_CALL_DEPTH - 1;
    EXPECT_EQ(FatalErrorOf([&] { Call(Leaf); }), "");
    // The count is taken back when the body returns, so calls in sequence do not add up.
    EXPECT_EQ(GScriptCallDepth, SCRIPT_MAX_CALL_DEPTH - 1);
    GScriptCallDepth = SCRIPT_MAX_CALL_DEPTH;
    EXPECT_NE(FatalErrorOf([&] { Call(Leaf); }).find("Infinite script recursion (250 calls) detected"),
              std::string::npos);
}

// Reaches the limit by real nesting, with a function that calls itself before it can return.
TEST_F(ScriptCall, EndlessRecursionStopsAtTheLimit)
{
    UFunction* Recurse = B->Function(Thing, "Recurse");
    FScriptAssembler A;
    A.FinalFunction(Recurse).EndParms().Return().Nothing();
    B->Finish(Recurse, A);
    Instantiate();
    EXPECT_NE(FatalErrorOf([&] { Call(Recurse); }).find("Infinite script recursion"), std::string::npos);
    // The refused call has been counted already and the fatal error unwinds none of the bodies, so
    // the counter stays one above the limit, at 251.
    EXPECT_EQ(GScriptCallDepth, SCRIPT_MAX_CALL_DEPTH + 1);
}

// The body holds two forward jumps, each to the statement right after it, so one run adds exactly
// 2 to the jump counter. The limit counts jumps, not loops, which is why no loop is needed.
class ScriptJumps : public ScriptCall
{
protected:
    void SetUp() override
    {
        ScriptCall::SetUp();
        Jumper = B->Function(Thing, "Jumper");
        FScriptAssembler A;
        // The labels exist before their places are marked, as both jumps go forward to offsets not
        // yet known.
        auto First = A.NewLabel(), Second = A.NewLabel();
        A.Jump(First).Mark(First).Jump(Second).Mark(Second).Return().Nothing();
        B->Finish(Jumper, A);
        Instantiate();
    }

    // Two jumps in a row, starting with the jump counter at Count.
    std::string RunTwoJumps(int32_t Count)
    {
        // Set just before the call, so the distance to the limit is what the test chose.
        GScriptJumpCount = Count;
        return FatalErrorOf([&] { Call(Jumper); });
    }

    UFunction* Jumper = nullptr;
};

// From 9999998 the two jumps end on 10000000, which is still allowed. From 9999999 the first jump
// reaches the limit and the second passes it.
TEST_F(ScriptJumps, TenMillionJumpsRunAndTheNextIsFatal)
{
    EXPECT_EQ(RunTwoJumps(SCRIPT_MAX_JUMPS - 2), "");
    EXPECT_EQ(GScriptJumpCount, SCRIPT_MAX_JUMPS);
    UObject::ResetScriptLimits();
    EXPECT_NE(RunTwoJumps(SCRIPT_MAX_JUMPS - 1).find("Runaway loop detected (over 10000000 iterations)"),
              std::string::npos);
}

TEST_F(ScriptJumps, NoRunawayStartsCountingAgain)
{
    // Put on the command line after set-up has run, so the option must be looked up later than
    // that. The second jump, which would be fatal otherwise, sets the counter back to 0.
    appStrcpy(GCmdLine, "-norunaway");
    EXPECT_EQ(RunTwoJumps(SCRIPT_MAX_JUMPS - 1), "");
    EXPECT_EQ(GScriptJumpCount, 0);
}

TEST_F(ScriptCall, JumpOutsideTheScriptIsFatal)
{
    UFunction* Jumper = B->Function(Thing, "Wild");
    FScriptAssembler A;
    // The target is written as a raw word because a label can only name a place within the code.
    // The script is 5 bytes: the token, two for the offset, Return and Nothing; 0x4000 is the
    // 16384 of the message.
    A.Op(EX_Jump).Word(0x4000).Return().Nothing();
    B->Finish(Jumper, A);
    InstantiateRefused();
    EXPECT_NE(FatalErrorOf([&] { Call(Jumper); }).find("Code offset 16384 outside the script (5 bytes)"),
              std::string::npos);
}

TEST_F(ScriptCall, BodyWithoutReturnIsFatalNotARunOffTheCode)
{
    UFunction* Function = B->Function(Thing, "Endless");
    FScriptAssembler A;
    // The code ends without a Return. The interpreter has to notice this itself, or it would take
    // whatever lies behind the code for tokens.
    A.Nothing().Stop();
    B->Finish(Function, A);
    InstantiateRefused();
    EXPECT_NE(FatalErrorOf([&] { Call(Function); }).find("Function Endless runs off its code"), std::string::npos);
}

// The first statement sets R to 7, the second assigns R from a call of the same function. That
// inner call is skipped and must not touch the place it was given for a result, so R is still 7 on
// return; a cleared result would give 0.
TEST_F(ScriptCall, SingularFunctionIsNotReenteredAndLeavesTheResultAlone)
{
    UFunction* Once = IntFunction("Once", FUNC_Singular);
    auto* R = B->Property<UIntProperty>(Once, "R");
    FScriptAssembler A;
    A.Let().Local(R).IntConst(7);
    A.Let().Local(R).FinalFunction(Once).EndParms();
    A.Return().Local(R);
    B->Finish(Once, A);
    Instantiate();
    EXPECT_EQ(Call(Once), 7);
    // If the flag stayed on the object, its next singular call would look like a re-entry and be
    // skipped.
    EXPECT_FALSE(Subject->GetFlags() & RF_InSingularFunc);
}

TEST_F(ScriptCall, OutParametersReachTheCallerLastFirstAndConstantsAreNotWritten)
{
    UFunction* Outs = B->Function(Thing, "Outs");
    auto* First = B->Parm<UIntProperty>(Outs, "First", CPF_OutParm);
    auto* Second = B->Parm<UIntProperty>(Outs, "Second", CPF_OutParm);
    FScriptAssembler Body;
    Body.Let().Local(First).IntConst(5).Let().Local(Second).IntConst(6).Return().Nothing();
    B->Finish(Outs, Body);

    auto* X = B->Property<UIntProperty>(Thing, "X");
    auto* Y = B->Property<UIntProperty>(Thing, "Y");
    UFunction* Caller = B->Function(Thing, "Caller");
    FScriptAssembler A;
    // First's 5 goes back to X. The second argument is a constant with no variable behind it, so
    // Second's 6 must be dropped.
    A.FinalFunction(Outs).Instance(X).IntConst(3).EndParms();
    // Passes the same variable twice, so that the order of copying back decides the value that
    // remains.
    A.FinalFunction(Outs).Instance(Y).Instance(Y).EndParms();
    A.Return().Nothing();
    B->Finish(Caller, A);
    Instantiate();
    Call(Caller);
    EXPECT_EQ(Value<int32_t>(X), 5);
    EXPECT_EQ(Value<int32_t>(Y), 5); // Second's 6 is copied first, then First's 5
}

TEST_F(ScriptCall, OmittedArgumentsKeepTheirPresetAndTheEndTokenIsReadOnce)
{
    // The natives the code calls by number, declared as a compiler finds them.
    UFunction* Count = B->Function(Thing, "CountCall", FUNC_Native, NATIVE_COUNT);
    // A native has no script code, so an empty body is enough; Finish is still needed to bind it.
    B->Finish(Count, FScriptAssembler());
    UFunction* OptionalOr42 = IntFunction("OptionalOr42", FUNC_Native);
    // Set by hand, as IntFunction takes no number, and before Finish, which does the binding.
    OptionalOr42->iNative = NATIVE_OPTIONAL;
    B->Parm<UIntProperty>(OptionalOr42, "Value", CPF_OptionalParm);
    B->Finish(OptionalOr42, FScriptAssembler());
    UFunction* Function = IntFunction("Optional");
    FScriptAssembler A;
    // Were the end token read twice, or not at all, the Return that follows would be misread. The
    // count of 1 and the result of 42 together show that both natives left the code at the right
    // place.
    A.Native(NATIVE_COUNT).EndParms();
    A.Return().Native(NATIVE_OPTIONAL).EndParms();
    B->Finish(Function, A);

    UFunction* TwoParms = IntFunction("TwoParms");
    // Takes the 9 that the caller passes. The body returns the other parameter, so a 9 in the
    // result would mean the argument went to the wrong one.
    auto* Given = B->Parm<UIntProperty>(TwoParms, "Given");
    auto* Omitted = B->Parm<UIntProperty>(TwoParms, "Omitted", CPF_OptionalParm);
    FScriptAssembler Body;
    Body.Return().Local(Omitted);
    B->Finish(TwoParms, Body);
    UFunction* Caller = IntFunction("CallsWithOne");
    FScriptAssembler Calls;
    Calls.Return().FinalFunction(TwoParms).IntConst(9).EndParms();
    B->Finish(Caller, Calls);
    (void)Given;
    Instantiate();

    NativeCalls = 0;
    EXPECT_EQ(Call(Function), 42);
    EXPECT_EQ(NativeCalls, 1);
    // An omitted parameter of a script function starts at 0, unlike a native, which sets its own
    // preset.
    EXPECT_EQ(Call(Caller), 0);
}

// Statements share one scratch block: a string that a call left there would be leaked (the
// leak checker of the test build finds it) and, once the next value overwrote part of it,
// assigned to as a broken string.
TEST_F(ScriptCall, ReturnValuesOfCallsAsStatementsAreReleased)
{
    UFunction* Named = B->Function(Thing, "Named");
    B->Parm<UStrProperty>(Named, "ReturnValue", CPF_ReturnParm);
    FScriptAssembler NamedBody;
    NamedBody.Return().StringConst("a name long enough to be worth leaking");
    B->Finish(Named, NamedBody);
    UFunction* Five = ReturnsFive();
    Instantiate();

    FScriptAssembler Code;
    Code.FinalFunction(Named).EndParms();
    // An int result between two string results: the 5 lands in the scratch where the first string
    // was, and the next string is assigned there after it.
    Code.FinalFunction(Five).EndParms();
    Code.FinalFunction(Named).EndParms();
    RunStatements(Code, Five);
}

// A native's string result has no script body to release it: called by its number, or as a
// function (numbered or bound by name), it is released from the statement's scratch.
TEST_F(ScriptCall, StringResultsOfNativesAsStatementsAreReleased)
{
    // A native bound by name has no export in the test package: it is bound by hand.
    auto StringNative = [&](const char* Name, uint16_t Number) {
        // A function without a number is declared without FUNC_Native, so that Finish does not
        // look for a native to bind.
        UFunction* Function = B->Function(Thing, Name, Number ? FUNC_Native : 0, Number);
        B->Parm<UStrProperty>(Function, "ReturnValue", CPF_ReturnParm);
        B->Finish(Function, FScriptAssembler());
        // Flag and handler come after Finish, whose own binding would replace the handler.
        Function->FunctionFlags |= FUNC_Native;
        Function->Func = execSpelled;
        return Function;
    };
    UFunction* Numbered = StringNative("Numbered", NATIVE_SPELLED);
    UFunction* ByName = StringNative("ByName", 0);
    UFunction* Five = ReturnsFive();
    Instantiate();

    FScriptAssembler Code;
    // The three routes to the same handler: by number in the code, through a function that has a
    // number, and through one bound by hand. The int call in between overwrites the scratch as in
    // the test above.
    Code.Native(NATIVE_SPELLED).EndParms();
    Code.FinalFunction(Five).EndParms();
    Code.FinalFunction(Numbered).EndParms();
    Code.FinalFunction(ByName).EndParms();
    Code.Native(NATIVE_SPELLED).EndParms();
    RunStatements(Code, Five);
}

TEST_F(ScriptCall, ArgumentWithoutAParameterIsFatal)
{
    UFunction* NoParms = B->Function(Thing, "NoParms");
    FScriptAssembler Body;
    Body.Return().Nothing();
    B->Finish(NoParms, Body);
    UFunction* Caller = B->Function(Thing, "TooMany");
    FScriptAssembler A;
    // NoParms declares nothing that could receive the 1, so evaluating the argument must stop the
    // script instead of writing past the parameters.
    A.FinalFunction(NoParms).IntOne().EndParms().Return().Nothing();
    B->Finish(Caller, A);
    InstantiateRefused();
    EXPECT_NE(FatalErrorOf([&] { Call(Caller); }).find("Missing parameter operand"), std::string::npos);
}

TEST_F(ScriptCall, NullFunctionOperandIsFatalThroughTheFrame)
{
    UFunction* Caller = B->Function(Thing, "CallsNothing");
    FScriptAssembler A;
    // Written as raw tokens, since the assembler's own call needs a function to name. The token
    // and its four-byte operand are 5 bytes, hence the offset 0005 in the message.
    A.Op(EX_FinalFunction).Int(-1).EndParms().Return().Nothing();
    B->Finish(Caller, A);
    InstantiateRefused();
    EXPECT_EQ(FatalErrorOf([&] { Call(Caller); }),
              "Thing ObjTest.Subject (Function ObjTest.Thing.CallsNothing:0005) Missing function operand");
}

TEST_F(ScriptCall, DisabledProbeEventIsSkippedOtherNamesAlwaysRun)
{
    auto* Hits = B->Property<UIntProperty>(Thing, "Hits");
    // The same code is given to both functions, so the difference in outcome comes from the names
    // alone.
    UFunction* Probe = B->Function(Thing, "Spawned"); // probe name 300: bit 0
    UFunction* Plain = B->Function(Thing, "Plain");
    FScriptAssembler A;
    A.Let().Instance(Hits).IntOne().Return().Nothing();
    B->Finish(Probe, A);
    B->Finish(Plain, A);
    Instantiate();
    // Has bits 1 to 63 set and bit 0 clear, which disables Spawned and no other probe. It is set
    // on the object's own state frame and so needs the instance made first.
    Subject->GetStateFrame()->ProbeMask = ~uint64_t(1);
    EXPECT_FALSE(Subject->IsProbeEnabled(NAME_Spawned));
    Call(Probe);
    EXPECT_EQ(Value<int32_t>(Hits), 0);
    Call(Plain);
    EXPECT_EQ(Value<int32_t>(Hits), 1);
}

TEST_F(ScriptCall, EventOfAFunctionWithANativeNumberDoesNothing)
{
    UFunction* Numbered = B->Function(Thing, "Numbered", FUNC_Native, NATIVE_COUNT);
    B->Finish(Numbered, FScriptAssembler());
    // The handler is bound, so the zero count below comes from the event call refusing to run it
    // and not from a missing binding.
    EXPECT_EQ(Numbered->Func, &execCountCall);
    Instantiate();
    NativeCalls = 0;
    Call(Numbered);
    EXPECT_EQ(NativeCalls, 0);
}

TEST_F(ScriptCall, ScriptFunctionsBindToTheExecutor)
{
    UFunction* Function = B->Function(Thing, "Plain");
    // Without FUNC_Native, Finish binds the interpreter's entry point, even for an empty body.
    B->Finish(Function, FScriptAssembler());
    EXPECT_EQ(Function->Func, &UObject::ExecScriptFunction);
}

TEST_F(ScriptCall, TracedCallWithoutNestingIsOneLine)
{
    UFunction* Function = B->Function(Thing, "Traced");
    FScriptAssembler A;
    A.Return().Nothing();
    B->Finish(Function, A);
    Instantiate();
    Subject->SetFlags(RF_TraceScript);
    // A fixed clock makes the time in the traced line predictable. It is released right after the
    // call, before a failing assertion could leave the test.
    GFixedClockOn = 1;
    GFixedClock = 0.0;
    Call(Function);
    GFixedClockOn = 0;
    ASSERT_EQ(Log.Texts.size(), 1u);
    // Comparing rfind at position 0 with 0 asks whether the text starts so. The content of the
    // second bracket varies and is left out of both checks.
    EXPECT_EQ(Log.Texts[0].rfind("** [0.00][", 0), 0u) << Log.Texts[0];
    EXPECT_NE(Log.Texts[0].find("] EVENT: Subject - None - Traced"), std::string::npos) << Log.Texts[0];
}

// An event whose body returns at once leaves its parameter block as the full call does, with an
// out parameter or a return value among them; the full call is the traced object's, which must
// still write its line.
TEST_F(ScriptCall, AnEventThatReturnsAtOnceLeavesItsParametersAsTheFullCallDoes)
{
    UFunction* Plain = B->Function(Thing, "Idle");
    B->Parm<UIntProperty>(Plain, "Delta");
    UFunction* Out = B->Function(Thing, "IdleOut");
    B->Parm<UIntProperty>(Out, "Target", CPF_OutParm);
    UFunction* Valued = IntFunction("IdleValued");
    for (UFunction* Function : {Plain, Out, Valued})
    {
        FScriptAssembler A;
        A.Return().Nothing();
        B->Finish(Function, A);
    }
    Instantiate();
    for (UFunction* Function : {Plain, Out, Valued})
    {
        // Runs the event with or without tracing on a fresh block and returns the block. The log
        // is emptied first, so the number of lines belongs to this run.
        const auto Run = [&](bool Traced) {
            if (Traced)
                Subject->SetFlags(RF_TraceScript);
            else
                Subject->ClearFlags(RF_TraceScript);
            // The filler makes each written byte visible, and the 16 bytes past the parameters
            // show a write beyond them.
            std::vector<uint8_t> Parms(Function->ParmsSize + 16, 0x5A);
            Log.Texts.clear();
            Subject->CallEvent(Function, Parms.data());
            return Parms;
        };
        const std::vector<uint8_t> Untraced = Run(false);
        EXPECT_TRUE(Log.Texts.empty());
        // No particular content is demanded, not even for the return value: the quick path and the
        // full call just have to agree byte for byte.
        EXPECT_EQ(Untraced, Run(true)) << Function->GetName();
        EXPECT_EQ(Log.Texts.size(), 1u) << Function->GetName();
    }
    Subject->ClearFlags(RF_TraceScript);
}

// An event's parameters go into its block and come back out whatever their size: the body
// moves the last byte parameter into the first and clears the last from a local, which must
// start at zero; every other byte of the caller's block, the bytes past the parameters among
// them, stays as it was. Both the translated form and the walk run each.
TEST_F(ScriptCall, EventParametersOfEverySizeGoInAndComeBack)
{
    // The sizes lie on and next to powers of two, such as 7, 8, 9 and 15, 16, 17, where a copy
    // made in wider units would lose or add bytes.
    const int32_t Sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 33};
    struct FEvent
    {
        UFunction* Function;
        UByteProperty* First;
        UByteProperty* Last;
    };
    std::vector<FEvent> Events;
    for (const int32_t Size : Sizes)
    {
        UFunction* Function = B->Function(Thing, ("Bytes" + std::to_string(Size)).c_str());
        std::vector<UByteProperty*> Parms;
        for (int32_t i = 0; i < Size; i++)
            Parms.push_back(B->Parm<UByteProperty>(Function, ("P" + std::to_string(i)).c_str()));
        // Never assigned in the code, so it reads as 0 only if the call clears its locals.
        auto* Zero = B->Property<UByteProperty>(Function, "Zero");
        FScriptAssembler Code;
        Code.Let().Local(Parms.front()).Local(Parms.back());
        Code.Let().Local(Parms.back()).Local(Zero);
        Code.Return().Nothing();
        B->Finish(Function, Code);
        // With a size of 1 the first and last parameter are the same byte, which then must end as
        // 0.
        Events.push_back({Function, Parms.front(), Parms.back()});
    }
    Instantiate();
    for (const bool Translated : {false, true})
    {
        // Each function runs both ways, on a new block each time, and must give the same result.
        GScriptTranslation = Translated;
        for (const FEvent& Event : Events)
        {
            std::vector<uint8_t> Parms(Event.Function->ParmsSize + 16);
            for (size_t i = 0; i < Parms.size(); i++)
                Parms[i] = static_cast<uint8_t>(0xA0 + i);
            std::vector<uint8_t> Expected = Parms;
            // Follows the body's two statements in their order. For two parameters the block
            // starts A0 A1; the first byte becomes A1 and the second 00. Swapping these lines
            // would break the case of a single parameter.
            Expected[Event.First->Offset] = Parms[Event.Last->Offset];
            Expected[Event.Last->Offset] = 0;
            Subject->CallEvent(Event.Function, Parms.data());
            EXPECT_EQ(Parms, Expected) << Event.Function->GetName() << (Translated ? " translated" : " walked");
        }
    }
    // Translation is left on for the tests that follow.
    GScriptTranslation = true;
}

// The table of natives: duplicates and numbers out of range are recorded for the object
// subsystem's tick, which reports them.
TEST(NativeRegistration, DuplicatesAndOutOfRangeNumbersAreRecorded)
{
    // Has to come first: the lines below overwrite the record of what static initialisation did.
    EXPECT_EQ(GNativeDuplicate, 0) << "static initialisation registered a number twice";
    EXPECT_EQ(GNatives[EX_Let], &UObjectNatives::execLet);
    EXPECT_EQ(GNatives[550], &UObjectNatives::execSetFlags);
    // The table is shared by the whole program and no fixture restores it, so the test keeps this
    // entry and puts it back itself.
    const FNativeHandler Saved = GNatives[NATIVE_COUNT];
    GNativeDuplicate = 0;
    RegisterNativeNumber(NATIVE_COUNT, execOptionalOr42);
    EXPECT_EQ(GNativeDuplicate, NATIVE_COUNT);
    // A duplicate is recorded but still takes the place: the later handler wins.
    EXPECT_EQ(GNatives[NATIVE_COUNT], &execOptionalOr42);
    GNatives[NATIVE_COUNT] = Saved;

    // One number just past the table's end and one below zero; both are recorded as they were
    // given.
    for (int32_t Number : {int32_t(EX_Max), -2})
    {
        GNativeDuplicate = 0;
        RegisterNativeNumber(Number, execOptionalOr42);
        EXPECT_EQ(GNativeDuplicate, Number);
    }
    GNativeDuplicate = 0;
    // Unlike -2, the number -1 is accepted silently and leaves no record.
    RegisterNativeNumber(-1, execOptionalOr42);
    EXPECT_EQ(GNativeDuplicate, 0);
    // Unassigned numbers, up to the last one of the table, hold a handler of their own rather than
    // null, so calling through them is defined.
    EXPECT_EQ(GNatives[3], &UndefinedNative);
    EXPECT_EQ(GNatives[EX_Max - 1], &UndefinedNative);
}
