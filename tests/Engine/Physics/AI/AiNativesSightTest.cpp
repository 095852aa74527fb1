// Sight and target selection on the pillar map (a floor-to-ceiling pillar at X and Y within
// ±64): CanSee and LineOfSightTo with their limits, field of view and corners, a player's view
// of an actor (PlayerCanSeeMe), and the aim pickers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "../PawnNativeCall.h"
#include "../PhysicsMapSupport.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoInfoClasses.h"
#include "VoTestHostClasses.h"
#include "VoTestRecorderClasses.h"

namespace
{
constexpr float EYE_HEIGHT = 30.0f;
constexpr float ROW_Z = 100.0f;

// A pawn of T looking along Yaw with the common senses: eyes 30 up, a sight radius of 3000, a
// field of view of 180 degrees, fully visible and alive.
template<class T = ARecordingPawn> T* SpawnLooker(FPhysicsLevel& Map, float X, float Y, int32_t Yaw = 0)
{
    T* Pawn = Map.Spawn<T>(FVector(X, Y, ROW_Z));
    EXPECT_NE(Pawn, nullptr);
    Pawn->bMovable = 1;
    EXPECT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(X, Y, ROW_Z), 0, 1));
    Pawn->Rotation = FRotator(0, Yaw, 0);
    Pawn->ViewRotation = FRotator(0, Yaw, 0);
    Pawn->BaseEyeHeight = EYE_HEIGHT;
    Pawn->SightRadius = 3000.0f;
    Pawn->PeripheralVision = 0.0f;
    Pawn->Visibility = 128;
    Pawn->Health = 100;
    Pawn->Skill = 1.0f;
    Pawn->bSightAlternate = 0;
    return Pawn;
}

struct FSightNatives
{
    FPawnNativeCall Call;

    UBOOL CanSee(APawn* Viewer, AActor* Other)
    {
        return Call.Call(Viewer, FPawnNativeCall::Numbered(ENGINE_NATIVE_APawn_CanSee),
                         FScriptAssembler().ObjectConst(Other));
    }
    UBOOL LineOfSightTo(APawn* Viewer, AActor* Other)
    {
        return Call.Call(Viewer, FPawnNativeCall::Numbered(ENGINE_NATIVE_APawn_LineOfSightTo),
                         FScriptAssembler().ObjectConst(Other));
    }
    UBOOL PlayerCanSeeMe(AActor* Actor)
    {
        return Call.Call(Actor, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_PlayerCanSeeMe), FScriptAssembler());
    }
    // A picker with the aim and distance locals as they stand.
    AActor* Pick(int32_t Native, APawn* Shooter, const FVector& Dir, const FVector& Origin)
    {
        FScriptAssembler Code;
        Code.Local(Call.Aim).Local(Call.Distance).VectorConst(Dir.X, Dir.Y, Dir.Z);
        Code.VectorConst(Origin.X, Origin.Y, Origin.Z);
        return Call.Call<AActor*>(Shooter, FPawnNativeCall::Numbered(Native), Code);
    }
};

std::vector<float> Components(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

// The native's name and result of every trace line logged while Run ran.
template<class FRun> std::vector<std::string> TracesOf(FRun Run)
{
    std::vector<std::string> Traces;
    for (const std::string& Text : LogTextsOf(Run))
    {
        if (Text.find("EXEC : ") != std::string::npos)
            Traces.push_back(Text.substr(Text.find("exec")));
    }
    return Traces;
}

// The Enemy is looked at without the sight rules: SightRadius and the field of view do not
// count, and where it was seen is noted only when a trace reached it.
PHYSICS_TEST(AiNativesSight, TheEnemyGetsThePlainLimitAndLastSeenPosMovesOnlyWhenSeen)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Viewer = SpawnLooker(Map, -600, 0, 32768);
    Viewer->SightRadius = 100.0f;
    Viewer->PeripheralVision = 0.9f;
    Viewer->bIsPlayer = 1; // an AI viewer gives up half of its far looks at random
    auto* Enemy = SpawnLooker(Map, 600, 300);
    auto* Stranger = SpawnLooker(Map, 600, 310);
    Viewer->Enemy = Enemy;
    EXPECT_EQ(Natives.CanSee(Viewer, Enemy), 1u);
    EXPECT_EQ(Viewer->bSightAlternate, 0u) << "no sight rules for the Enemy";
    EXPECT_EQ(Components(Viewer->LastSeenPos), Components(Enemy->Location));
    EXPECT_EQ(Components(Viewer->LastSeeingPos), Components(Viewer->Location));
    EXPECT_EQ(Natives.CanSee(Viewer, Stranger), 0u) << "anyone else: beyond the sight radius";
    EXPECT_EQ(Natives.LineOfSightTo(Viewer, Stranger), 1u);

    const FVector SeenAt = Enemy->Location;
    ASSERT_TRUE(Map.Level->FarMoveActor(Enemy, FVector(600, 0, ROW_Z), 0, 1));
    Viewer->LastSeeingPos = FVector();
    EXPECT_EQ(Natives.CanSee(Viewer, Enemy), 0u) << "behind the pillar";
    EXPECT_EQ(Components(Viewer->LastSeenPos), Components(SeenAt));
    EXPECT_EQ(Components(Viewer->LastSeeingPos), Components(FVector()));
}

