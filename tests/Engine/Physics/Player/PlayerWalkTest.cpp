// The player's walking on the builder maps: walls met head-on and at a slant, guiding assists,
// edges, steep floors, steps over gaps and the duck a long push forces; and the game's other
// pawns, whose step up a navigation assist raises.
#include <gtest/gtest.h>

#include "PlayerModeSupport.h"
#include "VoNavigationClasses.h"

namespace
{
constexpr float TICK = 0.05f;

// A player walking along +X at its ground speed, its feet just above the floor at (X, Y).
ARecordingZethPlayer* WalkingPlayer(FPhysicsLevel& Map, float X, float Y, const FVector& Along = FVector(1, 0, 0))
{
    auto* Player = SpawnPlayer(Map, FVector(X, Y, 60));
    PlacePlayer(Map, Player, X, Y);
    Player->Velocity = Along * Player->GroundSpeed;
    Player->Acceleration = Along * Player->AccelRate;
    return Player;
}

// A navigation assist at Location facing along +X that guides pawns, touched by the pawn.
AZETH_NavigationAssist* TouchAssist(FPhysicsLevel& Map, APawn* Pawn, const FVector& Location)
{
    auto* Assist = Map.Spawn<AZETH_NavigationAssist>(Location);
    EXPECT_NE(Assist, nullptr);
    if (Assist)
        Pawn->Touching[0] = Assist;
    return Assist;
}

std::vector<FRecordedEvent> HitWalls(const AActor* Player)
{
    return GTestEvents.Of(FName("HitWall"), Player);
}

// Head-on (Dot below -0.8) the player gets one "HitWall" and moves no more this tick; at a
// slant it slides along the wall with one "HitWall" per wall met. The vector carries the
// cosine, the horizontal speed and the speed left along the wall.
PHYSICS_TEST(PlayerWalk, AHeadOnWallStopsTheTickAGlancingOneSlides)
{
    struct FWallCase
    {
        const char* What;
        FVector Along;
        float Dot;
        bool bSlides;
    };
    const FWallCase Cases[] = {
        {"head-on", FVector(1, 0, 0), -1.0f, false},
        {"glancing", FVector(0.5f, std::sqrt(0.75f), 0), -0.5f, true},
    };
    for (const FWallCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, StepMap(400.0f));
        auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 4.0f, 0.0f, Case.Along);
        GTestEvents.Reset();
        Player->PhysicsWalking(TICK, 0);
        const auto Walls = HitWalls(Player);
        ASSERT_EQ(Walls.size(), 1u) << Case.What;
        const FVector Report = Walls[0].Parm<FVector>("HitNormal");
        EXPECT_NEAR(Report.X, Case.Dot, 0.001f) << Case.What;
        EXPECT_NEAR(Report.Y, Player->GroundSpeed, 0.5f) << Case.What;
        EXPECT_EQ(Report.Z > 1.0f, Case.bSlides) << Case.What << ": speed along the wall";
        EXPECT_EQ(Player->Location.Y > 1.0f, Case.bSlides) << Case.What;
        EXPECT_LT(Player->Location.X, -WALKER_RADIUS + 0.01f) << Case.What;
        EXPECT_EQ(Player->Physics, PHYS_Walking) << Case.What;
    }
}

// A tick's moves count from the Iterations given, three at most: with two used, the move that
// meets the wall is the last, and with three none is left.
PHYSICS_TEST(PlayerWalk, ThreeMovesATickAtMost)
{
    for (const int32_t Used : {0, 2, 3})
    {
        FPhysicsLevel Map(Game, StepMap(400.0f));
        auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 4.0f, 0.0f, FVector(0.5f, std::sqrt(0.75f), 0));
        const FVector Start = Player->Location;
        Player->PhysicsWalking(TICK, Used);
        const float Slid = Player->Location.Y - Start.Y;
        // The wall is met after 8 units of the tick's 20, 6.9 of them along Y.
        if (Used == 0)
        {
            EXPECT_GT(Slid, 12.0f) << "slides on along the wall";
        }
        else if (Used == 2)
        {
            EXPECT_LT(Slid, 8.0f) << "stops at the wall";
        }
        else
        {
            EXPECT_EQ(Slid, 0.0f) << "no move left";
        }
    }
}

