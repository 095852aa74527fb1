// State natives, run through bytecode on objects of a class with states: GotoState with and
// without operands, unknown states and labels, probe masks, the state's name and ancestry.
#include "NativeTestSupport.h"

#include <algorithm>

namespace
{
// Probe events by bit: name index 300 + bit.
FName Probe(int32_t Bit)
{
    return FName(static_cast<EName>(PROBE_NAME_FIRST + Bit));
}

class NativeStateTest : public FNativeTest
{
protected:
    void SetUp() override
    {
        FNativeTest::SetUp();
        Walker = Builder.Class("Walker");
        Walker->ProbeMask = uint64_t(1) << 5; // the class declares probe 5
        Base = Builder.State(Walker, "Base");
        Idle = Builder.State(Walker, "Idle", Base);
        Idle->ProbeMask = (uint64_t(1) << 6) | (uint64_t(1) << 7);
        Idle->IgnoreMask = ~(uint64_t(1) << 7); // script may not switch probe 7 on here
        Moving = Builder.State(Walker, "Moving");
        FScriptAssembler IdleCode;
        const FScriptAssembler::FLabel Begin = IdleCode.NewLabel(), Rest = IdleCode.NewLabel();
        IdleCode.Mark(Begin).Nothing().Mark(Rest).Stop();
        const uint16_t Table = IdleCode.BeginLabelTable();
        IdleCode.LabelEntry(NAME_Begin, Begin).LabelEntry(FName("Rest"), Rest).EndLabelTable();
        Builder.Finish(Idle, IdleCode, Table);
        Builder.LinkClass(Walker);
        Actor = Builder.Object(Walker, "Actor");
        Frame = Actor->GetStateFrame();
    }

    // GotoState with the operands given (null: left out, and the end token stands for both).
    void GotoState(const char* State, const char* Label = nullptr)
    {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_GotoState);
        if (State)
            Code.NameConst(FName(State));
        if (Label)
            Code.NameConst(FName(Label));
        Code.EndParms();
        Run(Code, nullptr, Actor);
    }

    void Switch(int32_t Native, FName Name)
    {
        FScriptAssembler Code;
        Code.Native(Native).NameConst(Name).EndParms();
        Run(Code, nullptr, Actor);
    }

    bool Logged(const std::string& Part) const
    {
        return std::any_of(Log.Texts.begin(), Log.Texts.end(),
                           [&](const std::string& Text) { return Text.find(Part) != std::string::npos; });
    }

    UClass* Walker = nullptr;
    UState* Base = nullptr;
    UState* Idle = nullptr;
    UState* Moving = nullptr;
    UObject* Actor = nullptr;
    FStateFrame* Frame = nullptr;
};

TEST_F(NativeStateTest, GotoStateEntersTheStateAtBegin)
{
    GotoState("Idle");
    EXPECT_EQ(Frame->StateNode, Idle);
    EXPECT_EQ(Frame->Code, Idle->Script.GetData());
    GotoState("Idle", "Rest");
    EXPECT_EQ(Frame->Code, Idle->Script.GetData() + 1);
    EXPECT_TRUE(Log.Texts.empty());
}

// Without operands: back to Begin of the current state, without a state change.
TEST_F(NativeStateTest, GotoStateWithoutOperandsRestartsTheState)
{
    GotoState("Idle", "Rest");
    Actor->ClearFlags(RF_StateSwitched);
    GotoState(nullptr);
    EXPECT_EQ(Frame->Code, Idle->Script.GetData());
    EXPECT_FALSE(Actor->GetFlags() & RF_StateSwitched);

    // A state without a Begin label stops its code, silently.
    GotoState("Moving");
    Frame->Code = Moving->Script.GetData();
    GotoState(nullptr);
    EXPECT_EQ(Frame->StateNode, Moving);
    EXPECT_EQ(Frame->Code, nullptr);
    EXPECT_TRUE(Log.Texts.empty());
}

TEST_F(NativeStateTest, UnknownStatesAndLabels)
{
    GotoState("Nowhere");
    EXPECT_TRUE(Logged("GotoState (Nowhere None): State not found"));
    Log.Texts.clear();
    GotoState("Idle", "Missing");
    EXPECT_TRUE(Logged("GotoState (Idle Missing): Label not found"));

    // None and Auto report nothing, found or not.
    Log.Texts.clear();
    GotoState("None");
    GotoState("Auto");
    EXPECT_TRUE(Log.Texts.empty());
    EXPECT_EQ(Frame->StateNode, Walker);

    // Without a state frame every named state is missing.
    UObject* Plain = Builder.Object(Walker, "Plain", false);
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Idle")).EndParms();
    Run(Code, nullptr, Plain);
    EXPECT_TRUE(Logged("GotoState (Idle None): State not found"));
}

TEST_F(NativeStateTest, ProbeMasks)
{
    GotoState("Idle");
    const uint64_t Start = Frame->ProbeMask;
    EXPECT_EQ(Start, (uint64_t(1) << 5) | (uint64_t(1) << 6));

    Switch(OBJECT_NATIVE_Disable, Probe(5));
    EXPECT_EQ(Frame->ProbeMask, uint64_t(1) << 6);
    Switch(OBJECT_NATIVE_Enable, Probe(5)); // declared by the class
    EXPECT_EQ(Frame->ProbeMask, Start);
    Switch(OBJECT_NATIVE_Enable, Probe(7)); // declared, but the state ignores it
    Switch(OBJECT_NATIVE_Enable, Probe(8)); // declared by neither
    EXPECT_EQ(Frame->ProbeMask, Start);
    EXPECT_TRUE(Log.Texts.empty());

    Switch(OBJECT_NATIVE_Enable, FName("Tick2"));
    EXPECT_TRUE(Logged("Enable: 'Tick2' is not a probe function"));
    Log.Texts.clear();
    Switch(OBJECT_NATIVE_Disable, FName("Tick2"));
    EXPECT_TRUE(Logged("Tick2"));
    EXPECT_EQ(Frame->ProbeMask, Start);

    UObject* Plain = Builder.Object(Walker, "Plain", false);
    Log.Texts.clear();
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_Enable).NameConst(Probe(5)).EndParms();
    Run(Code, nullptr, Plain);
    EXPECT_TRUE(Logged("is not a probe function"));
}

TEST_F(NativeStateTest, StateNameAndAncestry)
{
    const auto StateName = [&](UObject* Target) {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_GetStateName).EndParms();
        return Eval<FName>(Code, Target);
    };
    const auto InState = [&](const char* Name) {
        FScriptAssembler Code;
        Code.Native(OBJECT_NATIVE_IsInState).NameConst(FName(Name)).EndParms();
        return Eval<UBOOL>(Code, Actor);
    };
    // In no state: the class's name, and the class and its supers count as states.
    EXPECT_EQ(StateName(Actor), FName("Walker"));
    EXPECT_EQ(InState("Walker"), 1);
    EXPECT_EQ(InState("Idle"), 0);

    GotoState("Idle");
    EXPECT_EQ(StateName(Actor), FName("Idle"));
    EXPECT_EQ(InState("Idle"), 1);
    EXPECT_EQ(InState("Base"), 1);
    EXPECT_EQ(InState("Moving"), 0);

    UObject* Plain = Builder.Object(Walker, "Plain", false);
    EXPECT_EQ(StateName(Plain), FName(NAME_None));
}
}
