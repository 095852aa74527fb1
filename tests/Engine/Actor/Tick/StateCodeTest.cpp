// An actor's state code run tick by tick: latent waits on time, animation and interpolation,
// state changes within a tick, destruction in the middle of the code, simulated copies, and
// the checks of a new state frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "Script/VoBytecodeVerify.h"
#include "ScriptAssembler.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoNativeSignature.h"
#include "VoNativeTable.h"
#include "VoScriptEntry.h"
#include "VoZoneClasses.h"

namespace
{
// Natives of the tests under numbers no package uses: one destroys its actor as a statement,
// the other as a latent poll.
constexpr int32_t NATIVE_DESTROY_ME = 4090;
constexpr int32_t NATIVE_POLL_DESTROY = 4091;

void execDestroyMe(UObject* Context, FFrame& Stack, void*)
{
    P_FINISH;
    static_cast<AActor*>(Context)->bDeleteMe = 1;
}
void execPollDestroy(UObject* Context, FFrame&, void*)
{
    static_cast<AActor*>(Context)->bDeleteMe = 1;
}
const uint8_t DestroyMeRecord = RegisterNativeNumber(NATIVE_DESTROY_ME, execDestroyMe);
const uint8_t PollDestroyRecord = RegisterNativeNumber(NATIVE_POLL_DESTROY, execPollDestroy);
constexpr FNativeSignature StateCodeSignatures[] = {{"Actor", "DestroyMe", NATIVE_DESTROY_ME, "-", ""},
                                                    {"Actor", "PollDestroy", NATIVE_POLL_DESTROY, "!", ""}};
const bool StateCodeSignaturesRegistered = RegisterNativeSignatures(StateCodeSignatures, 2);

// Script class Waiter extends Actor with an int Steps, in a level whose first actor is its info.
struct FStateScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    ULevel* Level = MakeFixtureObject<ULevel>("Level");
    UClass* Class = Builder.Class("Waiter", AActor::StaticClass());
    UIntProperty* Steps = Builder.Property<UIntProperty>(Class, "Steps");
    UIntProperty* Big = Builder.Property<UIntProperty>(Class, "Big", 0, 300);
    FStateScene()
    {
        Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        Info->bPlayBegun = 1;
        Level->Actors.AddItem(Info);
    }

    // A state whose code Code is, entered at label Begin (offset 0).
    UState* State(const char* Name, const FScriptAssembler& Code, uint32_t Flags = 0)
    {
        UState* Made = Builder.State(Class, Name, nullptr, Flags);
        FScriptAssembler Full = Code;
        const uint16_t Table = Full.BeginLabelTable();
        Full.Name(NAME_Begin).Int(0).EndLabelTable();
        Builder.Finish(Made, Full, Table);
        return Made;
    }

    // An actor in the level running State's code; the class is linked before the first
    // (unverified when the test runs code that no load lets through).
    AActor* Spawn(const std::string& Name, UState* Entered, bool Verified = true)
    {
        if (!Linked)
            Verified ? Builder.LinkClass(Class) : Builder.LinkUnverified(Class);
        Linked = true;
        auto* Actor = static_cast<AActor*>(Builder.Object(Class, Name.c_str(), false));
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Role = 4;
        Actor->CreateStateFrame();
        Actor->GotoState(Entered->GetFName());
        Actor->GetStateFrame()->Code = Entered->Script.GetData();
        return Actor;
    }

    int32_t StepsDone(AActor* Actor) const
    {
        return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Actor) + Steps->Offset);
    }
    FScriptAssembler& Count(FScriptAssembler& Code, int32_t Value) const
    {
        return Code.Let().Instance(Steps).IntConst(Value);
    }

    bool Linked = false;
};

// Steps = 1, Wait, Steps = 2, stop.
FScriptAssembler AroundWait(const FStateScene& Scene, const std::function<void(FScriptAssembler&)>& Wait)
{
    FScriptAssembler Code;
    Scene.Count(Code, 1);
    Wait(Code);
    Scene.Count(Code, 2).Stop();
    return Code;
}

