// The recording classes of TestGame: each notes the events it receives with their parameters
// and the level's time, answers what it is told to and reacts as it is told to; its state
// "EventsOff" disables the chosen probe events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsMapSupport.h"
#include "ScriptAssembler.h"
#include "VoTestRecorderClasses.h"

namespace
{
// Room enough for every recorded event's parameters.
struct FAnyParms
{
    // Zero-filled so that an event sent without arguments finds null in its object parameters, and
    // aligned to 8 bytes so that pointers can be read from the block in place.
    alignas(8) uint8_t Bytes[64] = {};
};

// Parms must be laid out as the event's own parameters, result included: the answer is written
// back into the block, and callers read ReturnValue from it after the call.
void Send(AActor* Receiver, FName Event, void* Parms)
{
    Receiver->CallEvent(Receiver->FindFunctionOrFail(Event), Parms);
}

// For tests that only ask whether an event arrives: the parameters are all zero and any result is
// dropped with the block.
void Send(AActor* Receiver, FName Event)
{
    FAnyParms Parms;
    Send(Receiver, Event, &Parms);
}

// The order counts: the tests send these in turn and compare the records by position, and the
// shorter list expected in "EventsOff" keeps the same sequence.
const std::vector<const char*> RECORDED = {"Touch",           "PostTouch",   "EndedRotation",   "HitWall",
                                           "Falling",         "Landed",      "MayFall",         "FellOutOfWorld",
                                           "ChangePhysics",   "InterpolateEnd", "AlterDestination", "LongFall",
                                           "SpecialCost",     "SpecialHandling", "BotDesireability", "Y3DAnimEnd",
                                           "UpdateHeadAnimation"};

// One actor of every recording class, apart along Y.
std::vector<AActor*> SpawnEveryClass(FPhysicsLevel& Hall)
{
    // Tests pick their actors by position in this list (0 the plain actor, 1 the decoration, 4 the
    // pawn, 5 the player pawn, 7 the Zeth player), so a new class belongs at the end.
    std::vector<UClass*> Classes = {ARecordingActor::StaticClass(),      ARecordingDecoration::StaticClass(),
                                    ARecordingCarcass::StaticClass(),    ARecordingProjectile::StaticClass(),
                                    ARecordingPawn::StaticClass(),       ARecordingPlayerPawn::StaticClass(),
                                    ARecordingZethPawn::StaticClass(),   ARecordingZethPlayer::StaticClass()};
    std::vector<AActor*> Actors;
    for (size_t i = 0; i < Classes.size(); i++)
    {
        // Eight actors stand from Y = -400 to Y = 300, 100 apart.
        const FVector At(-512.0f, -400.0f + 100.0f * static_cast<float>(i), 100.0f);
        Actors.push_back(Hall.Level->SpawnActor(Classes[i], NAME_None, nullptr, nullptr, At));
        // A fatal assertion cannot be used in a function that returns a value, so a failed spawn
        // is reported here and stays in the list as null, which keeps the later positions right.
        EXPECT_NE(Actors.back(), nullptr) << Classes[i]->GetName();
    }
    return Actors;
}
}

PHYSICS_TEST(EventRecorder, EveryClassRecordsEveryEventWithItsParametersAndTime)
{
    FPhysicsLevel Hall(Game, StepMap(24.0f));
    ASSERT_NE(Hall.Level, nullptr);
    std::vector<AActor*> Actors;
    ASSERT_EQ(FatalErrorOf([&] { Actors = SpawnEveryClass(Hall); }), "");
    // Set only after the spawning, and to a value that a float holds exactly, so the times can be
    // compared for equality.
    Hall.Info->TimeSeconds = 2.5f;
    for (AActor* Actor : Actors)
    {
        SCOPED_TRACE(Actor->GetClass()->GetName());
        // Drops the records of the spawning and of the previous actor, so that record i belongs to
        // event i.
        GTestEvents.Reset();
        for (const char* Event : RECORDED)
            Send(Actor, FName(Event));
        // Fatal, because the loop below indexes the records by the length of RECORDED.
        ASSERT_EQ(GTestEvents.Records.size(), RECORDED.size());
        for (size_t i = 0; i < RECORDED.size(); i++)
        {
            EXPECT_EQ(GTestEvents.Records[i].Event, FName(RECORDED[i]));
            EXPECT_EQ(GTestEvents.Records[i].Receiver, Actor);
            EXPECT_EQ(GTestEvents.Records[i].Time, 2.5f);
        }
    }

    AActor* Pawn = Actors[4];
    GTestEvents.Reset();
    FHitWallParms HitWall{FVector(1.0f, 0.0f, 0.0f), Hall.Info};
    Send(Pawn, NAME_HitWall, &HitWall);
    FActorEventParms Touch{Actors[0]};
    Send(Pawn, NAME_Touch, &Touch);
    FChangePhysicsParms Change{PHYS_Falling, 0};
    Send(Pawn, FName("ChangePhysics"), &Change);
    FY3DAnimEndParms AnimEnd{FName("Legs")};
    Send(Pawn, FName("Y3DAnimEnd"), &AnimEnd);
    const std::string Name = Pawn->GetName();
    // A record's text is the receiver, the event and the name of an object parameter if there is
    // one. The physics mode and the group name do not show in it, so they are read by parameter
    // name below.
    EXPECT_EQ(GTestEvents.Texts(), (std::vector<std::string>{Name + " HitWall LevelInfo0",
                                                               Name + " Touch " + Actors[0]->GetName(),
                                                               Name + " ChangePhysics", Name + " Y3DAnimEnd"}));
    const FVector Normal = GTestEvents.Records[0].Parm<FVector>("HitNormal");
    EXPECT_EQ(Normal.X, 1.0f);
    EXPECT_EQ(GTestEvents.Records[0].Parm<AActor*>("Wall"), Hall.Info);
    EXPECT_EQ(GTestEvents.Records[2].Parm<uint8_t>("NewPhysics"), PHYS_Falling);
    EXPECT_EQ(GTestEvents.Records[3].Parm<FName>("GroupName"), FName("Legs"));
    EXPECT_EQ(GTestEvents.Of(NAME_Touch, Pawn).size(), 1u);
    // Records are filtered by who received the event: this actor was only the argument of the
    // touch, so it has none.
    EXPECT_EQ(GTestEvents.Of(NAME_Touch, Actors[0]).size(), 0u);
}

