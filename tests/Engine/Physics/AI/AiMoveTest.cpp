// The latent moves of script AI on a flat hall: state code that waits on MoveTo while the
// level ticks, arrival and giving up, the approach to a pawn, turning, the move timer, the
// wait for landing and the natives that cut waits short.
#include <gtest/gtest.h>

#include <cmath>

#include "AiScriptSupport.h"
#include "Physics/VoPawnMoves.h"
#include "VoEngineEvents.h"

namespace
{
constexpr float Tick = 0.05f;
const FVector Start(-800.0f, 200.0f, 0.0f);
}

// MoveTo the pawn's own Location: the first poll finds it arrived, with no wish to move, and the
// state code goes on in that tick.
PHYSICS_TEST(AiNativesMove, MoveToWhereThePawnStandsEndsAtTheFirstPoll)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    const UProperty* Location = AActor::StaticClass()->FindPropertyByName("Location");
    ASSERT_NE(Location, nullptr);
    UState* Moving = Script.State("Moving", [&](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_APawn_MoveTo).Instance(Location).EndParms();
    });
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT), Moving);
    Map.Level->Tick(TICKTYPE_All, Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 1);
    EXPECT_EQ(LatentActionOf(Pawn), ENGINE_NATIVE_APawn_PollMoveTo);
    Pawn->Acceleration = FVector(1, 2, 3);
    Map.Level->Tick(TICKTYPE_All, Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 2);
    EXPECT_EQ(LatentActionOf(Pawn), 0);
    EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector()));
}

// Across the hall the walker arrives, and the state code resumes, within the move timer's time.
PHYSICS_TEST(AiNativesMove, MoveToAcrossTheHallResumesWithinTheMoveTimer)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    const FVector Goal(400.0f, 200.0f, FLOOR_Z + WALKER_HEIGHT);
    UState* Moving = Script.State("Moving", [&](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_APawn_MoveTo).VectorConst(Goal.X, Goal.Y, Goal.Z).EndParms();
    });
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT), Moving);
    Map.Level->Tick(TICKTYPE_All, Tick);
    const float Allowed = Pawn->MoveTimer;
    EXPECT_FLOAT_EQ(Allowed + Tick, 1200.0f * 1.3f / 400.0f + 1.0f) << "less the tick's physics that followed";
    float Elapsed = 0.0f;
    while (Script.StepsOf(Pawn) != 2 && Elapsed < 2.0f * Allowed)
    {
        Map.Level->Tick(TICKTYPE_All, Tick);
        Elapsed += Tick;
    }
    EXPECT_EQ(Script.StepsOf(Pawn), 2);
    EXPECT_LE(Elapsed, Allowed);
    EXPECT_LT(HorizontalDistance(Pawn->Location, Goal), 16.0f);
    EXPECT_GT(Pawn->MoveTimer, 0.0f) << "it arrived rather than gave up";
}

struct FArrivalCase
{
    const char* What;
    uint8_t Physics;
    bool bCanStrafe;
    FVector Offset; // of the goal from the pawn
    UBOOL Arrived;
};

// Walking ignores height; flying and swimming do not; a glider keeps accelerating on arrival.
PHYSICS_TEST(AiNativesMove, ArrivalBoxByMode)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT));
    const FArrivalCase Cases[] = {
        {"walking beside, far below", PHYS_Walking, true, FVector(10, 0, 500), 1},
        {"flying beside, far below", PHYS_Flying, true, FVector(10, 0, 500), 0},
        {"flying beside, within its height", PHYS_Flying, true, FVector(10, 0, 30), 1},
        {"walking 20 away", PHYS_Walking, true, FVector(20, 0, 0), 0},
    };
    for (const FArrivalCase& Case : Cases)
    {
        Pawn->Physics = Case.Physics;
        Pawn->bCanStrafe = Case.bCanStrafe;
        Pawn->MoveTimer = 5.0f;
        Pawn->Velocity = FVector();
        Pawn->Acceleration = FVector(1, 1, 1);
        EXPECT_EQ(Pawn->SteerToward(Pawn->Location + Case.Offset), Case.Arrived) << Case.What;
        if (Case.Arrived)
        {
            EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector())) << Case.What;
        }
    }
    Pawn->Physics = PHYS_Flying;
    Pawn->bCanStrafe = 0;
    Pawn->Acceleration = FVector(1, 1, 1);
    EXPECT_EQ(Pawn->SteerToward(Pawn->Location + FVector(10, 0, 0)), 1);
    EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector(1, 1, 1))) << "a glider keeps its acceleration";
    Pawn->Physics = PHYS_Walking;
    Pawn->MoveTimer = -0.1f;
    EXPECT_EQ(Pawn->SteerToward(Pawn->Location + FVector(500, 0, 0)), 1) << "the move timer ran out";
    EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector(Pawn->AccelRate, 0, 0)));
}