struct FStimulusCase
{
    float PeripheralVision;
    float Behind;
    UBOOL Seen;
    float Stimulus;
};

// A pawn straight behind lies at x = -1 - PeripheralVision off the field of view: its stimulus
// stretches the distance by 1 / Stimulus (within 0.03 x 3000 units at PeripheralVision 0), or
// hides it when it is not above 0.
PHYSICS_TEST(AiNativesSight, TheFieldOfViewSetsStimulusAndTheLookToggles)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    const FStimulusCase Cases[] = {
        {0.0f, 200.0f, 0, static_cast<float>(0.17 * -1.0 + 0.2)},
        {0.0f, 80.0f, 1, 1.0f},
        {0.5f, 80.0f, 0, static_cast<float>(0.17 * -1.5f + 0.2)},
        {-1.0f, 90.0f, 1, 1.0f},
    };
    int32_t Made = 0;
    for (const FStimulusCase& Case : Cases)
    {
        const float Y = -400.0f + 150.0f * Made++;
        auto* Viewer = SpawnLooker(Map, -600, Y);
        auto* Other = SpawnLooker(Map, -600 - Case.Behind, Y);
        Viewer->PeripheralVision = Case.PeripheralVision;
        Viewer->bIsPlayer = 1;
        Viewer->Stimulus = 7.0f;
        EXPECT_EQ(Natives.CanSee(Viewer, Other), Case.Seen) << Case.PeripheralVision << " " << Case.Behind;
        EXPECT_EQ(Viewer->Stimulus, Case.Stimulus) << Case.PeripheralVision << " " << Case.Behind;
        EXPECT_EQ(Viewer->bSightAlternate, 1u);
        Natives.CanSee(Viewer, Other);
        EXPECT_EQ(Viewer->bSightAlternate, 0u) << "each look under the rules toggles";
    }
}

struct FVisibilityCase
{
    bool bPlayer;
    float Distance;
    UBOOL CanSee;
    UBOOL LineOfSight;
};

// Visibility 0 leaves the sight rules a limit of 0; a plain look still reaches 16 x 0.015 x
// 4000 (5000 for a player) units.
PHYSICS_TEST(AiNativesSight, APawnOfVisibilityZeroIsSeenOnlyByAPlainLookNearby)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    const FVisibilityCase Cases[] = {
        {false, 900.0f, 0, 1}, {false, 1000.0f, 0, 0}, {true, 1000.0f, 0, 1}, {true, 1250.0f, 0, 0}};
    for (const FVisibilityCase& Case : Cases)
    {
        auto* Viewer = SpawnLooker(Map, -900, 300);
        auto* Other = SpawnLooker(Map, -900 + Case.Distance, 300);
        Other->Visibility = 0;
        Viewer->bIsPlayer = Case.bPlayer;
        EXPECT_EQ(Natives.CanSee(Viewer, Other), Case.CanSee) << Case.Distance;
        EXPECT_EQ(Natives.LineOfSightTo(Viewer, Other), Case.LineOfSight) << Case.Distance;
        Map.Level->DestroyActor(Viewer);
        Map.Level->DestroyActor(Other);
    }
}

// The viewer at (-200, 100) sees past the pillar only the corner of a wide pawn at (200, Y)
// that lies toward +Y, the nearest of its four corners to the world's origin. At Y 0 it weighs
// as much as its mirror toward -Y and is dropped as the first of the nearest; at Y 1 the mirror
// is nearer and goes instead. Under the sight rules the look alternates between the head with
// the first remaining corner and the second one.
PHYSICS_TEST(AiNativesSight, NearLooksTryTheSideCornersLeftWhenTheNearestAndFarthestAreDropped)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Viewer = SpawnLooker(Map, -200, 100);
    auto* Other = SpawnLooker(Map, 200, 0);
    Other->CollisionRadius = 150.0f;
    EXPECT_EQ(Natives.LineOfSightTo(Viewer, Other), 0u) << "the corner it sees is dropped on the tie";

    Other->Location.Y = 1.0f;
    EXPECT_EQ(Natives.LineOfSightTo(Viewer, Other), 1u);
    std::vector<UBOOL> Looks;
    for (int32_t i = 0; i < 4; i++)
        Looks.push_back(Natives.CanSee(Viewer, Other));
    EXPECT_EQ(Looks, (std::vector<UBOOL>{0, 1, 0, 1}));
    EXPECT_EQ(Viewer->Stimulus, 1.0f) << "a look that passed the rules";
}