// How many ticks of DeltaSeconds after the one that began the wait the actor sleeps.
int32_t PollsUntilAwake(const FStateScene& Scene, AActor* Actor, float DeltaSeconds)
{
    Actor->RunStateCode(DeltaSeconds);
    EXPECT_EQ(Scene.StepsDone(Actor), 1);
    for (int32_t Polls = 1; Polls <= 100; Polls++)
    {
        Actor->RunStateCode(DeltaSeconds);
        if (Scene.StepsDone(Actor) == 2)
            return Polls;
    }
    return -1;
}
}

FRESH_ENGINE_TEST(StateCode, SleepWakesInTheTickNearestItsEnd)
{
    struct FCase
    {
        float Seconds, DeltaSeconds;
        int32_t Polls;
    };
    const std::vector<FCase> Cases{{1.0f, 0.25f, 4}, {0.0f, 0.1f, 1}, {0.1f, 0.15f, 1}, {0.1f, 0.05f, 2}};
    FStateScene Scene;
    std::vector<UState*> States;
    for (const FCase& Case : Cases)
        States.push_back(Scene.State(("Sleep" + std::to_string(States.size())).c_str(),
                                     AroundWait(Scene, [&](FScriptAssembler& Code) {
                                         Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(Case.Seconds).EndParms();
                                     })));
    for (size_t i = 0; i < Cases.size(); i++)
    {
        AActor* Actor = Scene.Spawn("Sleeper" + std::to_string(i), States[i]);
        EXPECT_EQ(PollsUntilAwake(Scene, Actor, Cases[i].DeltaSeconds), Cases[i].Polls)
            << Cases[i].Seconds << " s at " << Cases[i].DeltaSeconds;
        EXPECT_EQ(Actor->GetStateFrame()->LatentAction, 0);
        EXPECT_EQ(Actor->GetStateFrame()->Code, nullptr) << "ran on to the stop in the waking tick";
    }
}

FRESH_ENGINE_TEST(StateCode, FinishAnimWaitsOnlyForAnAnimationThatRuns)
{
    struct FCase
    {
        const char* Sequence;
        float Frame, Rate, TweenRate;
        bool Looping, Waits;
    };
    const std::vector<FCase> Cases{{"Walk", 0.5f, 1.0f, 0.0f, true, true},   {"Walk", 0.5f, 1.0f, 0.0f, false, true},
                                   {"Walk", 1.0f, 1.0f, 0.0f, false, false}, {"None", 0.5f, 1.0f, 0.0f, false, false},
                                   {"Walk", 0.5f, 0.0f, 1.0f, false, false}, {"Walk", -0.5f, 0.0f, 1.0f, false, true},
                                   {"Walk", -0.5f, 1.0f, 0.0f, false, false}};
    FStateScene Scene;
    UState* Waiting = Scene.State("Waiting", AroundWait(Scene, [](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_AActor_FinishAnim).EndParms();
    }));
    for (size_t i = 0; i < Cases.size(); i++)
    {
        const FCase& Case = Cases[i];
        AActor* Actor = Scene.Spawn("Animated" + std::to_string(i), Waiting);
        Actor->AnimSequence = FName(Case.Sequence);
        Actor->AnimFrame = Case.Frame;
        Actor->AnimRate = Case.Rate;
        Actor->TweenRate = Case.TweenRate;
        Actor->bAnimLooping = Case.Looping;
        Actor->bAnimEnded = 1;
        Actor->RunStateCode(0.1f);
        const std::string What = "case " + std::to_string(i);
        EXPECT_EQ(Scene.StepsDone(Actor), Case.Waits ? 1 : 2) << What;
        EXPECT_FALSE(Actor->bAnimLooping) << What;
        if (Case.Looping)
        {
            EXPECT_FALSE(Actor->bAnimEnded) << "a looping animation ends at its next sequence end";
        }
        Actor->bAnimEnded = 0;
        Actor->RunStateCode(0.1f);
        EXPECT_EQ(Scene.StepsDone(Actor), Case.Waits ? 1 : 2) << What;
        Actor->bAnimEnded = 1;
        Actor->RunStateCode(0.1f);
        EXPECT_EQ(Scene.StepsDone(Actor), 2) << What;
    }
}