// While the player touches a guiding assist, a head-on wall raises no "HitWall"; the assist
// pulls the pawn onto its axis, by nothing in a tick of no time (where the pull would divide by
// it) which keeps the velocity too.
PHYSICS_TEST(PlayerWalk, AGuidingAssistSteersAndSilencesWalls)
{
    FPhysicsLevel Map(Game, StepMap(400.0f));
    auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 4.0f, 0.0f);
    AZETH_NavigationAssist* Assist = TouchAssist(Map, Player, Player->Location + FVector(100, 10, 0));
    ASSERT_NE(Assist, nullptr);
    Assist->bGuidePawns = 1;
    GTestEvents.Reset();
    Player->PhysicsWalking(TICK, 0);
    EXPECT_TRUE(HitWalls(Player).empty());
    // (2048, 0) kept along the axis, plus 10 units sideways over the tick, scaled to AccelRate.
    EXPECT_NEAR(Player->Acceleration.Y / Player->Acceleration.X, (10.0f / TICK) / 2048.0f, 1e-4f);

    Player->Acceleration = FVector(Player->AccelRate, 0, 0);
    Player->Velocity = FVector(123, 0, 0);
    Player->PhysicsWalking(0.0f, 0);
    EXPECT_EQ(Components(Player->Acceleration), Components(FVector(Player->AccelRate, 0, 0)));
    EXPECT_EQ(Components(Player->Velocity), Components(FVector(123, 0, 0)));
}

// Off an edge the floor move finds nothing: the pawn goes back up to its walking height,
// "Falling" fires, the mode becomes falling and the velocity is what the update made it.
PHYSICS_TEST(PlayerWalk, OffAnEdgeThePlayerFalls)
{
    FPhysicsLevel Map(Game, LedgeMap(128.0f));
    auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 1.0f, 0.0f);
    const float Z = Player->Location.Z;
    GTestEvents.Reset();
    Player->PhysicsWalking(0.1f, 0);
    EXPECT_EQ(Player->Location.Z, Z);
    EXPECT_EQ(GTestEvents.Of(FName("Falling"), Player).size(), 1u);
    EXPECT_EQ(Player->Physics, PHYS_Falling);
    EXPECT_NEAR(Player->Velocity.X, Player->GroundSpeed, 0.001f);
    EXPECT_EQ(Player->Velocity.Y, 0.0f);
    EXPECT_EQ(Player->Velocity.Z, 0.0f);
    EXPECT_EQ(Components(Player->FloorNormal), Components(FVector()));
    EXPECT_EQ(Player->PushToAutoDuckTimer, 0.0f);
}

// A walk that the scripts turn into swimming notes the water's surface between where the chest
// was when the tick began, out of the water, and where it is now, in it.
PHYSICS_TEST(PlayerWalk, IntoWaterTheSurfaceIsNoted)
{
    FPhysicsLevel Map(Game, ShallowPoolMap());
    auto* Player = SpawnPlayerInMode(Map, FVector(-512, 0, SHALLOW_POOL_FLOOR + WALKER_HEIGHT + PLAYER_FEET_GAP),
                                     PHYS_Walking);
    Player->OldLocation = Player->Location + FVector(0, 0, 40); // the chest above the surface
    Player->Velocity = FVector(Player->GroundSpeed, 0, 0);
    Player->Acceleration = FVector(Player->AccelRate, 0, 0);
    // A touch on the way lets the scripts switch to swimming.
    auto* Trigger = Map.Spawn<ARecordingActor>(Player->Location + FVector(20, 0, 0));
    ASSERT_NE(Trigger, nullptr);
    Trigger->SetCollisionSize(10.0f, 40.0f);
    Trigger->SetCollision(1, 0, 0);
    GTestEvents.Reset();
    GTestEvents.React({NAME_Touch, Player, PHYS_Swimming, NAME_None, false, false});
    Player->PhysicsWalking(0.1f, 0);
    ASSERT_EQ(Player->Physics, PHYS_Swimming);
    EXPECT_LE(Player->WaterHeight, FLOOR_Z);
    EXPECT_GT(Player->WaterHeight, FLOOR_Z - 0.32f);
}

