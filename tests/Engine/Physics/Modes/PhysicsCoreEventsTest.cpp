// The events of the dispatch and of mode changes and smooth moves, on the physics maps with
// TestGame's recording classes: "EndedRotation", "PostTouch", "HitWall", the bases that
// SetPhysics finds and the trace line of its native.
#include <gtest/gtest.h>

#include "../../Actor/ActorNativeScene.h"
#include "FileTestSupport.h"
#include "../PhysicsMapSupport.h"
#include "VoTestRecorderClasses.h"

namespace
{
// Native calls made with an actor as the script's object.
class FNativeCaller
{
public:
    // Runs after both members are initialised, so Host already exists when it is linked; no call
    // can be made through it before that.
    FNativeCaller() { Builder.LinkClass(Host); }

    void SetPhysics(AActor* Actor, uint8_t Mode)
    {
        // The mode goes into the bytecode as a byte constant and the native runs with Actor as its
        // object, so the tests cover the script's way in and not just the C++ method.
        CallAs(Builder, Host, Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetPhysics).ByteConst(Mode).EndParms());
    }
    UBOOL MoveSmooth(AActor* Actor, const FVector& Delta)
    {
        return CallAs(Builder, Host, Actor,
                      FScriptAssembler().Native(ENGINE_NATIVE_AActor_MoveSmooth).VectorConst(Delta.X, Delta.Y, Delta.Z).EndParms());
    }

private:
    // Must stay declared before Host: members are initialised in this order, and Host's
    // initialiser calls Builder.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Host = Builder.Class("PhysicsNativeCaller");
};

// An actor of T that the level may move, at rest.
template<class T> T* SpawnMover(FPhysicsLevel& Map, const FVector& Location)
{
    // Motion and all three rotators are cleared, so whatever moves or turns later comes from
    // values the test itself sets.
    T* Made = Map.Spawn<T>(Location);
    Made->bMovable = 1;
    Made->Velocity = Made->Acceleration = FVector();
    Made->Rotation = Made->DesiredRotation = Made->RotationRate = FRotator();
    return Made;
}

size_t CountOf(FName Event, const AActor* Receiver)
{
    return GTestEvents.Of(Event, Receiver).size();
}

PHYSICS_TEST(PhysicsCoreEvents, TurningModesEndTheirRotationOnceOnArrival)
{
    // At 1000 units a second a tick of 0.1 turns 100, so a yaw of 250 goes 100, 200, 250 and
    // arrives on the third tick. Ticks four and five show that the event does not come again; the
    // records are not reset in between, so the counts add up over the whole loop.
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Yawing = SpawnMover<ARecordingActor>(Map, FVector(-512, 0, 100));
    auto* Quiet = SpawnMover<ARecordingActor>(Map, FVector(-512, 200, 100));
    auto* Rotating = SpawnMover<ARecordingActor>(Map, FVector(-512, -200, 100));
    // Quiet gets the same settings as Yawing, so the disabled events are the only difference: it
    // must turn just as far but report nothing.
    DisableRecordedEvents(Quiet);
    for (AActor* Each : {static_cast<AActor*>(Yawing), static_cast<AActor*>(Quiet)})
    {
        Each->Physics = PHYS_RotatingYaw;
        Each->bRotateToDesired = 1;
        Each->RotationRate = FRotator(0, 1000, 0);
        Each->DesiredRotation = FRotator(0, 250, 0);
    }
    Rotating->Physics = PHYS_Rotating;
    Rotating->bRotateToDesired = 1;
    Rotating->RotationRate = FRotator(1000, 1000, 1000);
    // The axes arrive at different times: pitch 150 on the second tick, yaw 250 on the third, and
    // roll on the first, since 65436 is 100 below a full turn and is reached the short way. The
    // single event has to wait for the last axis.
    Rotating->DesiredRotation = FRotator(150, 250, 65436);
    for (int32_t Tick = 1; Tick <= 5; Tick++)
    {
        for (AActor* Each : {static_cast<AActor*>(Yawing), static_cast<AActor*>(Quiet), static_cast<AActor*>(Rotating)})
            Each->PerformPhysics(0.1f);
        EXPECT_EQ(CountOf(NAME_EndedRotation, Yawing), Tick < 3 ? 0u : 1u) << "tick " << Tick;
        EXPECT_EQ(CountOf(NAME_EndedRotation, Rotating), Tick < 3 ? 0u : 1u) << "tick " << Tick;
    }
    EXPECT_EQ(Yawing->Rotation.Yaw, 250);
    EXPECT_EQ(Quiet->Rotation.Yaw, 250);
    EXPECT_EQ(CountOf(NAME_EndedRotation, Quiet), 0u) << "its state disables the event";
    EXPECT_EQ(Components(Rotating->Rotation), Components(FRotator(150, 250, 65436)));
}

