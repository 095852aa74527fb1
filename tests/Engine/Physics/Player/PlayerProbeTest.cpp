// The player's obstacle probes on the builder maps: the ladder test and its snap, ledges to
// clamber onto, steps, forced ducks and the reach of the ledge probe.
#include <gtest/gtest.h>

#include <functional>

#include "PlayerSupport.h"
#include "VoZoneClasses.h"

namespace
{
// The ladder map's patch from Y -20 to 25; a player at Y 20 faces it from 5 units off the wall.
constexpr float LADDER_LOW_Y = -20.0f;
constexpr float LADDER_HIGH_Y = 25.0f;
constexpr float LADDER_PLAYER_Y = 20.0f;
constexpr float WALL_X = HALL_HALF_X;
// A box's line check stops this far short of what it hits: the ledge probe's box comes to rest
// this far above a top, and the ledge's height is measured from there.
constexpr float BOX_BACK_OFF = 0.1f;
// A walking player run into a wall from PlacePlayer stops this far before its face.
constexpr float STOP_BEFORE_WALL = 2.0f;
// Float32 rounding of heights near 100 units, over the few sums that measure them.
constexpr float HEIGHT_TOLERANCE = 0.001f;

FPhysicsMap NarrowLadderMap()
{
    FPhysicsMap Map = LadderMap();
    Map.Room.Patches[0].Min.Y = LADDER_LOW_Y;
    Map.Room.Patches[0].Max.Y = LADDER_HIGH_Y;
    return Map;
}

// A player 5 units before the ladder's wall at Y (or before the plain wall across the hall,
// facing it), and the line's hit on the wall straight ahead.
FCollisionHit FaceLadderWall(FPhysicsLevel& Map, ARecordingZethPlayer*& Player, float Y, bool bPlainWall = false)
{
    const float Side = bPlainWall ? -1.0f : 1.0f;
    Player = SpawnPlayer(Map, FVector(0, Y, 60));
    PlacePlayer(Map, Player, Side * (WALL_X - WALKER_RADIUS - 5.0f), Y);
    Player->Rotation = FRotator(0, bPlainWall ? 32768 : 0, 0);
    return CheckLine(*Player, Player->Location, Player->Location + FVector(Side * 64.0f, 0, 0));
}

struct FLadderCase
{
    const char* What;
    bool bPlainWall;
    FVector Dir; // the move, along +X toward the ladder
    std::function<void(AZETH_PlayerPawn&, FCollisionHit&)> Setup;
    bool bSnap;
    bool bClimbs;
};

// The ladder test holds only on an upright climbable wall that the pawn moves and faces into,
// never while a forced duck lasts; without a snap it probes along the pawn's facing.
PHYSICS_TEST(PlayerProbeLadder, OnlyAnUprightLadderAheadIsTaken)
{
    const auto None = [](AZETH_PlayerPawn&, FCollisionHit&) {};
    const FLadderCase Cases[] = {
        {"a ladder ahead", false, {1, 0, 0}, None, true, true},
        {"a forced duck", false, {1, 0, 0}, [](AZETH_PlayerPawn& P, FCollisionHit&) { P.bForcedDuck = 1; }, true,
         false},
        {"a tilted wall", false, {1, 0, 0}, [](AZETH_PlayerPawn&, FCollisionHit& H) { H.Normal.Z = 0.11f; }, true,
         false},
        {"a plain wall", true, {1, 0, 0}, None, true, false},
        {"moving away", false, {-1, 0.1f, 0}, None, true, false},
        {"facing away", false, {1, 0, 0},
         [](AZETH_PlayerPawn& P, FCollisionHit&) { P.Rotation = FRotator(0, 32768, 0); }, true, false},
        {"no snap: along the facing", false, {0, 0, 0},
         [](AZETH_PlayerPawn&, FCollisionHit& H) { H = FCollisionHit(); }, false, true},
        {"no snap, facing a plain wall", true, {0, 0, 0},
         [](AZETH_PlayerPawn&, FCollisionHit& H) { H = FCollisionHit(); }, false, false},
    };
    for (const FLadderCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, NarrowLadderMap());
        ARecordingZethPlayer* Player = nullptr;
        FCollisionHit Hit = FaceLadderWall(Map, Player, LADDER_PLAYER_Y, Case.bPlainWall);
        ASSERT_TRUE(Blocked(Hit)) << Case.What;
        Case.Setup(*Player, Hit);
        const FVector Dir = Case.bPlainWall ? -Case.Dir : Case.Dir;
        EXPECT_EQ(Player->CheckLadder(Hit, Dir, Case.bSnap, false, true, true), Case.bClimbs) << Case.What;
    }
}

