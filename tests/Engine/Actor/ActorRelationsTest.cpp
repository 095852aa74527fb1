// Touching, bases, owners and possession, with the events they send, on actors of script
// classes whose events write what they receive into one record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEngineEvents.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// "Receiver Event Other" per event received.
std::vector<std::string> GEvents;
// Runs inside a "Touch" event, after it is recorded.
std::function<void(AActor*, AActor*)> GOnTouch;

// Installed as the Func of every recorded event, in place of its script code. The parameter is
// read straight from the frame's locals; an event with no parameters has a ParmsSize of 0, and
// then nothing is read and Other is null.
void RecordEvent(UObject* Context, FFrame& Stack, void*)
{
    AActor* Other = static_cast<UFunction*>(Stack.Node)->ParmsSize ? *reinterpret_cast<AActor**>(Stack.Locals) : nullptr;
    GEvents.push_back(std::string(Context->GetName()) + " " + Stack.Node->GetName() +
                      (Other ? std::string(" ") + Other->GetName() : std::string()));
    // The hook runs after the push, so events it causes land behind the Touch that triggered them.
    // Its static casts rely on Touch being sent only to actors.
    if (GOnTouch && Stack.Node->GetFName() == ENGINE_Touch)
        GOnTouch(static_cast<AActor*>(Context), Other);
}

// Script subclasses of the actor classes that record every relation event.
struct FRelationScene
{
    // The class initialisers call Recording before the constructor body runs, so Recording may use
    // Builder, declared first, but nothing that the body sets up.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    UClass* ActorClass = Recording(AActor::StaticClass(), "RecActor");
    UClass* PawnClass = Recording(APawn::StaticClass(), "RecPawn");
    UClass* PlayerClass = Recording(APlayerPawn::StaticClass(), "RecPlayer");

    FRelationScene()
    {
        // RecordEvent compares names with ENGINE_Touch, so the event names are registered before
        // any event is sent. Play must have begun as well, since actors drop events until then.
        // The record and the hook are globals and are emptied for each scene.
        RegisterEngineEventNames();
        Info->bPlayBegun = 1;
        GEvents.clear();
        GOnTouch = nullptr;
    }
    // A hook can capture locals of its test, so it must not outlive the scene.
    ~FRelationScene() { GOnTouch = nullptr; }

    // Makes a script class below Super with Super's native constructor. Each relation event gets
    // an empty body for the script side and RecordEvent as the function that runs; the class is
    // linked once they are all in place.
    UClass* Recording(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        for (const char* Event : {"Touch", "UnTouch", "Bump", "Attach", "Detach", "LostChild", "GainedChild"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Parm<UObjectProperty>(Function, "Other")->PropertyClass = AActor::StaticClass();
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = RecordEvent;
        }
        // These two take no parameter, so they are recorded without an Other, as in "A
        // BaseChange".
        for (const char* Event : {"BaseChange", "Possess"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = RecordEvent;
        }
        Builder.LinkClass(Class);
        return Class;
    }

    // An actor in the level that has begun play; its physics is not at rest.
    template<class T = AActor> T* Make(UClass* Class, const char* Name)
    {
        auto* Made = static_cast<T*>(Builder.Object(Class, Name, false));
        Made->Level = Info;
        // A full touch list first drops the touchers whose physics is PHYS_None. Falling keeps
        // that rule out of play unless a test sets PHYS_None itself.
        Made->Physics = PHYS_Falling;
        return Made;
    }
    AActor* Actor(const char* Name) { return Make(ActorClass, Name); }
    APawn* Pawn(const char* Name, bool Player = false)
    {
        // Being a player is only the bIsPlayer flag here; the class is the recording pawn either
        // way.
        auto* Made = Make<APawn>(PawnClass, Name);
        Made->bIsPlayer = Player;
        return Made;
    }

    // Fills Actor's four slots with the touchers, then forgets the events.
    void Fill(AActor* Actor, const std::vector<AActor*>& Touchers)
    {
        // Each toucher takes the highest empty slot, so T0, T1, T2, T3 end up in slots 3, 2, 1, 0.
        // The tests below count on this reversed order, which needs an actor with no touches yet.
        for (AActor* Toucher : Touchers)
            Actor->TouchEachOther(Toucher);
        GEvents.clear();
    }
};

std::vector<AActor*> SlotsOf(AActor* Actor)
{
    return {Actor->Touching[0], Actor->Touching[1], Actor->Touching[2], Actor->Touching[3]};
}

using FEvents = std::vector<std::string>;

FRESH_ENGINE_TEST(ActorRelations, TouchingBothWaysSendsTouchToEachAndSeparatingUnTouch)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    A->TouchEachOther(B);
    EXPECT_EQ(GEvents, (FEvents{"A Touch B", "B Touch A"}));
    EXPECT_EQ(A->Touching[3], B) << "the highest empty slot";
    EXPECT_TRUE(A->AddTouching(B)) << "already touching: no event";
    EXPECT_EQ(GEvents.size(), 2u);
    GEvents.clear();
    // The second argument silences only A's own event. Both sides still lose their slot, as the
    // next checks show.
    A->SeparateTouching(B, 1);
    EXPECT_EQ(GEvents, (FEvents{"B UnTouch A"})) << "the first side's event suppressed";
    EXPECT_EQ(A->Touching[3], nullptr);
    EXPECT_EQ(B->Touching[3], nullptr);
    EXPECT_NE(FatalErrorOf([&] { A->AddTouching(A); }).find("Actor!=Other"), std::string::npos);
}

FRESH_ENGINE_TEST(ActorRelations, AFullListFirstSeparatesEveryTouchAtRest)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    std::vector<AActor*> T{Scene.Actor("T0"), Scene.Actor("T1"), Scene.Actor("T2"), Scene.Actor("T3")};
    Scene.Fill(A, T);
    EXPECT_EQ(SlotsOf(A), (std::vector<AActor*>{T[3], T[2], T[1], T[0]}));
    T[1]->Physics = PHYS_None; // in slot 2
    T[3]->Physics = PHYS_None; // in slot 0
    AActor* E = Scene.Actor("E");
    EXPECT_TRUE(A->AddTouching(E));
    // The full list is walked from slot 0 up, so T3 goes before T1, and each separation tells both
    // sides. Every toucher at rest leaves, not just enough to make room: E takes slot 2 and slot 0
    // stays empty.
    EXPECT_EQ(GEvents, (FEvents{"A UnTouch T3", "T3 UnTouch A", "A UnTouch T1", "T1 UnTouch A", "A Touch E"}));
    EXPECT_EQ(SlotsOf(A), (std::vector<AActor*>{nullptr, T[2], E, T[0]})) << "the higher freed slot";
}