// A then B wait to touch X: one is served a call. The game's player serves none.
PHYSICS_TEST(PhysicsCoreEvents, PendingTouchersAreServedOnePerCall)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* A = SpawnMover<ARecordingActor>(Map, FVector(-600, 0, 100));
    auto* B = SpawnMover<ARecordingActor>(Map, FVector(-700, 0, 100));
    // The casts give the braced list one element type, which the loop needs. A and B are shared by
    // all three receivers, which works because serving them leaves both unlinked again.
    for (AActor* X : {static_cast<AActor*>(SpawnMover<ARecordingActor>(Map, FVector(-500, 0, 100))),
                      static_cast<AActor*>(SpawnMover<ARecordingPawn>(Map, FVector(-400, 0, 100))),
                      static_cast<AActor*>(SpawnMover<ARecordingZethPawn>(Map, FVector(-300, 0, 100)))})
    {
        GTestEvents.Reset();
        // The waiting actors form a list linked through their own PendingTouch: X points to A and
        // A to B. Serving A must move X's link on to B and clear A's, or B would be lost or A
        // served twice.
        X->PendingTouch = A;
        A->PendingTouch = B;
        X->PerformPhysics(0.1f);
        // Counts the records of every receiver, so an extra event sent to anyone fails here too.
        ASSERT_EQ(GTestEvents.Records.size(), 1u) << X->GetName();
        EXPECT_EQ(GTestEvents.Records[0].Receiver, A);
        EXPECT_EQ(GTestEvents.Records[0].Parm<AActor*>("Other"), X);
        EXPECT_EQ(X->PendingTouch, B);
        EXPECT_EQ(A->PendingTouch, nullptr);
        X->PerformPhysics(0.1f);
        ASSERT_EQ(GTestEvents.Records.size(), 2u);
        EXPECT_EQ(GTestEvents.Records[1].Receiver, B);
        EXPECT_EQ(X->PendingTouch, nullptr);
        X->PerformPhysics(0.1f);
        EXPECT_EQ(GTestEvents.Records.size(), 2u) << "nobody left to serve";
    }
    GTestEvents.Reset();
    auto* Player = SpawnMover<ARecordingZethPlayer>(Map, FVector(-200, 0, 100));
    Player->PendingTouch = A;
    Player->PerformPhysics(0.1f);
    EXPECT_TRUE(GTestEvents.Records.empty());
    // The link must survive as well: dropping A without the event would also leave the records
    // empty.
    EXPECT_EQ(Player->PendingTouch, A);
}

// "PostTouch" that destroys the actor it touches ends that actor's physics there.
PHYSICS_TEST(PhysicsCoreEvents, ATouchThatDestroysTheActorEndsItsPhysics)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Toucher = SpawnMover<ARecordingActor>(Map, FVector(-600, 0, 100));
    auto* Pawn = SpawnMover<ARecordingPawn>(Map, FVector(-500, 0, 100));
    FEventReaction Reaction;
    Reaction.Event = ENGINE_PostTouch;
    // Limits the reaction to the event that Toucher receives; the checks below find Toucher
    // deleted and Pawn no longer linked to it.
    Reaction.Receiver = Toucher;
    Reaction.bDestroy = true;
    GTestEvents.React(Reaction);
    Pawn->PendingTouch = Toucher;
    Pawn->PerformPhysics(0.1f);
    EXPECT_TRUE(Toucher->bDeleteMe);
    EXPECT_EQ(Pawn->PendingTouch, nullptr);
}