// The snap puts the pawn 2 units off the wall and 12 inside the ladder's near side edge: a
// ladder from -5 to +40 along the wall's Y axis moves it 7 units. A ladder node without
// corners gives nothing to measure, and the pawn only comes up to the wall.
PHYSICS_TEST(PlayerProbeLadder, TheSnapFitsThePawnOntoTheLadder)
{
    for (const bool bCorners : {true, false})
    {
        FPhysicsLevel Map(Game, NarrowLadderMap());
        ARecordingZethPlayer* Player = nullptr;
        FCollisionHit Hit = FaceLadderWall(Map, Player, LADDER_PLAYER_Y);
        ASSERT_GE(Hit.Item, 0);
        if (!bCorners)
        {
            // The same ladder surface on a node of its own without corners, outside the tree.
            UModel& Model = *Map.Level->Model;
            FBspNode Bare = Model.Nodes(Hit.Item);
            Bare.NumVertices = 0;
            Hit.Item = Model.Nodes.AddItem(Bare);
        }
        const FVector Start = Player->Location;
        const FVector Offset = Player->LocationOffset;
        ASSERT_TRUE(Player->CheckLadder(Hit, FVector(1, 0, 0), true, false, true, true));
        // The wall's Y axis runs along -Y: its -5 is the ladder's edge at Y 25.
        const float Shift = bCorners ? 7.0f : 0.0f;
        EXPECT_NEAR(Player->Location.Y, LADDER_PLAYER_Y - Shift, 0.01f);
        EXPECT_NEAR(Player->LocationOffset.Y - Offset.Y, Shift, 0.01f) << "the camera stays";
        EXPECT_GT(Player->Location.X, Start.X) << "up against the ladder";
        EXPECT_LE(Player->Location.X, WALL_X - WALKER_RADIUS - 2.0f);
    }
}

struct FLedgeCase
{
    const char* What;
    float Rise;  // of the ledge above the feet, as the probe measures it from the box at rest
    float Reach; // of the ledge's top from the pawn, a wall behind it
    bool bClambers;
};

