// Reachability on the builder maps: single walk steps over steps and ledges, the flight that
// predicts a landing, the loops that go from walking to swimming and back, and the quick
// answers of the point and actor tests. Every test leaves the pawn as it found it.
#include <gtest/gtest.h>

#include "../../Actor/ActorNativeScene.h"
#include "Geometry/VoVectorOps.h"
#include "VoItemClasses.h"
#include "VoNavigationClasses.h"
#include "../WalkSupport.h"

namespace
{
// A walking creature on the floor below Location that walks and nothing else.
ARecordingPawn* SpawnReacher(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, Location);
    Pawn->bCanWalk = 1;
    Pawn->BaseEyeHeight = 30.0f;
    Pawn->JumpZ = 325.0f;
    Pawn->Velocity = FVector(3.0f, 4.0f, 5.0f); // tests must give it back
    return Pawn;
}

// A swimmer in the water at Location.
ARecordingPawn* SpawnSwimmer(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, Location, PHYS_Swimming);
    Pawn->bCanWalk = Pawn->bCanSwim = 1;
    Pawn->MaxStepHeight = WALKER_STEP;
    Pawn->GroundSpeed = 400.0f;
    return Pawn;
}

// What a reach test must leave as it was.
struct FPawnSnapshot
{
    explicit FPawnSnapshot(const APawn* InPawn)
        : Pawn(InPawn), Location(InPawn->Location), Velocity(InPawn->Velocity), MaxStepHeight(InPawn->MaxStepHeight)
    {
    }

    void ExpectUnchanged(const std::string& What) const
    {
        EXPECT_TRUE(SameVector(Pawn->Location, Location)) << What << ": Location";
        EXPECT_TRUE(SameVector(Pawn->Velocity, Velocity)) << What << ": Velocity";
        EXPECT_EQ(Pawn->MaxStepHeight, MaxStepHeight) << What << ": MaxStepHeight";
    }

    const APawn* Pawn;
    FVector Location;
    FVector Velocity;
    float MaxStepHeight;
};

float FeetOf(const APawn* Pawn)
{
    return Pawn->Location.Z - Pawn->CollisionHeight;
}

struct FWalkStepCase
{
    const char* What;
    FPhysicsMap Map;
    float AssistStep; // a touched navigation assist's step height, 0 for none
    int32_t Result;
    float FeetOn;     // the floor the pawn stands on afterwards
};

// Over a step lower than MaxStepHeight, onto a floor up to MaxStepHeight + 2 below; a deeper
// drop would fall and a higher riser blocks, unless an assist raises the step: then the pawn
// climbs it but steps down by its own MaxStepHeight only, so a riser the assist's climb
// overshoots by more than that leaves it with no floor below.
PHYSICS_TEST(NavReachSteps, WalkStepClimbsAndStepsDown)
{
    const FWalkStepCase Cases[] = {
        {"a low step", StepMap(WALKER_STEP - 5.0f), 0.0f, REACHSTEP_Moved, WALKER_STEP - 5.0f},
        {"a high step", StepMap(60.0f), 0.0f, REACHSTEP_Blocked, 0.0f},
        {"a shallow ledge", LedgeMap(WALKER_STEP), 0.0f, REACHSTEP_Moved, -WALKER_STEP},
        {"a deep ledge", LedgeMap(WALKER_STEP + 10.0f), 0.0f, REACHSTEP_Fall, 0.0f},
        {"a high step, assisted", StepMap(60.0f), 100.0f, REACHSTEP_Moved, 60.0f},
        {"a middle step, assisted", StepMap(40.0f), 100.0f, REACHSTEP_Fall, 0.0f},
    };
    for (const FWalkStepCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, Case.Map);
        // On the upper side of the ledge, or before the step.
        const bool bLedge = Case.Map.Name == "PhysLedge";
        auto* Pawn = SpawnReacher(Map, FVector(bLedge ? -40.0f : -WALKER_RADIUS - 4.0f, 0, 60));
        if (Case.AssistStep > 0.0f)
        {
            auto* Assist = Map.Spawn<AZETH_NavigationAssist>(Pawn->Location);
            ASSERT_NE(Assist, nullptr);
            Assist->MaxStepHeightOverride = Case.AssistStep;
            Pawn->Touching[0] = Assist;
        }
        const FVector Start = Pawn->Location;
        FVector Delta(64.0f, 0.0f, 10.0f); // the step ignores any climb in its delta
        FCollisionHit Hit;
        EXPECT_EQ(Pawn->WalkStep(Delta, Hit, nullptr, 4.1f, 1), Case.Result) << Case.What;
        if (Case.Result == REACHSTEP_Moved)
        {
            EXPECT_NEAR(FeetOf(Pawn), Case.FeetOn, 2.5f) << Case.What;
            EXPECT_GT(Pawn->Location.X, Start.X + 4.1f) << Case.What;
            EXPECT_GT(Hit.Normal.Z, 0.7f) << Case.What << ": the floor is in the record";
        }
        else
        {
            EXPECT_TRUE(SameVector(Pawn->Location, Start)) << Case.What << ": back at the start";
        }
    }
}