// MoveToward a pawn: 1.2 s whatever the distance, arrival at both radii and 0.8 of the melee
// range. MoveToward None starts nothing and traces nothing.
PHYSICS_TEST(AiNativesMove, MoveTowardAPawnAndNone)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT));
    APawn* Target = Script.Walker(Map, Start + FVector(600, 0, WALKER_HEIGHT));
    Pawn->MeleeRange = 50.0f;
    Target->MeleeRange = 500.0f; // the mover's own range counts
    Pawn->SetFlags(RF_TraceScript);
    const auto Lines = LogTextsOf([&] {
        Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_MoveToward).ObjectConst(Target).EndParms());
    });
    EXPECT_EQ(TracedNatives(Lines), std::vector<std::string>{"execMoveToward (0)"});
    EXPECT_EQ(Pawn->MoveTimer, 1.2f);
    EXPECT_EQ(Pawn->MoveTarget, Target);
    EXPECT_EQ(LatentActionOf(Pawn), ENGINE_NATIVE_APawn_PollMoveToward);

    const float Reach = 2.0f * WALKER_RADIUS + 0.8f * 50.0f;
    for (const auto& [Gap, Arrived] : {std::pair{Reach - 0.5f, 1}, std::pair{Reach + 0.5f, 0}})
    {
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Target->Location - FVector(Gap, 0, 0)));
        EXPECT_EQ(Pawn->SteerToward(Target->Location), Arrived) << Gap;
    }

    Pawn->GetStateFrame()->LatentAction = 0;
    Pawn->MoveTimer = 3.0f;
    const auto NoneLines = LogTextsOf([&] {
        Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_MoveToward).NoObject().EndParms());
    });
    EXPECT_TRUE(TracedNatives(NoneLines).empty());
    EXPECT_EQ(LatentActionOf(Pawn), 0);
    EXPECT_EQ(Pawn->MoveTimer, 3.0f);
}

// FaceToward decides by yaw alone, across the wrap; SetMoveTimer by the mode's speed.
PHYSICS_TEST(AiNativesMove, FacingAndMoveTimer)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT));
    // A focal point above, at a yaw of about 100 from the pawn.
    const float Angle = 100.0f * 2.0f * static_cast<float>(PI) / 65536.0f;
    const FVector Focus = Pawn->Location + FVector(1000.0f * std::cos(Angle), 1000.0f * std::sin(Angle), 300.0f);
    const int32_t Desired = (Focus - Pawn->Location).Rotation().Yaw & 65535;
    ASSERT_NEAR(Desired, 100, 1);
    // Desired 100 against 65000 differ by 64900: facing across the wrap.
    for (const auto& [Ahead, Faces] : {std::pair{64900, 1}, std::pair{1999, 1}, std::pair{2000, 0}, std::pair{63535, 0}})
    {
        Pawn->Rotation = FRotator(0, Desired + Ahead, 0);
        EXPECT_EQ(Pawn->FaceToward(Focus), Faces) << Ahead;
        EXPECT_EQ(Pawn->DesiredRotation.Yaw, Desired);
        EXPECT_EQ(Pawn->DesiredRotation.Pitch, 0) << "a walker looks level";
    }
    Pawn->GroundSpeed = 400.0f;
    Pawn->DesiredSpeed = 0.5f;
    Pawn->SetMoveTimer(1000.0f);
    EXPECT_EQ(Pawn->MoveTimer, 7.5f);
    Pawn->DesiredSpeed = 0.0f;
    Pawn->SetMoveTimer(1000.0f);
    EXPECT_EQ(Pawn->MoveTimer, 0.5f) << "no speed";
}