FRESH_ENGINE_TEST(StateCode, FinishInterpolationWaitsAtLeastOneTick)
{
    FStateScene Scene;
    UState* Waiting = Scene.State("Waiting", AroundWait(Scene, [](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_AActor_FinishInterpolation).EndParms();
    }));
    AActor* Actor = Scene.Spawn("Mover", Waiting);
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 1) << "never interpolating, yet waiting";
    Actor->bInterpolating = 1;
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 1);
    Actor->bInterpolating = 0;
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 2);
}

// Two states that each count a step and go to the other: the fifth change ends the tick
// before the new state's code starts.
FRESH_ENGINE_TEST(StateCode, TheFifthStateChangeInATickEndsTheRun)
{
    FStateScene Scene;
    UState* States[2];
    for (int32_t Which = 0; Which < 2; Which++)
    {
        FScriptAssembler Code;
        Code.Let().Instance(Scene.Steps).Native(146).Instance(Scene.Steps).IntOne().EndParms();
        Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName(Which ? "Ping" : "Pong")).EndParms().Stop();
        States[Which] = Scene.State(Which ? "Pong" : "Ping", Code);
    }
    AActor* Actor = Scene.Spawn("Player", States[0]);
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 5);
    EXPECT_EQ(Actor->GetStateFrame()->StateNode, States[1]);
    EXPECT_EQ(Actor->GetStateFrame()->Code, States[1]->Script.GetData()) << "at the new state's Begin, not yet run";
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 10);
}

// A state whose code goes back to its own start never changes state, so no state-change bound
// ends its tick: each restart is a jump of the runaway count, and past the limit the loop ends
// as any runaway loop does. Counted from just below the limit, a few restarts reach it.
FRESH_ENGINE_TEST(StateCode, AStateThatRestartsItselfIsARunawayLoop)
{
    struct FCase
    {
        const char* State;
        std::function<void(FScriptAssembler&)> Restart;
    };
    const std::vector<FCase> Cases{
        {"ByName",
         [](FScriptAssembler& Code) { Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("ByName")).EndParms(); }},
        {"WithoutOperands", [](FScriptAssembler& Code) { Code.Native(OBJECT_NATIVE_GotoState).EndParms(); }},
        {"ByLabel", [](FScriptAssembler& Code) { Code.Op(EX_GotoLabel).NameConst(FName(NAME_Begin)); }},
    };
    FStateScene Scene;
    std::vector<UState*> States;
    for (const FCase& Case : Cases)
    {
        FScriptAssembler Code;
        Code.Let().Instance(Scene.Steps).Native(146).Instance(Scene.Steps).IntOne().EndParms();
        Case.Restart(Code);
        States.push_back(Scene.State(Case.State, Code.Stop()));
    }
    for (size_t i = 0; i < Cases.size(); i++)
    {
        AActor* Actor = Scene.Spawn(std::string("Restarter") + Cases[i].State, States[i]);
        GScriptJumpCount = SCRIPT_MAX_JUMPS - 3;
        const std::string Fatal = FatalErrorOf([&] { Actor->RunStateCode(0.1f); });
        EXPECT_NE(Fatal.find("Runaway loop detected (over 10000000 iterations)"), std::string::npos) << Cases[i].State;
        EXPECT_EQ(Scene.StepsDone(Actor), 4) << Cases[i].State;
        UObject::ResetScriptLimits();
    }
}

FRESH_ENGINE_TEST(StateCode, AnActorDestroyedByItsCodeOrItsPollStopsAtOnce)
{
    FStateScene Scene;
    FScriptAssembler Code;
    Scene.Count(Code, 1);
    Code.Native(NATIVE_DESTROY_ME).EndParms();
    Scene.Count(Code, 2).Stop();
    AActor* Actor = Scene.Spawn("Doomed", Scene.State("Dooming", Code));
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 1);
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 1) << "a destroyed actor runs nothing";
    Actor->bDeleteMe = 0;
    Actor->GetStateFrame()->LatentAction = NATIVE_POLL_DESTROY;
    Actor->RunStateCode(0.1f);
    EXPECT_EQ(Scene.StepsDone(Actor), 1) << "no statement after the poll destroyed it";
}