FRESH_ENGINE_TEST(ActorRelations, APawnReplacesTheFirstNonPawnAndAPlayerTheFirstNonPlayer)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    std::vector<AActor*> Things{Scene.Actor("T0"), Scene.Actor("T1"), Scene.Actor("T2"), Scene.Actor("T3")};
    Scene.Fill(A, Things);
    APawn* Pawn = Scene.Pawn("Pawn");
    EXPECT_TRUE(A->AddTouching(Pawn));
    // Nothing is at rest, so the sweep frees no slot. The search for a toucher that is not a pawn
    // also starts at slot 0, where T3 sits, and the pawn takes over that very slot.
    EXPECT_EQ(GEvents, (FEvents{"A UnTouch T3", "T3 UnTouch A", "A Touch Pawn"}));
    EXPECT_EQ(A->Touching[0], Pawn);

    AActor* B = Scene.Actor("B");
    std::vector<AActor*> Pawns{Scene.Pawn("P0"), Scene.Pawn("P1", true), Scene.Pawn("P2"), Scene.Pawn("P3")};
    Scene.Fill(B, Pawns); // slots: P3, P2, P1 (a player), P0
    APawn* Plain = Scene.Pawn("Plain");
    // Every slot holds a pawn and the newcomer is not a player, so it has no one to replace. A
    // true answer therefore does not prove that the actor is in the list.
    EXPECT_TRUE(B->AddTouching(Plain)) << "left out, yet true";
    EXPECT_TRUE(GEvents.empty());
    Plain->TouchEachOther(B);
    EXPECT_EQ(GEvents, (FEvents{"Plain Touch B"})) << "the reverse direction is added";
    GEvents.clear();

    APawn* Player = Scene.Pawn("Player", true);
    EXPECT_TRUE(B->AddTouching(Player));
    // A player may also push out a pawn that is not a player. P3 in slot 0 is the first such pawn,
    // so the search ends there.
    EXPECT_EQ(GEvents, (FEvents{"B UnTouch P3", "P3 UnTouch B", "B Touch Player"}));
    EXPECT_EQ(B->Touching[0], Player);
}

FRESH_ENGINE_TEST(ActorRelations, ATouchThatTheEventEndsAnswersFalseAndIsNotReturned)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    // Ends the touch from inside its own event, so AddTouching has to look at the slots again
    // after the event to give its answer.
    GOnTouch = [](AActor* Receiver, AActor* Other) { Receiver->SeparateTouching(Other, 0); };
    EXPECT_FALSE(A->AddTouching(B));
    GEvents.clear();
    A->TouchEachOther(B);
    // TouchEachOther stops once the first direction fails. B never held A in a slot, so it gets no
    // UnTouch either.
    EXPECT_EQ(GEvents, (FEvents{"A Touch B", "A UnTouch B"})) << "B never touched back";
}