// WaitForLanding returns at once on the ground; a fall of more than 2.5 s hears LongFall every
// tick until it lands.
PHYSICS_TEST(AiNativesMove, WaitForLandingAndLongFalls)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    UState* Waiting = Script.State("Waiting", [](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_APawn_WaitForLanding).EndParms();
    });
    APawn* Walker = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT), Waiting);
    Walker->RunStateCode(Tick);
    EXPECT_EQ(Script.StepsOf(Walker), 2);
    EXPECT_EQ(Walker->LatentFloat, 2.5f);

    APawn* Faller = Script.Walker(Map, Start + FVector(200, 0, WALKER_HEIGHT), Waiting);
    Faller->Physics = PHYS_Falling;
    GTestEvents.Reset();
    std::vector<size_t> LongFalls;
    for (int32_t Second = 0; Second < 4; Second++)
    {
        Faller->RunStateCode(1.0f);
        LongFalls.push_back(GTestEvents.Of(ENGINE_LongFall, Faller).size());
    }
    EXPECT_EQ(LongFalls, (std::vector<size_t>{0, 0, 0, 1})) << "the wait began in the first tick";
    Faller->RunStateCode(1.0f);
    EXPECT_EQ(GTestEvents.Of(ENGINE_LongFall, Faller).size(), 2u);
    EXPECT_EQ(Script.StepsOf(Faller), 1);
    Faller->Physics = PHYS_Walking;
    Faller->RunStateCode(1.0f);
    EXPECT_EQ(Script.StepsOf(Faller), 2);
    EXPECT_EQ(GTestEvents.Of(ENGINE_LongFall, Faller).size(), 2u);
}

struct FClearCase
{
    int32_t Action;
    bool bCleared;
};

// ClearLatentMovement ends the moves, logging which, and leaves turns and waits running;
// StopWaiting cuts only a sleep short.
PHYSICS_TEST(AiNativesMove, ClearLatentMovementAndStopWaiting)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT));
    const FClearCase Cases[] = {{ENGINE_NATIVE_APawn_PollMoveTo, true},         {ENGINE_NATIVE_APawn_PollMoveToward, true},
                                {ENGINE_NATIVE_APawn_PollStrafeTo, true},       {ENGINE_NATIVE_APawn_PollStrafeFacing, true},
                                {ENGINE_NATIVE_AZETH_Pawn_PollMoveTo2, true},   {ENGINE_NATIVE_APawn_PollTurnTo, false},
                                {ENGINE_NATIVE_APawn_PollWaitForLanding, false}, {ENGINE_NATIVE_AActor_PollSleep, false}};
    for (const FClearCase& Case : Cases)
    {
        Pawn->GetStateFrame()->LatentAction = Case.Action;
        Pawn->Acceleration = FVector(5, 0, 0);
        const auto Lines = LogTextsOf(
            [&] { Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_ClearLatentMovement).EndParms()); });
        if (Case.bCleared)
        {
            EXPECT_EQ(Lines, std::vector<std::string>{"Clearing State Frame: " + std::to_string(Case.Action)});
            EXPECT_EQ(LatentActionOf(Pawn), 0);
            EXPECT_EQ(Pawn->Acceleration.X, 0.0f);
        }
        else
        {
            EXPECT_TRUE(Lines.empty()) << Case.Action;
            EXPECT_EQ(LatentActionOf(Pawn), Case.Action);
            EXPECT_EQ(Pawn->Acceleration.X, 5.0f);
        }
    }
    for (const auto& [Action, LatentFloat] :
         {std::pair<int32_t, float>{ENGINE_NATIVE_AActor_PollSleep, -1.0f},
          std::pair<int32_t, float>{ENGINE_NATIVE_APawn_PollWaitForLanding, 7.0f}, std::pair<int32_t, float>{0, 7.0f}})
    {
        Pawn->GetStateFrame()->LatentAction = Action;
        Pawn->LatentFloat = 7.0f;
        Script.CallByName(Pawn, "StopWaiting");
        EXPECT_EQ(Pawn->LatentFloat, LatentFloat) << Action;
        EXPECT_EQ(LatentActionOf(Pawn), Action);
    }
}