// A high step tries 48 where MaxStepHeight is lower, and gives the pawn its own height back.
PHYSICS_TEST(NavReachSteps, HighStepClimbsFortyEight)
{
    FPhysicsLevel Map(Game, StepMap(40.0f));
    auto* Pawn = SpawnReacher(Map, FVector(-WALKER_RADIUS - 4.0f, 0, 60));
    Pawn->MaxStepHeight = 36.0f; // the high step moves this far
    EXPECT_EQ(Pawn->TestHighStep(FVector(5.0f, 0.0f, 0.0f)), REACHSTEP_Moved);
    EXPECT_NEAR(FeetOf(Pawn), 40.0f, 2.5f);
    EXPECT_EQ(Pawn->MaxStepHeight, 36.0f);
}

struct FFlightCase
{
    const char* What;
    float Y;
    float StartZ;
    bool bLands;
};

// Under a pull of 50 with no friction a flight drops n(n+1)/4 units in n steps: from 345 the
// feet (306 up) meet the floor in the 35th step (315), from 365 (326 up) only in the 36th
// (333), which counts as no landing.
PHYSICS_TEST(NavReachFlight, PredictLandingGivesUpAfterThirtyFiveSteps)
{
    FPhysicsMap Weak = StepMap(16.0f);
    Weak.Zones[1].Gravity = FVector(0.0f, 0.0f, -50.0f);
    Weak.Zones[1].FluidFriction = 0.0f;
    FPhysicsLevel Map(Game, Weak);
    const FFlightCase Cases[] = {{"lands in step 35", -200.0f, 345.0f, true},
                                 {"lands in step 36", 200.0f, 365.0f, false}};
    for (const FFlightCase& Case : Cases)
    {
        auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, Case.Y, Case.StartZ), PHYS_Falling);
        const FVector Start = Pawn->Location;
        FVector Vel;
        FVector Landing(1, 2, 3);
        Pawn->PredictLanding(Vel, Landing, 0);
        EXPECT_TRUE(SameVector(Pawn->Location, Start)) << Case.What;
        if (Case.bLands)
            EXPECT_NEAR(Landing.Z - Pawn->CollisionHeight, 0.0f, 2.5f) << Case.What;
        else
            EXPECT_TRUE(SameVector(Landing, Start)) << Case.What;
    }
}

// Outside every zone the flight ends after its first step.
PHYSICS_TEST(NavReachFlight, PredictLandingOutsideTheWorldStopsAtOnce)
{
    FPhysicsLevel Map(Game, OutsideMap());
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(0, 0, 60), PHYS_Falling);
    ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(0, 0, -500), 1, 1));
    ASSERT_EQ(Pawn->Region.ZoneNumber, 0);
    const FVector Start = Pawn->Location;
    FVector Vel;
    FVector Landing;
    Pawn->PredictLanding(Vel, Landing, 1);
    EXPECT_TRUE(SameVector(Pawn->Location, Start));
    EXPECT_TRUE(SameVector(Landing, Start));
    EXPECT_EQ(Vel.Z, 0.1f * Map.Info->ZoneGravity.Z) << "one step of flight";
}

// The zone map's pools made 24 deep, less than a step, its water hurting with "Drowned" and
// its launch pool a plain dip: a small pawn that walks in has its middle under the surface.
FPhysicsMap ShallowPoolsMap()
{
    FPhysicsMap Map = ZoneMap();
    for (int32_t Pool = 1; Pool <= 3; Pool++)
        Map.Room.Boxes[Pool].Min.Z = FLOOR_Z - 24.0f;
    Map.Zones[4].bLaunch = false;
    Map.Zones[4].Velocity = FVector();
    Map.Zones[2].bPain = true;
    Map.Zones[2].DamageType = "Drowned";
    return Map;
}

struct FPoolCase
{
    const char* What;
    bool bCanSwim;
    const char* Shrugs; // the pawn's ReducedDamageType
    float DestX;
    int32_t Flags;
};