// A ledge 46 units above the feet needs a depth above 1.6 x DefR (27.2) to be clambered onto,
// one 45 units above only 0.5 x DefR (8.5). The probe's depth counts from the pawn, which stops
// 2 units before the ledge's face; the ledge's top lies the box's back-off below the rise.
PHYSICS_TEST(PlayerProbeWall, TallerLedgesNeedDeeperTops)
{
    const FLedgeCase Cases[] = {
        {"46 high, 22 from the pawn", 46.0f, 22.0f, false},
        {"46 high, 30 from the pawn", 46.0f, 30.0f, true},
        {"45 high, 22 from the pawn", 45.0f, 22.0f, true},
        {"45 high, 8 from the pawn", 45.0f, 8.0f, false},
    };
    for (const FLedgeCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, LedgeBoxMap(Case.Rise + PLAYER_FEET_GAP - BOX_BACK_OFF, Case.Reach - STOP_BEFORE_WALL));
        auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
        PlacePlayer(Map, Player, -WALKER_RADIUS - 4.0f, 0.0f);
        FCollisionHit Hit = RunInto(Player);
        ASSERT_TRUE(Blocked(Hit)) << Case.What;
        const int32_t HitNode = Hit.Item;
        float Handled = -1.0f;
        EXPECT_EQ(Player->HandleWallHit(Hit, FVector(10, 0, 0), Handled), Case.bClambers) << Case.What;
        EXPECT_NEAR(Player->LedgeHeight - (Player->Location.Z - Player->CollisionHeight), Case.Rise,
                    HEIGHT_TOLERANCE)
            << Case.What;
        EXPECT_EQ(Player->SurfaceHitType, SURFHIT_Level) << Case.What;
        if (Case.bClambers)
        {
            EXPECT_GT(Handled, 0.0f) << Case.What;
            EXPECT_EQ(Player->LedgeNormal.Z, 1.0f) << Case.What;
            EXPECT_EQ(Player->Base, Map.Info) << Case.What << ": the grip holds the level";
        }
        else
        {
            EXPECT_EQ(Handled, 0.0f) << Case.What;
        }
        EXPECT_EQ(Map.Level->Model->LastHitNode, HitNode) << Case.What;
        EXPECT_GE(Map.Level->Model->LastRefinedNode, 0) << Case.What;
    }
}

// The probe's reach: squarely into an upright wall it rises up to 2 x (StandCollisionHeight +
// ArmCollisionHeight); at a slant, or in a level without clambering, only MaxStepHeight, unless
// the pawn is on a ladder.
PHYSICS_TEST(PlayerProbeWall, OnlyASquareFacingReachesHighLedges)
{
    struct FReachCase
    {
        const char* What;
        int32_t Yaw;
        FVector Move;
        bool bNoClamber;
        uint8_t Physics;
        bool bClambers;
    };
    const FReachCase Cases[] = {
        {"squarely", 0, {10, 0, 0}, false, PHYS_Walking, true},
        {"moving at a slant", 0, {10, 9, 0}, false, PHYS_Walking, false},
        {"facing at a slant", 6000, {10, 0, 0}, false, PHYS_Walking, false},
        {"no clambering in the level", 0, {10, 0, 0}, true, PHYS_Walking, false},
        {"no clambering, but on a ladder", 0, {10, 0, 0}, true, PHYS_Ladder, true},
    };
    for (const FReachCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, LedgeBoxMap(60.0f, 0.0f));
        auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
        PlacePlayer(Map, Player, -WALKER_RADIUS - 4.0f, 0.0f);
        FCollisionHit Hit = RunInto(Player);
        ASSERT_TRUE(Blocked(Hit)) << Case.What;
        Map.Info->bNoClamber = Case.bNoClamber;
        Player->Physics = Case.Physics;
        Player->Rotation = FRotator(0, Case.Yaw, 0);
        float Handled = 0.0f;
        EXPECT_EQ(Player->HandleWallHit(Hit, Case.Move, Handled), Case.bClambers) << Case.What;
    }
}

// A step 10 units above the feet lifts the pawn by 10 and the box's back-off.
constexpr float STEP_RISE = 10.0f + BOX_BACK_OFF;