// The lift of the mover map: a box 128 x 128 x 32 at (512, 0, 16), its top at Z 32.
FVector OnTheLift(const AActor* Actor)
{
    // CollisionHeight reaches from the centre to the bottom, so the actor hangs 4 units above the
    // lift's top, inside the 8 units in which SetPhysics looks for a base.
    return FVector(512, 0, 32 + Actor->CollisionHeight + 4);
}

PHYSICS_TEST(PhysicsCoreEvents, SetPhysicsFindsTheBaseOfTheFloorModesOnly)
{
    FPhysicsLevel Map(Game, MoverMap());
    AMover* Lift = Map.Mover(0);
    FNativeCaller Natives;
    auto* A = SpawnMover<ARecordingActor>(Map, FVector(0, 0, 200));
    ASSERT_TRUE(Map.Level->FarMoveActor(A, OnTheLift(A)));

    // Set directly, so the actor starts in another mode, moving and without a search for a base;
    // the change to Rotating then has a velocity to stop and a base to find.
    A->Physics = PHYS_Projectile;
    A->Velocity = FVector(1, 2, 3);
    A->Acceleration = FVector(4, 5, 6);
    Natives.SetPhysics(A, PHYS_Rotating);
    EXPECT_EQ(A->Physics, PHYS_Rotating);
    EXPECT_EQ(A->Base, Lift) << "the mover 8 units below";
    EXPECT_EQ(Components(A->Velocity), Components(FVector()));
    EXPECT_EQ(Components(A->Acceleration), Components(FVector()));

    A->Velocity = FVector(1, 2, 3);
    // Takes the base away, so that a repeated search would show by finding the lift again.
    A->SetBase(nullptr, 1);
    Natives.SetPhysics(A, PHYS_Rotating);
    EXPECT_EQ(A->Base, nullptr) << "the current mode changes nothing";
    EXPECT_EQ(Components(A->Velocity), Components(FVector(1, 2, 3)));

    // From here modes that look for a floor alternate with modes that do not, so each check of
    // Base sees it change. The velocity set above has to last through all four changes.
    Natives.SetPhysics(A, PHYS_FrictionSlide);
    EXPECT_EQ(A->Base, Lift) << "friction slides look for a floor";
    Natives.SetPhysics(A, PHYS_PathInterpolating);
    EXPECT_EQ(A->Base, nullptr);
    Natives.SetPhysics(A, PHYS_Walking);
    EXPECT_EQ(A->Base, Lift);
    Natives.SetPhysics(A, PHYS_Falling);
    EXPECT_EQ(A->Base, nullptr);
    EXPECT_EQ(Components(A->Velocity), Components(FVector(1, 2, 3))) << "only None and Rotating stop the actor";

    // Away from the lift with no base left from the fall, so a base after the change to None could
    // only come from a search that reached too far.
    ASSERT_TRUE(Map.Level->FarMoveActor(A, FVector(-512, 0, 300)));
    Natives.SetPhysics(A, PHYS_None);
    EXPECT_EQ(A->Base, nullptr) << "nothing within 8 units below";
}

PHYSICS_TEST(PhysicsCoreEvents, FallingOffTheLiftRecordsTheGamePlayersFallHeight)
{
    FPhysicsLevel Map(Game, MoverMap());
    FNativeCaller Natives;
    auto* Player = SpawnMover<ARecordingZethPlayer>(Map, FVector(0, 0, 200));
    ASSERT_TRUE(Map.Level->FarMoveActor(Player, OnTheLift(Player)));
    Natives.SetPhysics(Player, PHYS_Walking);
    // The base has to be there first, or finding none after the fall would prove nothing.
    ASSERT_EQ(Player->Base, Map.Mover(0));
    // A value the player's height above the lift cannot equal, so the check below passes only if
    // the fall wrote it.
    Player->FallHeight = -1.0f;
    Natives.SetPhysics(Player, PHYS_Falling);
    EXPECT_EQ(Player->Base, nullptr);
    EXPECT_EQ(Player->FallHeight, Player->Location.Z);
}