// Walking into water goes on swimming when the pawn swims and the water does not hurt it;
// walking into a pain zone fails unless the pawn shrugs its damage off.
PHYSICS_TEST(NavReachLoops, WalkIntoWaterGoesOnSwimming)
{
    FPhysicsLevel Map(Game, ShallowPoolsMap());
    const FPoolCase Cases[] = {
        {"swimmer, harmless water", true, "Drowned", -500.0f, REACH_Walk | REACH_Swim},
        {"swimmer, water that hurts", true, "", -500.0f, 0},
        {"no swimmer", false, "Drowned", -500.0f, 0},
        {"pain", true, "Drowned", 0.0f, 0},
        {"pain shrugged off", true, "Burned", 0.0f, REACH_Walk},
    };
    for (const FPoolCase& Case : Cases)
    {
        auto* Pawn = SpawnReacher(Map, FVector(Case.DestX < -256.0f ? -880.0f : 880.0f, 0, 60));
        Pawn->SetCollisionSize(WALKER_RADIUS, 10.0f);
        Map.Level->DropToFloor(Pawn);
        Pawn->bCanSwim = Case.bCanSwim;
        Pawn->ReducedDamageType = FName(Case.Shrugs);
        const FPawnSnapshot Before(Pawn);
        const FVector Dest(Case.DestX, 0.0f, FLOOR_Z - 24.0f + 10.0f);
        EXPECT_EQ(Pawn->TestReach(Dest, 15.0f, nullptr), Case.Flags) << Case.What;
        Before.ExpectUnchanged(Case.What);
        Map.Level->DestroyActor(Pawn);
    }
}

// A swimmer that surfaces at the pool's wall climbs out onto the floor beside it: walking.
PHYSICS_TEST(NavReachLoops, SwimClimbingOutWalks)
{
    FPhysicsLevel Map(Game, ZoneMap());
    auto* Pawn = SpawnSwimmer(Map, FVector(-740, 0, -60));
    ASSERT_TRUE(Pawn->Region.Zone->bZoneIsWater);
    const FPawnSnapshot Before(Pawn);
    EXPECT_EQ(Pawn->TestReach(FVector(-900, 0, FLOOR_Z + WALKER_HEIGHT + 2.0f), 15.0f, nullptr), REACH_Walk);
    Before.ExpectUnchanged("climbing out");
}

// A falling pawn reaches nothing, but a pawn in water swims whatever its mode says.
PHYSICS_TEST(NavReachLoops, FallingReachesNothingOutsideWater)
{
    FPhysicsLevel Map(Game, ZoneMap());
    auto* Walker = SpawnReacher(Map, FVector(-900, 0, 60));
    Walker->Physics = PHYS_Falling;
    EXPECT_EQ(Walker->TestReach(FVector(-950, 0, Walker->Location.Z), 15.0f, nullptr), 0);
    auto* Swimmer = SpawnSwimmer(Map, FVector(-500, 0, -128));
    Swimmer->Physics = PHYS_Falling;
    EXPECT_EQ(Swimmer->TestReach(FVector(-400, 0, -128), 15.0f, nullptr), REACH_Swim);
}

struct FFarCase
{
    const char* What;
    FVector Offset;
    int32_t Flags;
};

// The 800-unit limit counts the horizontal distance only: a point 700 across and 500 down is
// tried (a jump down the ledge), one 801 across on the same floor is not.
PHYSICS_TEST(NavReachTargets, PointReachableLimitIsHorizontal)
{
    FPhysicsLevel Map(Game, LedgeMap(500.0f));
    auto* Pawn = SpawnReacher(Map, FVector(-20, 0, 60)); // sees over the edge
    Pawn->bCanJump = 1;
    const FFarCase Cases[] = {
        {"801 across", FVector(-801.0f, 0.0f, 0.0f), 0},
        {"790 across", FVector(-790.0f, 0.0f, 0.0f), REACH_Walk},
        {"700 across, 500 down", FVector(700.0f, 0.0f, -500.0f), REACH_Walk | REACH_Jump},
    };
    for (const FFarCase& Case : Cases)
    {
        const FPawnSnapshot Before(Pawn);
        EXPECT_EQ(Pawn->PointReachable(Pawn->Location + Case.Offset, 0), Case.Flags) << Case.What;
        Before.ExpectUnchanged(Case.What);
    }
}

// An enemy within the melee reach is reachable with no test at all, even by a falling pawn;
// an item that blocks nothing counts as reached within the two radii less 2.
PHYSICS_TEST(NavReachTargets, ActorReachableByMeleeAndByRadius)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnReacher(Map, FVector(-600, 0, 60));
    Pawn->MeleeRange = 10.0f;
    auto* Enemy = SpawnReacher(Map, FVector(-600 + 2 * WALKER_RADIUS + 9.0f, 0, 60));
    Pawn->Physics = PHYS_Falling;
    EXPECT_EQ(Pawn->ActorReachable(Enemy, 0), 1);
    Enemy->SetCollision(0, 0, 0);
    Map.Level->FarMoveActor(Enemy, Enemy->Location + FVector(2.0f, 0, 0), 1, 1);
    EXPECT_EQ(Pawn->ActorReachable(Enemy, 0), 0) << "out of melee reach, falling";

    Pawn->Physics = PHYS_Walking;
    auto* Item = Map.Spawn<AInventory>(FVector(-300, 0, 60));
    ASSERT_NE(Item, nullptr);
    Item->SetCollision(0, 0, 0);
    Item->SetCollisionSize(20.0f, 10.0f);
    const FPawnSnapshot Before(Pawn);
    EXPECT_EQ(Pawn->ActorReachable(Item, 0), REACH_Walk);
    Before.ExpectUnchanged("the item");
}