// A step within MaxStepHeight: one whose probed depth is below 2.97 (DefR 1.4 makes the probe
// 2.8 long) is refused and Handled keeps the fraction; one in full is stepped onto in the move,
// up by the step's rise and forward by the whole move.
PHYSICS_TEST(PlayerProbeWall, AStepNeedsThreeUnitsOfTop)
{
    for (const float DefR : {1.4f, WALKER_RADIUS})
    {
        FPhysicsLevel Map(Game, LedgeBoxMap(10.0f + PLAYER_FEET_GAP, 0.0f));
        auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
        PlacePlayer(Map, Player, -WALKER_RADIUS - 4.0f, 0.0f);
        SetPlayerDefaultRadius(DefR);
        FCollisionHit Hit = RunInto(Player);
        const FVector Before = Player->Location;
        float Handled = 0.0f;
        EXPECT_FALSE(Player->HandleWallHit(Hit, FVector(10, 0, 0), Handled));
        if (DefR < 3.0f)
        {
            EXPECT_FLOAT_EQ(Handled, 2.8f / 3.0f);
            EXPECT_EQ(Components(Player->Location), Components(Before)) << "no step";
        }
        else
        {
            EXPECT_EQ(Handled, 1.0f);
            EXPECT_NEAR(Player->LedgeHeight, FLOOR_Z + PLAYER_FEET_GAP + STEP_RISE, HEIGHT_TOLERANCE);
            EXPECT_NEAR(Player->Location.Z, Before.Z + STEP_RISE, HEIGHT_TOLERANCE) << "up onto the step";
            EXPECT_NEAR(Player->Location.X, Before.X + 10.0f, HEIGHT_TOLERANCE);
        }
        EXPECT_FALSE(Player->bForcedDuck);
    }
}

// Under a ceiling too low for the standing pawn on the step, the wall handling forces a duck
// instead (once); with the duck in force, the next call steps. The pawn faces the step at a
// slant, so that the probe keeps to the step's height and passes under the ceiling.
PHYSICS_TEST(PlayerProbeWall, TooLittleHeadRoomForcesADuckFirst)
{
    FPhysicsMap Layout = LedgeBoxMap(10.0f + PLAYER_FEET_GAP, 0.0f);
    AddSolid(Layout, FVector(5, -HALL_HALF_Y, 80), FVector(256, HALL_HALF_Y, HALL_HEIGHT));
    FPhysicsLevel Map(Game, Layout);
    auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
    PlacePlayer(Map, Player, -WALKER_RADIUS - 4.0f, 0.0f);
    Player->Rotation = FRotator(0, 6000, 0);
    FCollisionHit Hit = RunInto(Player);
    const FVector Before = Player->Location;
    float Handled = 0.0f;
    EXPECT_FALSE(Player->HandleWallHit(Hit, FVector(2, 0, 0), Handled));
    EXPECT_LT(Player->HeadRoom, WALKER_HEIGHT);
    EXPECT_TRUE(Player->bForcedDuck);
    EXPECT_EQ(Handled, 1.0f);
    EXPECT_EQ(Player->CollisionHeightOverride, WALKER_HEIGHT);
    EXPECT_EQ(Player->ForceDuckLocation.Z, Before.Z + PLAYER_DUCK_HEIGHT - WALKER_HEIGHT);
    EXPECT_EQ(Components(Player->Location), Components(Before)) << "the duck is the script's";

    Hit = RunInto(Player);
    EXPECT_FALSE(Player->HandleWallHit(Hit, FVector(2, 0, 0), Handled));
    EXPECT_EQ(Handled, 1.0f);
    EXPECT_NEAR(Player->Location.Z, Before.Z + STEP_RISE, HEIGHT_TOLERANCE) << "up onto the step";
    EXPECT_NEAR(Player->Location.X, Before.X + 3.0f, HEIGHT_TOLERANCE) << "at least 3 units forward";
}