// A turn ends once the yaw is near the focus; a turn toward an actor that is gone ends at once.
PHYSICS_TEST(AiNativesMove, TurnsEndWhenFacing)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    auto* Target = SpawnWalker<ARecordingPawn>(Map, Start + FVector(0, 300, WALKER_HEIGHT));
    UState* Turning = Script.State("Turning", [&](FScriptAssembler& Code) {
        Code.Native(ENGINE_NATIVE_APawn_TurnToward).ObjectConst(Target).EndParms();
    });
    APawn* Pawn = Script.Walker(Map, Start + FVector(0, 0, WALKER_HEIGHT), Turning);
    Pawn->SetFlags(RF_TraceScript);
    const auto Lines = LogTextsOf([&] { Pawn->RunStateCode(Tick); });
    EXPECT_EQ(TracedNatives(Lines), std::vector<std::string>{"execTurnToward (0)"});
    EXPECT_EQ(LatentActionOf(Pawn), ENGINE_NATIVE_APawn_PollTurnToward);
    EXPECT_NEAR(Pawn->DesiredRotation.Yaw, 16384, 1);
    Pawn->RunStateCode(Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 1) << "still facing along X";
    Pawn->Rotation = FRotator(0, 16000, 0);
    Pawn->RunStateCode(Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 2);

    Pawn->GetStateFrame()->Code = Turning->Script.GetData();
    Pawn->Rotation = FRotator();
    Pawn->RunStateCode(Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 1);
    Pawn->FaceTarget = nullptr;
    Pawn->RunStateCode(Tick);
    EXPECT_EQ(Script.StepsOf(Pawn), 2);
}

// Each step of MoveToward follows the target and lets script alter the goal for that step; a
// pawn that cannot swim gives up on a target in water. StrafeFacing's altered goal lasts one
// step too.
PHYSICS_TEST(AiNativesMove, FollowingStepsAndAlteredGoals)
{
    FPhysicsLevel Map(Game, ZoneMap());
    FAiScript Script;
    // On the hall's floor beyond the pools (X -768 to 768).
    APawn* Pawn = Script.Walker(Map, FVector(900, 300, WALKER_HEIGHT));
    APawn* Target = Script.Walker(Map, FVector(900, -300, WALKER_HEIGHT));
    Pawn->bUseAlterDestination = 1;
    GTestEvents.Reset();
    Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_MoveToward).ObjectConst(Target).EndParms());
    ASSERT_TRUE(Map.Level->FarMoveActor(Target, FVector(850, -350, Target->Location.Z)));
    Pawn->MoveTimer = 5.0f;
    Pawn->DesiredSpeed = 0.7f;
    CallAs(Script.Builder, Script.Class, Pawn,
           FScriptAssembler().Native(ENGINE_NATIVE_APawn_PollMoveToward).EndParms());
    EXPECT_EQ(GTestEvents.Of(ENGINE_AlterDestination, Pawn).size(), 1u);
    EXPECT_EQ(Components(Pawn->Destination), Components(Target->Location));
    EXPECT_EQ(Components(Pawn->Focus), Components(Target->Location));
    EXPECT_EQ(Pawn->DesiredSpeed, 0.7f) << "a pawn target is chased at the speed wished";
    EXPECT_EQ(Pawn->MoveTimer, 5.0f);

    Pawn->bCanSwim = 0;
    ASSERT_TRUE(Map.Level->FarMoveActor(Target, FVector(-512, 0, -100)));
    ASSERT_TRUE(Target->Region.Zone && Target->Region.Zone->bZoneIsWater);
    CallAs(Script.Builder, Script.Class, Pawn,
           FScriptAssembler().Native(ENGINE_NATIVE_APawn_PollMoveToward).EndParms());
    EXPECT_EQ(Pawn->MoveTimer, -1.0f) << "the target swims where the pawn cannot follow";

    const FVector Goal(300, 0, WALKER_HEIGHT);
    Script.Call(Pawn, FScriptAssembler()
                          .Native(ENGINE_NATIVE_APawn_StrafeFacing)
                          .VectorConst(Goal.X, Goal.Y, Goal.Z)
                          .ObjectConst(Target)
                          .EndParms());
    EXPECT_EQ(Pawn->DesiredSpeed, 0.8f);
    EXPECT_EQ(LatentActionOf(Pawn), ENGINE_NATIVE_APawn_PollStrafeFacing);
    Pawn->Destination = FVector(1, 2, 3); // as AlterDestination might set it
    CallAs(Script.Builder, Script.Class, Pawn,
           FScriptAssembler().Native(ENGINE_NATIVE_APawn_PollStrafeFacing).EndParms());
    EXPECT_EQ(Components(Pawn->Destination), Components(FVector(1, 2, 3))) << "the step's goal is put back";
    EXPECT_EQ(Components(Pawn->Focus), Components(Target->Location));
}