// A client's copy (Role 2) runs neither the code nor the poll of a state not marked simulated.
FRESH_ENGINE_TEST(StateCode, ASimulatedCopyRunsOnlySimulatedStates)
{
    FStateScene Scene;
    auto Sleeping = [&](const char* Name, uint32_t Flags) {
        return Scene.State(Name, AroundWait(Scene, [](FScriptAssembler& Code) {
            Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(1.0f).EndParms();
        }), Flags);
    };
    UState* Plain = Sleeping("Plain", 0);
    UState* Simulated = Sleeping("Simulated", STATE_Simulated);
    for (UState* State : {Plain, Simulated})
    {
        AActor* Actor = Scene.Spawn(std::string("Proxy") + State->GetName(), State);
        const bool Runs = State == Simulated;
        Actor->Role = 2;
        Actor->RunStateCode(0.25f);
        EXPECT_EQ(Scene.StepsDone(Actor), Runs ? 1 : 0);
        Actor->GetStateFrame()->LatentAction = ENGINE_NATIVE_AActor_PollSleep;
        Actor->LatentFloat = 1.0f;
        Actor->RunStateCode(0.25f);
        EXPECT_EQ(Actor->LatentFloat, Runs ? 0.75f : 1.0f);
    }
}

// A statement whose value is larger than the statement scratch is refused at load; run all the
// same, it is a fatal script error.
FRESH_ENGINE_TEST(StateCode, AValueLargerThanTheScratchIsFatal)
{
    FStateScene Scene;
    FScriptAssembler Code;
    Code.Instance(Scene.Big).Stop();
    UState* Reading = Scene.State("Reading", Code);
    AActor* Actor = Scene.Spawn("Reader", Reading, false);
    FString Reason;
    int32_t Offset;
    EXPECT_FALSE(VerifyBytecode(Reading, Reason, Offset));
    EXPECT_STREQ(*Reason, "a statement's value of 1200 bytes");
    EXPECT_NE(FatalErrorOf([&] { Actor->RunStateCode(0.1f); }).find("exceeds the 1024-byte scratch"), std::string::npos);
}

// Damaged state code: running off the state's script, or a latent action outside the table.
FRESH_ENGINE_TEST(StateCode, CodeOutsideTheStatesScriptIsFatal)
{
    FStateScene Scene;
    FScriptAssembler Code;
    Scene.Count(Code, 1);
    UState* Running = Scene.Builder.State(Scene.Class, "Running");
    Scene.Builder.Finish(Running, Code);
    AActor* Actor = Scene.Spawn("Runner", Running);
    EXPECT_NE(FatalErrorOf([&] { Actor->RunStateCode(0.1f); }).find("outside the script"), std::string::npos);
    Actor->GetStateFrame()->Code = Running->Script.GetData();
    Actor->GetStateFrame()->LatentAction = EX_Max;
    EXPECT_NE(FatalErrorOf([&] { Actor->RunStateCode(0.1f); }).find("Latent action 4096"), std::string::npos);
}

FRESH_ENGINE_TEST(StateCode, AStateFrameNeedsTheActorInItsLevel)
{
    FStateScene Scene;
    Scene.Builder.LinkClass(Scene.Class);
    auto* Actor = static_cast<AActor*>(Scene.Builder.Object(Scene.Class, "Loose", false));
    auto FailureOf = [&] { return FatalErrorOf([&] { Actor->CreateStateFrame(); }); };
    EXPECT_NE(FailureOf().find("GetLevel()!=NULL"), std::string::npos);
    Actor->XLevel = MakeFixtureObject<ULevel>("Empty");
    EXPECT_NE(FailureOf().find("GetLevel()->Actors(0)!=NULL"), std::string::npos);
    Actor->XLevel = Scene.Level;
    EXPECT_NE(FailureOf().find("GetLevel()->Actors(0)==Level"), std::string::npos);
    Actor->Level = Scene.Info;
    EXPECT_EQ(FailureOf(), "");
    EXPECT_EQ(Actor->GetStateFrame()->Object, Actor);
}