// The player's view: its view target at once, else ahead or behind within 60 degrees of the
// view axis (the dot product is squared) and near enough; a game player looks from its camera.
PHYSICS_TEST(AiNativesSight, PlayerCanSeeMeStandaloneLooksThroughTheViewports)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    Map.Level->Engine->Client = Client;
    Client->Init(Map.Level->Engine);
    UViewport* Viewport = Client->NewViewport(NAME_None);
    auto* Player = SpawnLooker<ARecordingPlayerPawn>(Map, -600, 300);
    auto* Seen = SpawnLooker(Map, -300, 300);
    Seen->CollisionRadius = 20.0f; // seen within (20 + 3.6) x 100000 squared units
    Map.Info->NetMode = 0;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 0u) << "a viewport without a player sees nothing";
    Viewport->Actor = Player;
    struct FViewCase
    {
        const char* What;
        FVector At;
        bool bBehindView;
        UBOOL Expected;
    };
    const FViewCase Cases[] = {
        {"ahead", FVector(-300, 300, ROW_Z), false, 1},
        {"behind, squared", FVector(-900, 300, ROW_Z), false, 1},
        {"beside", FVector(-600, 0, ROW_Z), false, 0},
        {"beside, behind view", FVector(-600, 0, ROW_Z), true, 1},
        {"too far", FVector(1000, 300, ROW_Z), false, 0},
        {"behind the pillar", FVector(200, -20, ROW_Z), true, 0},
    };
    for (const FViewCase& Case : Cases)
    {
        ASSERT_TRUE(Map.Level->FarMoveActor(Seen, Case.At, 0, 1)) << Case.What;
        Player->bBehindView = Case.bBehindView;
        EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), Case.Expected) << Case.What;
    }
    Player->ViewTarget = Seen;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 1u) << "the view target, even behind the pillar";

    auto* GamePlayer = SpawnLooker<ARecordingZethPlayer>(Map, -600, -300);
    auto* Camera = Map.Spawn<ARecordingActor>(FVector(-500, -300, ROW_Z));
    Viewport->Actor = GamePlayer;
    GamePlayer->Camera = Camera;
    GamePlayer->OldCameraLocation = FVector(600, 0, ROW_Z);
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 1u) << "the camera's old place sees it";
    GamePlayer->OldCameraLocation = FVector(-400, 0, ROW_Z);
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 0u) << "the pillar hides it from there, whatever the player sees";
}

// On a server every pawn of the pawn list looks; one that is no player has no view target but
// looks all the same.
PHYSICS_TEST(AiNativesSight, PlayerCanSeeMeOnAServerAsksThePawnList)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Seen = SpawnLooker(Map, -300, 300);
    auto* Watcher = SpawnLooker(Map, -600, 300);
    auto* Hidden = SpawnLooker(Map, 300, -300);
    Seen->CollisionRadius = 20.0f;
    Seen->bReplicateOnce = 0;
    Map.Info->NetMode = 1;
    Map.Info->PawnList = Hidden;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 0u);
    Hidden->nextPawn = Watcher;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 1u);
    Map.Info->NetMode = 3;
    Seen->Role = ROLE_SimulatedProxy;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 1u) << "a client's replicated actor: the pawn list too";
    Seen->Role = ROLE_Authority;
    EXPECT_EQ(Natives.PlayerCanSeeMe(Seen), 0u) << "a client's own actor: its viewports, and it has none";
}