// A floor of Normal.Z 0.6 is slid down: the pawn stands on what the slide meets, and falls
// where the slide meets nothing.
PHYSICS_TEST(PlayerWalk, ASteepFloorIsSlidDown)
{
    const FVector Slope(-0.8f, 0.0f, 0.6f);
    struct FSlideCase
    {
        const char* What;
        float X;
        bool bFalls;
    };
    for (const FSlideCase& Case : {FSlideCase{"near the foot", -6.0f, false}, FSlideCase{"high up", 150.0f, true}})
    {
        FPhysicsLevel Map(Game, RampMap(Slope));
        auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
        // The ramp's surface at X lies X x 0.8 / 0.6 above the floor; the pawn's corner nearest it.
        const float Surface = (Case.X + WALKER_RADIUS) * 0.8f / 0.6f;
        ASSERT_TRUE(Map.Level->FarMoveActor(Player, FVector(Case.X, 0, Surface + WALKER_HEIGHT + 3.0f), 1, 1));
        Player->OldLocation = Player->Location;
        GTestEvents.Reset();
        Player->PhysicsWalking(TICK, 0);
        EXPECT_EQ(Player->Physics, Case.bFalls ? PHYS_Falling : PHYS_Walking) << Case.What;
        EXPECT_EQ(GTestEvents.Of(FName("Falling"), Player).size(), Case.bFalls ? 1u : 0u) << Case.What;
        if (!Case.bFalls)
        {
            EXPECT_LT(Player->Location.X, Case.X) << Case.What << ": down the slope";
        }
    }
}

// A step up within the moves keeps the pawn walking that tick even over a gap, and its velocity
// is not derived from the step's displacement.
PHYSICS_TEST(PlayerWalk, AfterAStepUpThePawnNeitherFallsNorDerivesItsVelocity)
{
    FPhysicsMap Layout = LedgeMap(128.0f);
    Layout.Room.Boxes.back().Min.X = 4.0f;
    AddSolid(Layout, FVector(0, -HALL_HALF_Y, FLOOR_Z), FVector(4, HALL_HALF_Y, FLOOR_Z + 10.0f));
    FPhysicsLevel Map(Game, Layout);
    auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 2.0f, 0.0f);
    GTestEvents.Reset();
    Player->PhysicsWalking(0.12f, 0);
    EXPECT_TRUE(Player->bStepAdjusted);
    EXPECT_GT(Player->Location.X - WALKER_RADIUS, 4.0f) << "past the step, over the gap";
    EXPECT_EQ(Player->Physics, PHYS_Walking);
    EXPECT_TRUE(GTestEvents.Of(FName("Falling"), Player).empty());
    EXPECT_NEAR(Player->Velocity.X, Player->GroundSpeed, 0.001f);
    EXPECT_EQ(Player->Velocity.Z, 0.0f);
}

// Pushing at a beam that a ducked pawn would pass under: the timer grows while the pawn moves
// no faster than 10 units a second, and past 0.3 seconds the wall handling forces a duck.
PHYSICS_TEST(PlayerWalk, ALongPushUnderABeamForcesADuck)
{
    FPhysicsMap Layout = StepMap(0.0f);
    Layout.Room.Boxes.pop_back();
    AddSolid(Layout, FVector(0, -HALL_HALF_Y, 50), FVector(64, HALL_HALF_Y, 200));
    FPhysicsLevel Map(Game, Layout);
    auto* Player = WalkingPlayer(Map, -WALKER_RADIUS - 0.5f, 0.0f);
    Player->Velocity = FVector();
    for (int32_t Tick = 1; Tick <= 3; Tick++)
    {
        Player->OldLocation = Player->Location;
        Player->PhysicsWalking(0.125f, 0);
        EXPECT_EQ(Player->bForcedDuck != 0, Tick == 3) << "tick " << Tick;
    }
}

// The game's pawn touching an assist with MaxStepHeightOverride 60 lifts 60 in its step up and
// comes down by its own MaxStepHeight (25) at most.
PHYSICS_TEST(PlayerWalkGamePawn, AnAssistRaisesTheStepUpNotTheStepDown)
{
    struct FAssistCase
    {
        const char* What;
        float Override;
        float Rise;
    };
    const FAssistCase Cases[] = {{"no assist", 0.0f, 0.0f}, {"an assist of 60", 60.0f, 35.0f}};
    for (const FAssistCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, StepMap(30.0f));
        auto* Pawn = SpawnWalker<ARecordingZethPawn>(Map, FVector(-WALKER_RADIUS - 2.0f, 0, 60));
        auto* Assist = TouchAssist(Map, Pawn, Pawn->Location + FVector(-100, 0, 0));
        ASSERT_NE(Assist, nullptr);
        Assist->MaxStepHeightOverride = Case.Override;
        const FVector Start = Pawn->Location;
        FVector Delta(20, 0, 0);
        FCollisionHit Hit;
        Pawn->ClimbStep(FVector(0, 0, -1), FVector(1, 0, 0), Delta, Hit);
        EXPECT_NEAR(Pawn->Location.Z - Start.Z, Case.Rise, 0.01f) << Case.What;
        EXPECT_EQ(Pawn->Location.X > Start.X + 10.0f, Case.Override > 0.0f) << Case.What;
    }
}