// Into the hall's corner at (1024, 512): the +X wall first, then the +Y wall, whose hit is the
// one "HitWall" reports; the last move runs up the crease.
PHYSICS_TEST(PhysicsCoreEvents, MoveSmoothIntoACornerHitsOneWallAndSlidesAlongTheCrease)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    FNativeCaller Natives;
    GTestEvents.Reset();
    auto* A = SpawnMover<ARecordingActor>(Map, FVector(0, 0, 200));
    A->SetCollision(1, 1, 1);
    A->bCollideWorld = 1;
    // 10 units from the +X wall and 30 from the +Y wall, so an equal move along both axes meets +X
    // first.
    const FVector Start(HALL_HALF_X - A->CollisionRadius - 10, HALL_HALF_Y - A->CollisionRadius - 30, 200);
    ASSERT_TRUE(Map.Level->FarMoveActor(A, Start));
    // Set by hand so that the zero expected afterwards shows MoveSmooth clearing it.
    A->bJustFarMoved = 1;
    EXPECT_EQ(Natives.MoveSmooth(A, FVector(100, 100, 60)), 1u);
    EXPECT_EQ(A->bJustFarMoved, 0u);
    const std::vector<FRecordedEvent> Hits = GTestEvents.Of(NAME_HitWall, A);
    ASSERT_EQ(Hits.size(), 1u);
    EXPECT_EQ(Components(Hits[0].Parm<FVector>("HitNormal")), Components(FVector(0, -1, 0)));
    // A wall of the level itself is reported as the level's info actor, not as null.
    EXPECT_EQ(Hits[0].Parm<AActor*>("Wall"), Map.Info);
    // Both walls stop it about their margin of 2 units short.
    EXPECT_NEAR(A->Location.X, Start.X + 8, 1.0f);
    EXPECT_NEAR(A->Location.Y, Start.Y + 28, 1.0f);
    // Y stops after about 28 of its 100 units, and by then Z has made the same share of its 60,
    // about 17. Passing 30 therefore takes the last move up the crease.
    EXPECT_GT(A->Location.Z, Start.Z + 60 * 0.5f) << "the crease slide carries the rest of the climb";

    GTestEvents.Reset();
    EXPECT_EQ(Natives.MoveSmooth(A, FVector(-50, 0, 0)), 1u);
    EXPECT_TRUE(GTestEvents.Records.empty()) << "a free move fires nothing";
}

PHYSICS_TEST(PhysicsCoreEvents, ATracedSetPhysicsNamesTheModeItAskedFor)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    FNativeCaller Natives;
    auto* A = SpawnMover<ARecordingActor>(Map, FVector(-512, 0, 100));
    // The flag is on the actor the native runs for, and it is set before the logged calls.
    A->SetFlags(RF_TraceScript);
    const std::vector<std::string> Logged = LogTextsOf([&] {
        Natives.SetPhysics(A, PHYS_FrictionSlide);
        Natives.SetPhysics(A, PHYS_Swimming);
    });
    std::vector<std::string> Traces;
    // Keeps only the trace lines and cuts each from "exec" on, so the text before it does not
    // matter to the comparison.
    for (const std::string& Text : Logged)
        if (Text.find("EXEC : ") != std::string::npos)
            Traces.push_back(Text.substr(Text.find("exec")));
    // FrictionSlide is traced without a name, as four question marks, while Swimming is named. The
    // backslashes keep the question marks before the bracket from being read as a trigraph, which
    // would turn them into another character.
    EXPECT_EQ(Traces, (std::vector<std::string>{"execSetPhysics (PHYS_?\?\?\?)", "execSetPhysics (PHYS_Swimming)"}));
}
}