FRESH_ENGINE_TEST(ActorRelations, CylindersOverlapOnlyStrictly)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    A->CollisionRadius = B->CollisionRadius = 10.0f;
    A->CollisionHeight = B->CollisionHeight = 20.0f;
    struct FCase
    {
        FVector Offset;
        bool Overlap;
    };
    // The radii add up to 20 and the heights to 40, and a distance equal to the sum is no overlap.
    // The offset (12, 16) lies sqrt(144 + 256) = 20 away, so it fails although each axis alone is
    // below 20: the test is round, not a box.
    for (const FCase& Case : {FCase{{19.9f, 0, 0}, true}, {{20, 0, 0}, false}, {{12, 16, 0}, false},
                              {{0, 0, 39.9f}, true}, {{0, 0, 40}, false}})
    {
        B->Location = Case.Offset;
        EXPECT_EQ(A->CollisionCylindersOverlap(B), Case.Overlap) << Case.Offset.X << " " << Case.Offset.Z;
    }
    B->Location = FVector();
    EXPECT_FALSE(A->CollisionCylindersOverlap(Scene.Info)) << "never with the level";
}

FRESH_ENGINE_TEST(ActorRelations, BasesKeepTheirStandingCountsAndRefuseLoops)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    AActor* C = Scene.Actor("C");
    A->SetBase(B, 1);
    // The second argument asks for BaseChange on the actor that moved. Attach goes to the new base
    // in either case, as the next call with 0 shows.
    EXPECT_EQ(GEvents, (FEvents{"B Attach A", "A BaseChange"}));
    EXPECT_EQ(B->StandingCount, 1);
    GEvents.clear();
    A->SetBase(C, 0);
    // The old base is told and its count lowered before the new one gains the actor, so the counts
    // add up across a change of base.
    EXPECT_EQ(GEvents, (FEvents{"B Detach A", "C Attach A"}));
    EXPECT_EQ(B->StandingCount, 0);
    EXPECT_EQ(C->StandingCount, 1);
    GEvents.clear();

    // A already stands on C, so this would close a loop. It is refused without an event, as are
    // the two calls below, although all three ask for notification.
    C->SetBase(A, 1); // A stands on C
    C->SetBase(C, 1);
    A->SetBase(C, 1); // already
    EXPECT_TRUE(GEvents.empty());
    EXPECT_EQ(C->Base, nullptr);

    A->SetBase(Scene.Info, 0);
    EXPECT_EQ(GEvents, (FEvents{"C Detach A"})) << "the level counts no one";
    EXPECT_EQ(Scene.Info->StandingCount, 0);
    GEvents.clear();
    // Leaving the level is as silent as joining it: it got no Attach and gets no Detach.
    A->SetBase(nullptr, 0);
    EXPECT_TRUE(GEvents.empty());
}

// A package can hold a Base loop, and SetOwner refuses nothing: walks along either chain end
// at the loop with a warning.
FRESH_ENGINE_TEST(ActorRelations, AWalkAlongALoopedChainEndsWithAWarning)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    AActor* C = Scene.Actor("C");
    // The loop is written straight into the fields because SetBase would refuse it.
    A->Base = B;
    B->Base = A;
    UBOOL Reaches = 0;
    const std::vector<std::string> Logged = LogTextsOf([&] {
        // Before C is based on A, the chain from A is searched for C. It runs A, B and back to A,
        // so the search gives up with a warning and counts as not finding C; the base is then set.
        C->SetBase(A, 0);
        B->SetOwner(A);
        A->SetOwner(B);
        Reaches = AActor::ChainReaches(A, C, &AActor::Owner, "Owner");
    });
    EXPECT_EQ(C->Base, A);
    EXPECT_EQ(A->StandingCount, 1);
    EXPECT_FALSE(Reaches);
    // One line from the SetBase call and one from ChainReaches: the SetOwner calls that close the
    // Owner loop log nothing themselves.
    EXPECT_EQ(Logged, (FEvents{"The Base chain of A is a loop", "The Owner chain of A is a loop"}));
    // A target inside the loop is found before the walk comes round again.
    EXPECT_TRUE(AActor::ChainReaches(A, B, &AActor::Owner, "Owner"));
}

FRESH_ENGINE_TEST(ActorRelations, SettingTheSameOwnerAgainSendsBothEvents)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* Boss = Scene.Actor("Boss");
    A->SetOwner(Boss);
    A->SetOwner(Boss);
    A->SetOwner(nullptr);
    // Unlike SetBase, SetOwner has no early exit for an unchanged owner: the second call sends
    // LostChild and then GainedChild to the same Boss. Clearing the owner sends only LostChild.
    EXPECT_EQ(GEvents, (FEvents{"Boss GainedChild A", "Boss LostChild A", "Boss GainedChild A", "Boss LostChild A"}));
    EXPECT_EQ(A->Owner, nullptr);
}