PHYSICS_TEST(EventRecorder, ResultsAreTheAnswersSetForTheEvent)
{
    FPhysicsLevel Hall(Game, StepMap(24.0f));
    ASSERT_NE(Hall.Level, nullptr);
    const std::vector<AActor*> Actors = SpawnEveryClass(Hall);
    AActor* Player = Actors[7];
    auto* Asking = static_cast<APawn*>(Actors[4]);
    GTestEvents.Reset();

    // No answer has been set yet, so the first call returns 0; the same block is sent again below,
    // and its result must then change to 1.
    FChangePhysicsParms Change{PHYS_Falling, 0};
    Send(Player, FName("ChangePhysics"), &Change);
    EXPECT_EQ(Change.ReturnValue, 0);
    // An answer holds an integer, a float and an object, and the event's return type decides which
    // of them is used: 7 for the cost, 0.75 for the desire, an actor for the handling.
    GTestEvents.Answer(FName("ChangePhysics"), {1, 0.0f, nullptr});
    GTestEvents.Answer(FName("SpecialCost"), {7, 0.0f, nullptr});
    GTestEvents.Answer(FName("SpecialHandling"), {0, 0.0f, Actors[1]});
    GTestEvents.Answer(FName("BotDesireability"), {0, 0.75f, nullptr});
    Send(Player, FName("ChangePhysics"), &Change);
    EXPECT_EQ(Change.ReturnValue, 1);
    FSpecialCostParms Cost{Asking, 0};
    Send(Player, FName("SpecialCost"), &Cost);
    EXPECT_EQ(Cost.ReturnValue, 7);
    FSpecialHandlingParms Handling{Asking, nullptr};
    Send(Player, NAME_SpecialHandling, &Handling);
    EXPECT_EQ(Handling.ReturnValue, Actors[1]);
    FBotDesireabilityParms Desire{Asking, 0.0f};
    Send(Player, FName("BotDesireability"), &Desire);
    EXPECT_EQ(Desire.ReturnValue, 0.75f);
    // Answered events are recorded as well: the two "ChangePhysics" calls are records 0 and 1,
    // which makes the "SpecialCost" call record 2.
    EXPECT_EQ(GTestEvents.Records[2].Parm<APawn*>("Pawn"), Asking);
}