// A step down onto a surface of Normal.Z 0.72 stands for the game's pawn (0.7 is its limit)
// and is undone for the engine's (0.75).
PHYSICS_TEST(PlayerWalkGamePawn, AStepDownOntoNormalZ072IsKept)
{
    const float Z = 0.72f;
    FPhysicsLevel Map(Game, RampMap(FVector(-std::sqrt(1.0f - Z * Z), 0.0f, Z)));
    APawn* Pawns[] = {SpawnWalker<ARecordingZethPawn>(Map, FVector(-WALKER_RADIUS - 1.0f, -100, 60)),
                      SpawnWalker<ARecordingPawn>(Map, FVector(-WALKER_RADIUS - 1.0f, 100, 60))};
    for (APawn* Pawn : Pawns)
    {
        const FVector Start = Pawn->Location;
        FVector Delta(20, 0, 0);
        FCollisionHit Hit;
        auto* GamePawn = Cast<AZETH_Pawn>(Pawn);
        if (GamePawn)
            GamePawn->ClimbStep(FVector(0, 0, -1), FVector(1, 0, 0), Delta, Hit);
        else
            Pawn->ClimbStep(FVector(0, 0, -1), FVector(1, 0, 0), Delta, Hit);
        const bool bGamePawn = GamePawn != nullptr;
        EXPECT_EQ(Pawn->Location.X > Start.X + 10.0f, bGamePawn) << Pawn->GetClass()->GetName();
    }
}
}

// A zone of no terminal speed holds the player still, at rest or not, walking or falling with
// no pull: where it stands, never NaN (a still move scaled by 0 / 0 was).
PHYSICS_TEST(PlayerWalk, AZoneOfNoTerminalSpeedHoldsThePlayerStill)
{
    for (const uint8_t Mode : {PHYS_Walking, PHYS_Falling})
    {
        for (const float Speed : {0.0f, 320.0f})
        {
            FPhysicsLevel Map(Game, StepMap(400.0f));
            auto* Player = WalkingPlayer(Map, -200.0f, 0.0f);
            AZoneInfo* Zone = Player->Region.Zone;
            ASSERT_NE(Zone, nullptr);
            Zone->ZoneTerminalVelocity = 0.0f;
            Zone->ZoneGravity = FVector();
            Player->SetPhysics(Mode);
            Player->Velocity = FVector(Speed, 0, 0);
            Player->Acceleration = FVector();
            const FVector Start = Player->Location;
            if (Mode == PHYS_Walking)
                Player->PhysicsWalking(TICK, 0);
            else
                Player->PhysicsFalling(TICK, 0);
            EXPECT_TRUE(IsFiniteVector(Player->Location)) << int32_t{Mode} << " at " << Speed;
            EXPECT_NEAR(Player->Location.X, Start.X, 0.01f) << int32_t{Mode} << " at " << Speed;
            EXPECT_NEAR(Player->Location.Y, Start.Y, 0.01f) << int32_t{Mode} << " at " << Speed;
        }
    }
}

// A player pawn that no player possesses, walking through the level's ticks, reports the
// velocity it walks at: each tick's move over the tick, never the walk since it was placed.
PHYSICS_TEST(PlayerWalk, AnUnpossessedPlayerReportsThePaceItWalks)
{
    FPhysicsLevel Map(Game, StepMap(400.0f));
    auto* Player = WalkingPlayer(Map, -100.0f, 0.0f, FVector(-1, 0, 0));
    ASSERT_EQ(Player->Player, nullptr);
    for (int32_t Tick = 0; Tick < 20; Tick++)
    {
        const FVector Before = Player->Location;
        Map.Level->Tick(TICKTYPE_All, TICK);
        ASSERT_EQ(Player->Physics, PHYS_Walking) << "tick " << Tick;
        const float Pace = (Player->Location.X - Before.X) / TICK;
        EXPECT_NEAR(Player->Velocity.X, Pace, 0.5f) << "tick " << Tick;
        EXPECT_LE(Player->Velocity.Size(), Player->GroundSpeed + 0.5f) << "tick " << Tick;
    }
    EXPECT_LT(Player->Location.X, -100.0f - 0.9f * Player->GroundSpeed) << "it walked a second's way";
}