PHYSICS_TEST(AiNativesSight, PickTargetTakesTheVisiblePawnNearestTheAim)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Shooter = SpawnLooker(Map, -600, 0);
    auto* Wide = SpawnLooker(Map, -200, 300);
    auto* Narrow = SpawnLooker(Map, 0, 200);
    auto* Hidden = SpawnLooker(Map, 300, 0);
    auto* Dead = SpawnLooker(Map, -300, 20);
    auto* Behind = SpawnLooker(Map, -800, 0);
    Dead->Health = 0;
    for (APawn* Pawn : {Shooter, Wide, Narrow, Hidden, Dead, Behind})
        Pawn->bPickableTarget = 1;
    Map.Info->PawnList = Behind;
    Behind->nextPawn = Dead;
    Dead->nextPawn = Hidden;
    Hidden->nextPawn = Narrow;
    Narrow->nextPawn = Wide;
    Wide->nextPawn = Shooter;
    const FVector Dir(1, 0, 0);
    const FVector Origin = Shooter->Location;
    Shooter->SetFlags(RF_TraceScript);

    Natives.Call.Float(Natives.Call.Aim) = 1.0f;
    Natives.Call.Float(Natives.Call.Distance) = 55.0f;
    std::vector<std::string> Traces =
        TracesOf([&] { EXPECT_EQ(Natives.Pick(ENGINE_NATIVE_APawn_PickTarget, Shooter, Dir, Origin), nullptr); });
    EXPECT_EQ(Traces, std::vector<std::string>{"execPickTarget (NONE)"}) << "a cosine never exceeds 1";
    EXPECT_EQ(Natives.Call.Float(Natives.Call.Aim), 1.0f);
    EXPECT_EQ(Natives.Call.Float(Natives.Call.Distance), 55.0f);

    Natives.Call.Float(Natives.Call.Aim) = 0.5f;
    Traces = TracesOf([&] { EXPECT_EQ(Natives.Pick(ENGINE_NATIVE_APawn_PickTarget, Shooter, Dir, Origin), Narrow); });
    EXPECT_EQ(Traces, std::vector<std::string>{std::string("execPickTarget (") + Narrow->GetName() + ")"});
    const FVector Offset = Narrow->Location - Origin;
    EXPECT_EQ(Natives.Call.Float(Natives.Call.Distance), Offset.Size());
    EXPECT_EQ(Natives.Call.Float(Natives.Call.Aim), Offset.X / Offset.Size());

    // Team mates in a team game are passed over.
    Map.Info->Game = MakeFixtureObject<AGameInfo>("TeamGame");
    Map.Info->Game->bTeamGame = 1;
    Shooter->PlayerReplicationInfo = MakeFixtureObject<APlayerReplicationInfo>("ShooterInfo");
    Narrow->PlayerReplicationInfo = MakeFixtureObject<APlayerReplicationInfo>("NarrowInfo");
    Natives.Call.Float(Natives.Call.Aim) = 0.5f;
    EXPECT_EQ(Natives.Pick(ENGINE_NATIVE_APawn_PickTarget, Shooter, Dir, Origin), Wide);
    Narrow->PlayerReplicationInfo->Team = 1;
    Natives.Call.Float(Natives.Call.Aim) = 0.5f;
    EXPECT_EQ(Natives.Pick(ENGINE_NATIVE_APawn_PickTarget, Shooter, Dir, Origin), Narrow) << "another team";
}

PHYSICS_TEST(AiNativesSight, PickAnyTargetTakesPickableActorsButNoPawns)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Shooter = SpawnLooker(Map, -600, 0);
    auto* Pawn = SpawnLooker(Map, -300, 0);
    auto* Box = Map.Spawn<ARecordingActor>(FVector(-200, 100, ROW_Z));
    auto* Crate = Map.Spawn<ARecordingActor>(FVector(-200, -150, ROW_Z));
    auto* Plain = Map.Spawn<ARecordingActor>(FVector(-200, 0, ROW_Z));
    Pawn->bPickableTarget = Box->bPickableTarget = Crate->bPickableTarget = 1;
    Plain->bPickableTarget = 0;
    Shooter->SetFlags(RF_TraceScript);
    Natives.Call.Float(Natives.Call.Aim) = 0.0f;
    const std::vector<std::string> Traces = TracesOf([&] {
        EXPECT_EQ(Natives.Pick(ENGINE_NATIVE_APawn_PickAnyTarget, Shooter, FVector(1, 0, 0), Shooter->Location), Box);
    });
    EXPECT_EQ(Traces, std::vector<std::string>{std::string("execPickAnyTarget (") + Box->GetName() + ")"});
}

// The sight natives trace their answers; MakeNoise reads its loudness and traces nothing.
PHYSICS_TEST(AiNativesSight, TheSightNativesTraceTheirAnswers)
{
    FPhysicsLevel Map(Game, PillarMap());
    FSightNatives Natives;
    auto* Viewer = SpawnLooker(Map, -600, 300);
    auto* Other = SpawnLooker(Map, -400, 300);
    auto* Hidden = SpawnLooker(Map, 300, -300);
    Viewer->bIsPlayer = 1;
    Viewer->SetFlags(RF_TraceScript);
    Other->SetFlags(RF_TraceScript);
    const std::vector<std::string> Traces = TracesOf([&] {
        Natives.CanSee(Viewer, Other);
        Natives.LineOfSightTo(Viewer, Hidden);
        Natives.PlayerCanSeeMe(Other);
        Natives.Call.Call(Viewer, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_MakeNoise),
                          FScriptAssembler().FloatConst(1.0f));
        Natives.CanSee(Viewer, nullptr);
    });
    EXPECT_EQ(Traces, (std::vector<std::string>{"execCanSee (1)", "execLineOfSightTo (0)", "execPlayerCanSeeMe (0)",
                                                 "execCanSee (0)"}));
}
}