PHYSICS_TEST(EventRecorder, ReactionsChangeTheReceiverAfterTheRecord)
{
    FPhysicsLevel Hall(Game, StepMap(24.0f));
    ASSERT_NE(Hall.Level, nullptr);
    const std::vector<AActor*> Actors = SpawnEveryClass(Hall);
    AActor* Falling = Actors[4];
    AActor* Other = Actors[5];
    Falling->Physics = PHYS_Falling;
    Falling->Target = Other;
    Falling->bCollideWorld = 1;
    GTestEvents.Reset();
    FEventReaction Land;
    Land.Event = NAME_Landed;
    // Ties the reaction to one actor: the other one receives "Landed" first and must keep
    // PHYS_None.
    Land.Receiver = Falling;
    Land.NewPhysics = PHYS_Walking;
    Land.ClearFlag = FName("bCollideWorld");
    Land.bClearTarget = true;
    GTestEvents.React(Land);
    // This reaction names no receiver.
    FEventReaction Vanish;
    Vanish.Event = NAME_HitWall;
    Vanish.bDestroy = true;
    GTestEvents.React(Vanish);

    Send(Other, NAME_Landed);
    EXPECT_EQ(Other->Physics, PHYS_None);
    Send(Falling, NAME_Landed);
    EXPECT_EQ(Falling->Physics, PHYS_Walking);
    EXPECT_EQ(Falling->bCollideWorld, 0u);
    EXPECT_EQ(Falling->Target, nullptr);
    EXPECT_FALSE(Falling->bDeleteMe);

    Send(Falling, NAME_HitWall);
    EXPECT_TRUE(Falling->bDeleteMe);
    // A destroyed actor hears nothing more.
    Send(Falling, NAME_Landed);
    // The "HitWall" that destroys the actor is still listed, since the record is made before the
    // reaction; the "Landed" sent after it is not.
    EXPECT_EQ(GTestEvents.Texts(),
              (std::vector<std::string>{std::string(Other->GetName()) + " Landed",
                                        std::string(Falling->GetName()) + " Landed",
                                        std::string(Falling->GetName()) + " HitWall"}));
}

PHYSICS_TEST(EventRecorder, TheStateEventsOffDisablesTheChosenProbes)
{
    FPhysicsLevel Hall(Game, StepMap(24.0f));
    ASSERT_NE(Hall.Level, nullptr);
    const std::vector<AActor*> Actors = SpawnEveryClass(Hall);
    for (AActor* Actor : Actors)
    {
        SCOPED_TRACE(Actor->GetClass()->GetName());
        DisableRecordedEvents(Actor);
        EXPECT_EQ(Actor->GetStateName(), FName(RECORDING_EVENTS_OFF));
        GTestEvents.Reset();
        for (const char* Event : RECORDED)
            Send(Actor, FName(Event));
        std::vector<std::string> Heard;
        for (const FRecordedEvent& Record : GTestEvents.Records)
            Heard.push_back(*Record.Event);
        // Seven of the seventeen events fall silent: Touch, EndedRotation, HitWall, Falling,
        // Landed, MayFall and SpecialHandling.
        EXPECT_EQ(Heard, (std::vector<std::string>{"PostTouch", "FellOutOfWorld", "ChangePhysics", "InterpolateEnd",
                                                   "AlterDestination", "LongFall", "SpecialCost", "BotDesireability",
                                                   "Y3DAnimEnd", "UpdateHeadAnimation"}));

        // A second call replaces the earlier choice instead of adding to it: HitWall and Touch are
        // heard again, and only EndedRotation stays silent.
        DisableRecordedEvents(Actor, {NAME_EndedRotation});
        GTestEvents.Reset();
        Send(Actor, NAME_EndedRotation);
        Send(Actor, NAME_HitWall);
        Send(Actor, NAME_Touch);
        ASSERT_EQ(GTestEvents.Records.size(), 2u);
        EXPECT_EQ(GTestEvents.Records[0].Event, FName(NAME_HitWall));
    }
}

PHYSICS_TEST(EventRecorder, AScriptCallersArgumentsAreRecordedToo)
{
    FPhysicsLevel Hall(Game, StepMap(24.0f));
    ASSERT_NE(Hall.Level, nullptr);
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Caller = Builder.Class("ScriptedRecorder", ARecordingActor::StaticClass());
    // The scripted class has no C++ constructor of its own, so it borrows its parent's to have its
    // instances built as recording actors.
    Caller->ClassConstructor = ARecordingActor::StaticClass()->ClassConstructor;
    UFunction* Call = Builder.Function(Caller, "CallHitWall");
    // The script calls HitWall on itself by name; the arguments must come in the order of the
    // event's parameters, the normal and then the wall.
    Builder.Finish(Call, FScriptAssembler()
                             .VirtualFunction(NAME_HitWall)
                             .VectorConst(0.0f, 0.0f, 1.0f)
                             .ObjectConst(Hall.Info)
                             .EndParms()
                             .Return()
                             .Nothing());
    // Linked once its function is finished and before an actor of the class is spawned.
    Builder.LinkClass(Caller);
    AActor* Actor = Hall.Level->SpawnActor(Caller, NAME_None, nullptr, nullptr, FVector(-512.0f, 0.0f, 100.0f));
    ASSERT_NE(Actor, nullptr);
    GTestEvents.Reset();
    Send(Actor, FName("CallHitWall"));
    // Only the inner HitWall is recorded; CallHitWall is a plain script function and leaves no
    // record.
    ASSERT_EQ(GTestEvents.Records.size(), 1u);
    EXPECT_EQ(GTestEvents.Records[0].Text(), std::string(Actor->GetName()) + " HitWall LevelInfo0");
    EXPECT_EQ(GTestEvents.Records[0].Parm<FVector>("HitNormal").Z, 1.0f);
}