FRESH_ENGINE_TEST(ActorRelations, CollisionChangesWithoutAHashSetTheFlagsAndTheCylinder)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    A->bCollideWorld = 1;
    // Only the lowest bit of each argument reaches its one-bit flag: 3 sets it, 0 and 2 clear it.
    // The world flag is not an argument and keeps its value.
    A->SetCollision(3, 0, 2);
    EXPECT_EQ(A->bCollideActors, 1u);
    EXPECT_EQ(A->bBlockActors, 0u);
    EXPECT_EQ(A->bBlockPlayers, 0u) << "bit 0 counts";
    EXPECT_EQ(A->bCollideWorld, 1u);
    A->SetCollisionSize(7.0f, 9.0f);
    EXPECT_EQ(A->CollisionRadius, 7.0f);
    EXPECT_EQ(A->CollisionHeight, 9.0f);
}

FRESH_ENGINE_TEST(ActorRelations, AttachingAPlayerEmptiesItsPreviousPawn)
{
    FRelationScene Scene;
    auto* First = Scene.Make<APlayerPawn>(Scene.PlayerClass, "First");
    auto* Second = Scene.Make<APlayerPawn>(Scene.PlayerClass, "Second");
    auto* Player = MakeFixtureObject<UDemoRecConnection>("Player");
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    // The log is swapped for just these two calls and put back before the checks, since a failed
    // ASSERT returns early and would leave GLog pointing at a dead local.
    GLog = &Log;
    First->AttachPlayer(Player);
    Second->AttachPlayer(Player);
    GLog = SavedLog;
    // Both directions of the link move: the old pawn loses its player, and the player points to
    // the new pawn. The old pawn gets no event for the loss.
    EXPECT_EQ(First->Player, nullptr);
    EXPECT_EQ(Second->Player, Player);
    EXPECT_EQ(Player->Actor, Second);
    EXPECT_EQ(GEvents, (FEvents{"First Possess", "Second Possess"}));
    // Each attachment logs two lines, so Second's are at indices 2 and 3. This is an ASSERT
    // because the checks below index the list.
    ASSERT_EQ(Log.Texts.size(), 4u);
    EXPECT_EQ(Log.Texts[2], "Player before possession: Second");
    EXPECT_EQ(Log.Texts[3], "Possessed PlayerPawn: RecPlayer Transient.Second");
    EXPECT_EQ(Log.Events[3], NAME_Log);
}

// Runs one native call of Caller's script, into Result.
template<class T = UBOOL> T CallNative(FRelationScene& Scene, AActor* Caller, const FScriptAssembler& Call)
{
    // Each call gets a function of its own without a name, so calls do not overwrite each other's
    // code.
    UFunction* Node = Scene.Builder.Function(Scene.ActorClass, nullptr);
    Call.InstallInto(Node);
    FFrame Frame(Caller, Node, Node->Script.GetData(), nullptr);
    T Result{};
    // Step runs a single expression, the native call, and writes its value to Result. Result
    // starts at zero, so a native that returns nothing yields 0.
    Frame.Step(Caller, &Result);
    return Result;
}

FRESH_ENGINE_TEST(ActorRelations, TheScriptNativesReachTheOperations)
{
    FRelationScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    // Set beforehand so that a kept value differs from a cleared one: the call below leaves out
    // both blocking arguments and must leave 1 here and 0 for players.
    A->bBlockActors = 1;
    // Left-out arguments keep the current values.
    CallNative(Scene, A, FScriptAssembler().Native(262).True().Nothing().Nothing().EndParms());
    EXPECT_EQ(A->bCollideActors, 1u);
    EXPECT_EQ(A->bBlockActors, 1u);
    EXPECT_EQ(A->bBlockPlayers, 0u);
    EXPECT_EQ(CallNative(Scene, A, FScriptAssembler().Native(283).FloatConst(5).FloatConst(6).EndParms()), 1u);
    EXPECT_EQ(A->CollisionRadius, 5.0f);
    EXPECT_EQ(A->CollisionHeight, 6.0f);
    CallNative(Scene, A, FScriptAssembler().Native(298).ObjectConst(B).EndParms());
    CallNative(Scene, A, FScriptAssembler().Native(272).ObjectConst(B).EndParms());
    EXPECT_EQ(A->Base, B);
    EXPECT_EQ(A->Owner, B);
    // The events tell the two calls apart: the base call comes first and includes BaseChange, so
    // the script's version asks for the notification that the C++ callers choose by argument.
    EXPECT_EQ(GEvents, (FEvents{"B Attach A", "A BaseChange", "B GainedChild A"})) << "SetBase notifies";
}
}
