/*
 * Drives GotoState and GotoLabel on an object of class Thing and checks their results, the events
 * sent and the state frame left behind. The events write into Begins and Ends, and Idle and Busy
 * write different numbers, so a value tells whose event ran last. States, functions and properties
 * are added first, then the object is made and the rest of a test works on it. GotoState answers 1
 * for a state entered, 0 for no state, and 2 when a change made within EndState has already
 * decided the matter.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
// A native of the tests, under a number no package uses: GotoState(Name) from script.
constexpr int32_t NATIVE_GOTO_STATE = 4092;

void execTestGotoState(UObject* Context, FFrame& Stack, void* Result)
{
    P_GET_NAME(State);
    P_FINISH;
    *static_cast<int32_t*>(Result) = Context->GotoState(State);
}

// The value itself is not used; initialising it registers the native at program start, before a
// test calls it by number.
const uint8_t GotoStateRecord = RegisterNativeNumber(NATIVE_GOTO_STATE, execTestGotoState);

// One bit for each probe name, counted from PROBE_NAME_FIRST; the 64-bit 1 lets the shift reach
// past bit 31.
constexpr uint64_t BEGIN_END_PROBES = (uint64_t(1) << (NAME_BeginState - PROBE_NAME_FIRST)) |
                                      (uint64_t(1) << (NAME_EndState - PROBE_NAME_FIRST));

// Class Thing with empty BeginState and EndState events, and states Idle and Busy whose own
// versions set Begins and Ends.
class ScriptState : public FScriptTest
{
protected:
    void SetUp() override
    {
        FScriptTest::SetUp();
        Begins = B->Property<UIntProperty>(Thing, "Begins");
        Ends = B->Property<UIntProperty>(Thing, "Ends");
        Marker = B->Property<UIntProperty>(Thing, "Marker");
        Thing->ProbeMask = BEGIN_END_PROBES;
        for (const char* Event : {"BeginState", "EndState"})
        {
            FScriptAssembler Empty;
            Empty.Return().Nothing();
            B->Finish(B->Function(Thing, Event), Empty);
        }
        Idle = B->State(Thing, "Idle");
        AddStateEvents(Idle, 1);
        Busy = B->State(Thing, "Busy");
        AddStateEvents(Busy, 10);
    }

    // BeginState and EndState of the state set Begins and Ends to Value.
    void AddStateEvents(UState* State, int32_t Value)
    {
        // The order counts: the test that replaces Idle's EndState finds it as the second child.
        for (auto [Event, Counter] : {std::pair{"BeginState", Begins}, std::pair{"EndState", Ends}})
        {
            UFunction* Function = B->Function(State, Event);
            FScriptAssembler A;
            A.Let().Instance(Counter).IntConst(Value).Return().Nothing();
            B->Finish(Function, A);
        }
    }

    UIntProperty* Begins = nullptr;
    UIntProperty* Ends = nullptr;
    UIntProperty* Marker = nullptr;
    UState* Idle = nullptr;
    UState* Busy = nullptr;
};
}

TEST_F(ScriptState, EnteringAStateSendsBeginStateAndLeavingSendsEndState)
{
    Instantiate();
    EXPECT_EQ(Subject->GotoState(FName("Idle")), 1);
    EXPECT_EQ(Value<int32_t>(Begins), 1);
    EXPECT_EQ(Subject->GetStateName(), FName("Idle"));
    EXPECT_TRUE(Subject->GetFlags() & RF_StateSwitched);
    EXPECT_EQ(Subject->GotoState(FName("Busy")), 1);
    EXPECT_EQ(Value<int32_t>(Ends), 1);
    EXPECT_EQ(Value<int32_t>(Begins), 10);
    // Leaving for no state answers 0, yet Busy's EndState still runs and sets Ends to 10.
    EXPECT_EQ(Subject->GotoState(NAME_None), 0);
    EXPECT_EQ(Value<int32_t>(Ends), 10);
    EXPECT_EQ(Subject->GetStateName(), FName(NAME_None));
}

TEST_F(ScriptState, GoingToTheCurrentStateSendsNothingAndStopsTheCode)
{
    Instantiate();
    Subject->GotoState(FName("Idle"));
    // Cleared so that a second BeginState, which would write 1 again, could be seen.
    Value<int32_t>(Begins) = 0;
    Subject->GetStateFrame()->Code = Idle->Script.GetData();
    EXPECT_EQ(Subject->GotoState(FName("Idle")), 1);
    EXPECT_EQ(Value<int32_t>(Begins), 0);
    EXPECT_EQ(Value<int32_t>(Ends), 0);
    EXPECT_EQ(Subject->GetStateFrame()->Code, nullptr);
}

TEST_F(ScriptState, AutoWithoutAnAutomaticStateLeavesTheObjectInNoState)
{
    Instantiate();
    EXPECT_EQ(Subject->GotoState(NAME_Auto), 0);
    // In no state the frame's StateNode is the class itself, not null.
    EXPECT_EQ(Subject->GetStateFrame()->StateNode, Thing);
    // The flag is set after the object was made, and the same request now finds Busy.
    Busy->StateFlags = STATE_Auto;
    EXPECT_EQ(Subject->GotoState(NAME_Auto), 1);
    EXPECT_EQ(Subject->GetStateName(), FName("Busy"));
}

TEST_F(ScriptState, StateChangeInsideEndStateSendsNoSecondEndStateAndPreempts)
{
    UState* Final = B->State(Thing, "Final");
    UFunction* EndState = Cast<UFunction>(Idle->Children->Next);
    ASSERT_TRUE(EndState);
    auto* Answer = B->Property<UIntProperty>(Thing, "Answer");
    // The native the code calls by number, declared as a compiler finds it.
    UFunction* TestGotoState = B->Function(Thing, "TestGotoState", FUNC_Native, NATIVE_GOTO_STATE);
    B->Parm<UNameProperty>(TestGotoState, "State");
    B->Parm<UIntProperty>(TestGotoState, "ReturnValue", CPF_ReturnParm);
    B->Finish(TestGotoState, FScriptAssembler());
    FScriptAssembler A;
    // Answer takes the nested call's result; the assignment after it shows that EndState runs on
    // to its end although the state has already changed.
    A.Let().Instance(Answer).Native(NATIVE_GOTO_STATE).NameConst(FName("Final")).EndParms();
    A.Let().Instance(Ends).IntConst(5).Return().Nothing();
    B->Finish(EndState, A);
    Instantiate();
    Subject->GotoState(FName("Idle"));
    // 2 reports that the nested change to Final won. Busy is not entered, so Begins keeps the 1
    // from Idle instead of turning to 10.
    EXPECT_EQ(Subject->GotoState(FName("Busy")), 2);
    EXPECT_EQ(Value<int32_t>(Answer), 1);
    EXPECT_EQ(Subject->GetStateFrame()->StateNode, Final);
    EXPECT_EQ(Value<int32_t>(Ends), 5);
    EXPECT_EQ(Value<int32_t>(Begins), 1);
}

TEST_F(ScriptState, LabelOfASuperStateRunsThatStatesCode)
{
    FScriptAssembler Code;
    auto Begin = Code.NewLabel();
    Code.Nothing().Mark(Begin).Let().Instance(Marker).IntConst(9).Stop();
    const uint16_t Table = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    B->Finish(Idle, Code, Table);
    // Moving has no code or labels of its own, so the label search has to go on to Idle.
    UState* Moving = B->State(Thing, "Moving", Idle);
    Instantiate();
    ASSERT_EQ(Subject->GotoState(FName("Moving")), 1);
    EXPECT_EQ(Subject->GotoLabel(NAME_Begin), 1);
    // Node names the state whose code runs, while StateNode, checked below, stays the state the
    // object is in.
    EXPECT_EQ(Subject->GetStateFrame()->Node, Idle);
    RunStateCode();
    EXPECT_EQ(Value<int32_t>(Marker), 9);
    EXPECT_EQ(Table % 4, 0);
    EXPECT_EQ(Subject->GetStateFrame()->StateNode, Moving);
    EXPECT_EQ(Subject->GotoLabel(FName("Missing")), 0);
    EXPECT_EQ(Subject->GetStateFrame()->Code, nullptr);
}

TEST_F(ScriptState, GotoLabelTokenWarnsWhenNoStateHasTheLabel)
{
    FScriptAssembler Code;
    Code.Op(EX_GotoLabel).NameConst(FName("Nowhere")).Stop();
    B->Finish(Busy, Code);
    Instantiate();
    Subject->GotoState(FName("Busy"));
    // Busy has no label to start from, so its code is started by hand.
    Subject->GetStateFrame()->Code = Busy->Script.GetData();
    RunStateCode();
    EXPECT_EQ(Warnings(), std::vector<std::string>{"GotoLabel (Nowhere): Label not found"});
}

TEST_F(ScriptState, LabelOffsetOutsideTheScriptIsFatal)
{
    FScriptAssembler Code;
    auto Far = Code.NewLabel();
    Code.Stop();
    const uint16_t Table = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Far).EndLabelTable();
    // Marked after the table, Far gets an offset equal to the script's length, the first one that
    // lies outside.
    Code.Mark(Far);
    B->Finish(Idle, Code, Table);
    InstantiateRefused();
    Subject->GotoState(FName("Idle"));
    EXPECT_NE(FatalErrorOf([&] { Subject->GotoLabel(NAME_Begin); }).find("outside the script"), std::string::npos);
}

TEST_F(ScriptState, EventsReachTheCurrentStatesVersionFirst)
{
    UFunction* ClassTouch = B->Function(Thing, "Ping");
    FScriptAssembler A;
    A.Let().Instance(Marker).IntConst(1).Return().Nothing();
    B->Finish(ClassTouch, A);
    UFunction* StateTouch = B->Function(Busy, "Ping");
    FScriptAssembler S;
    S.Let().Instance(Marker).IntConst(2).Return().Nothing();
    B->Finish(StateTouch, S);
    UFunction* Caller = B->Function(Thing, "CallsPing");
    FScriptAssembler C;
    // Called by name, so the function is looked up when the call runs: the same code reaches the
    // class's version first and Busy's later.
    C.VirtualFunction(FName("Ping")).EndParms().Return().Nothing();
    B->Finish(Caller, C);
    Instantiate();
    Call(Caller);
    EXPECT_EQ(Value<int32_t>(Marker), 1);
    Subject->GotoState(FName("Busy"));
    Call(Caller);
    EXPECT_EQ(Value<int32_t>(Marker), 2);
}