// A beam that a ducked pawn passes under: pushing at it for more than 0.3 seconds forces a
// duck; a pawn ducking already, swimming or not pushing long enough gets none.
PHYSICS_TEST(PlayerProbeWall, ABeamADuckedPawnPassesForcesADuck)
{
    struct FBeamCase
    {
        const char* What;
        uint8_t Physics;
        int32_t DuckStage;
        float Pushed;
        bool bDucks;
    };
    const FBeamCase Cases[] = {
        {"pushing 0.4 s", PHYS_Walking, 0, 0.4f, true},
        {"pushing 0.3 s", PHYS_Walking, 0, 0.3f, false},
        {"ducking already", PHYS_Walking, 1, 0.4f, false},
        {"swimming", PHYS_Swimming, 0, 0.4f, false},
    };
    for (const FBeamCase& Case : Cases)
    {
        FPhysicsMap Layout = StepMap(0.0f);
        Layout.Room.Boxes.pop_back();
        AddSolid(Layout, FVector(0, -HALL_HALF_Y, 50), FVector(64, HALL_HALF_Y, 200));
        FPhysicsLevel Map(Game, Layout);
        auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
        PlacePlayer(Map, Player, -WALKER_RADIUS - 4.0f, 0.0f);
        FCollisionHit Hit = RunInto(Player);
        ASSERT_TRUE(Blocked(Hit)) << Case.What;
        Player->Physics = Case.Physics;
        Player->DuckStage = Case.DuckStage;
        Player->PushToAutoDuckTimer = Case.Pushed;
        float Handled = 0.0f;
        EXPECT_FALSE(Player->HandleWallHit(Hit, FVector(10, 0, 0), Handled)) << Case.What;
        EXPECT_EQ(Player->bForcedDuck != 0, Case.bDucks) << Case.What;
        EXPECT_EQ(Handled, Case.bDucks ? 1.0f : 0.0f) << Case.What;
    }
}

// The grips on a ledge 100 units high: the wall's edge holds both hands and the level becomes
// the base; a hand at the top of the reach from the feet finds the top and rests on it.
PHYSICS_TEST(PlayerProbeWall, TheGripsHoldOnTheLedgesEdge)
{
    FPhysicsLevel Map(Game, LedgeBoxMap(100.0f, 0.0f));
    auto* Player = SpawnPlayer(Map, FVector(-100, 0, 60));
    PlacePlayer(Map, Player, -WALKER_RADIUS - 2.0f, 0.0f);
    Player->LedgeHeight = 100.0f;
    EXPECT_TRUE(Player->CheckLedgeGrip(FVector(-1, 0, 0), Player->Location));
    EXPECT_EQ(Player->Base, Map.Info);
    EXPECT_FALSE(Player->CheckLedgeGrip(FVector(0, -1, 0), Player->Location)) << "no wall that way";

    FVector Hand = Player->Location;
    EXPECT_TRUE(Player->CheckHandHold(FVector(-1, 0, 0), Hand));
    EXPECT_NEAR(Hand.Z - PLAYER_HAND_HEIGHT, 100.0f, 0.15f) << "the hand rests on the top";
    EXPECT_EQ(Hand.X, Player->Location.X + 4.0f) << "4 units into the wall";
}

// A ledge held by a mover carries the pawn: both hands on the lift's top make the lift the
// pawn's base, where the level's ledge made the level its base. That holds while the lift is
// alone on the line toward it. Once the level's brush tracker has filtered the lift's faces
// into the level's tree, the level meets the same face too, and a mover flush with a wall is
// met 2 units before it: the hands, 0.9 past that hit, look down in front of the lift.
PHYSICS_TEST(PlayerProbeWall, AGripOnAMoverMakesItTheBase)
{
    const FPhysicsMap Layout = MoverMap();
    const FPhysicsMover& LiftLayout = Layout.Movers[0];
    const float FaceX = LiftLayout.Location.X - LiftLayout.Half.X;
    const float Top = LiftLayout.Location.Z + LiftLayout.Half.Z;
    for (const bool bTracked : {false, true})
    {
        FPhysicsLevel Map(Game, Layout);
        if (!bTracked)
            Map.Level->SetBrushTracker(nullptr);
        auto* Player = SpawnPlayer(Map, FVector(FaceX - 100.0f, 0, 60));
        PlacePlayer(Map, Player, FaceX - WALKER_RADIUS - 4.0f, 0.0f);
        Player->LedgeHeight = Top;
        EXPECT_EQ(Player->CheckLedgeGrip(FVector(-1, 0, 0), Player->Location), !bTracked) << bTracked;
        EXPECT_EQ(Player->Base == Map.Mover(0), !bTracked) << bTracked;
    }
}
}