// The two natives, called with a pawn as the script's object.
class FReachCaller
{
public:
    FReachCaller() { Builder.LinkClass(Host); }

    UBOOL PointReachable(APawn* Pawn, const FVector& Dest)
    {
        return CallAs(Builder, Host, Pawn,
                      FScriptAssembler().Native(ENGINE_NATIVE_APawn_pointReachable).VectorConst(Dest.X, Dest.Y, Dest.Z).EndParms());
    }
    UBOOL ActorReachable(APawn* Pawn, AActor* Goal)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_APawn_actorReachable);
        if (Goal)
            Code.ObjectConst(Goal);
        else
            Code.NoObject();
        return CallAs(Builder, Host, Pawn, Code.EndParms());
    }

private:
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Host = Builder.Class("ReachNativeCaller");
};

// actorReachable asks the stored network first: standing at the goal node answers yes even
// for a falling pawn; standing at a node with no usable link to the goal answers no unless
// the pawn flies; a level whose links were made for smaller pawns is not asked.
PHYSICS_TEST(NavReachNatives, ActorReachableAsksTheNetworkFirst)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    FReachCaller Natives;
    auto* Pawn = SpawnReacher(Map, FVector(-600, 0, 60));
    auto* Here = Map.Spawn<ANavigationPoint>(Pawn->Location + FVector(20, 0, 0));
    auto* There = Map.Spawn<ANavigationPoint>(Pawn->Location + FVector(200, 0, 0));
    ASSERT_TRUE(Here && There);
    Map.Info->NavigationPointList = Here;
    Here->nextNavigationPoint = There;
    FReachLink Narrow; // too narrow for the pawn
    Narrow.Start = Here;
    Narrow.End = There;
    Narrow.CollisionRadius = 1;
    Narrow.CollisionHeight = 100;
    Narrow.ReachFlags = REACH_Walk;
    Map.Level->ReachLinks.AddItem(Narrow);
    Map.Info->LargestRadius = Map.Info->LargestHeight = 100.0f;

    Pawn->Physics = PHYS_Falling;
    EXPECT_TRUE(Natives.ActorReachable(Pawn, Here)) << "the node it stands at";
    Pawn->Physics = PHYS_Walking;
    EXPECT_FALSE(Natives.ActorReachable(Pawn, There)) << "no usable link from the node it stands at";
    Pawn->Physics = PHYS_Flying;
    EXPECT_TRUE(Natives.ActorReachable(Pawn, There)) << "a flyer tests its own way";
    Pawn->Physics = PHYS_Walking;
    Map.Info->LargestRadius = WALKER_RADIUS - 1.0f;
    EXPECT_TRUE(Natives.ActorReachable(Pawn, There)) << "links made for smaller pawns";
    EXPECT_FALSE(Natives.ActorReachable(Pawn, nullptr));
}

// Each native adds its time to the level's Path counter and writes one trace line: the
// answer for pointReachable, the goal's name for actorReachable, nothing for no goal.
PHYSICS_TEST(NavReachNatives, TracedAndTimed)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    FReachCaller Natives;
    auto* Pawn = SpawnReacher(Map, FVector(-600, 0, 60));
    auto* Other = SpawnReacher(Map, FVector(-400, 0, 60));
    Pawn->SetFlags(RF_TraceScript);
    Map.Level->Stats.FindPathCycles = 0;
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    GLog = &Log;
    EXPECT_TRUE(Natives.PointReachable(Pawn, Pawn->Location + FVector(-200, 0, 0)));
    EXPECT_FALSE(Natives.PointReachable(Pawn, Pawn->Location + FVector(-801, 0, 0)));
    EXPECT_TRUE(Natives.ActorReachable(Pawn, Other));
    EXPECT_FALSE(Natives.ActorReachable(Pawn, nullptr));
    GLog = SavedLog;
    std::vector<std::string> Traces;
    for (const std::string& Text : Log.Texts)
        if (Text.find("EXEC : ") != std::string::npos)
            Traces.push_back(Text.substr(Text.find("exec")));
    EXPECT_EQ(Traces, (std::vector<std::string>{"execpointReachable (1)", "execpointReachable (0)",
                                                std::string("execActorReachable (") + Other->GetName() + ")"}));
    EXPECT_NE(Map.Level->Stats.FindPathCycles, 0);
}
}
