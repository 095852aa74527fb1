// The game's player pawn in three of its moves, one tick after another: walking across open
// floor, walking along a wall that it presses into at an angle (every move hits the wall and
// the wall handling runs), and climbing a ladder up and down.
//
// The peer, in turn with ours on one processor by CPU time (BenchSupport.h): Bullet's
// collision world of the same hall with a capsule for the player, walking as a kinematic
// character walks (up by the step height, forward with a slide along the wall, down onto the
// floor: three or four convex sweeps a tick) at the ground speed, by the same steering, and on
// the ladder one sweep up or down a tick (BulletSweepPeer.h).
// The yardstick, timed alike in the same run: one MoveActor of the same pawn by the delta its
// tick asks for (there and back on alternate ticks, so that the pawn stays where it was). Besides
// the time per tick it counts the level queries a tick makes (moves and line checks).
// The ladder's tick is also printed beside its floor, the work that climbing is made of: the
// probe toward the ladder (a line check of the level's geometry) and that move, each tick.
#include <cmath>
#include <cstdio>

#include "BenchHallSupport.h"
#include "BenchSupport.h"
#include "BulletSweepPeer.h"
#include "PlacedActorSupport.h"
#include "VoPawnClasses.h"
#include "VoTexture.h"

namespace
{
constexpr float HALF_HALL = 1024.0f;
constexpr float FLOOR = 0.0f;
constexpr float LADDER_TOP = 384.0f;
constexpr float TICK = 1.0f / 30.0f;
constexpr int32_t TICKS = 3000;     // each round ticks the player this many times
constexpr int32_t TURN_EVERY = 45;  // ticks before the walker turns round
constexpr float RADIUS = 17.0f;
constexpr float STAND = 39.0f;
constexpr float GROUND_SPEED = 400.0f;
constexpr float STEP_HEIGHT = 25.0f;
constexpr float LADDER_REACH = 1.6f; // the ladder probe's length, in collision radii

// Every event that the player's moves can send.
const std::initializer_list<const char*> PLAYER_EVENTS = {
    "Touch", "UnTouch", "Bump", "Bump2", "ZoneChange", "ActorEntered", "ActorLeaving", "EncroachedBy",
    "EncroachingOn", "BaseChange", "Attach", "Detach", "HitWall", "Falling", "MayFall", "Landed", "FellOutOfWorld",
    "HeadZoneChange", "FootZoneChange", "ChestZoneChange", "ChangePhysics"};

// The hall, with a ladder patch on its +X wall (Y within 64, up to LADDER_TOP).
FBspRoom PlayerHall(UTexture* Ladder)
{
    FBox World;
    World.Min = FVector(-4 * HALF_HALL, -4 * HALF_HALL, -4 * HALF_HALL);
    World.Max = FVector(4 * HALF_HALL, 4 * HALF_HALL, 4 * HALF_HALL);
    FBspRoom Room{World, {{{-HALF_HALL, -HALF_HALL, FLOOR}, {HALF_HALL, HALF_HALL, FLOOR + 512.0f}, 1}}};
    Room.Patches.push_back({{HALF_HALL, -64.0f, FLOOR}, {HALF_HALL, 64.0f, FLOOR + LADDER_TOP}, Ladder});
    return Room;
}

UTexture* LadderTexture()
{
    auto* Ladder = static_cast<UTexture*>(UObject::ConstructObject(
        UTexture::StaticClass(), UObject::GetTransientPackage(), FName("BenchLadder"), 0, nullptr, GError));
    Ladder->ClimbType = 1;
    return Ladder;
}

enum class EScene
{
    OpenFloor,
    AlongWall,
    Ladder,
};

// Where each scene starts the player.
FVector Start(EScene Scene)
{
    static const FVector Starts[] = {FVector(0.0f, 0.0f, FLOOR + STAND + 2.0f),
                                     FVector(0.0f, HALF_HALL - RADIUS - 1.0f, FLOOR + STAND + 2.0f),
                                     FVector(HALF_HALL - RADIUS - 2.0f, 0.0f, 200.0f)};
    return Starts[static_cast<int32_t>(Scene)];
}

// The sign of the walk's heading along X in the given tick: it turns every TURN_EVERY ticks.
float Heading(int32_t Ticks)
{
    return (Ticks / TURN_EVERY) % 2 ? -1.0f : 1.0f;
}

struct FPlayerHall
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall;
    ULevel* Level = Hall.Level;
    AZETH_PlayerPawn* Player = nullptr;
    int32_t Ticks = 0;

    FPlayerHall() : Hall(Builder, "PlayerHall", PlayerHall(LadderTexture()), PLAYER_EVENTS)
    {
        ALevelInfo* Info = Hall.Info;
        Info->ZoneGravity = FVector(0.0f, 0.0f, -950.0f);
        Info->ZoneGroundFriction = 8.0f;
        Info->ZoneTerminalVelocity = 2500.0f;
        UClass* PlayerClass = ClassWithEvents(Builder, AZETH_PlayerPawn::StaticClass(), "Player", PLAYER_EVENTS);
        Player = static_cast<AZETH_PlayerPawn*>(Builder.Object(PlayerClass, nullptr, false));
        PlaceBlockingActor(Level, Player, Hall.Shape, FVector(0.0f, 0.0f, FLOOR + STAND + 2.0f), RADIUS, STAND);
        Player->GroundSpeed = GROUND_SPEED;
        Player->AccelRate = 2048.0f;
        Player->AirControl = 0.05f;
        Player->MaxStepHeight = STEP_HEIGHT;
        Player->Mass = 100.0f;
        Player->Role = ROLE_Authority;
        Player->StandCollisionHeight = STAND;
        Player->ArmCollisionHeight = 20.0f;
        Player->HandCollisionHeight = 6.0f;
        Player->DuckCollisionHeight = 24.0f;
        Player->ChestHeight = 0.5f;
        Player->LedgeItem = -1;
    }

    // The player where the scene starts, at rest.
    void Begin(EScene Scene)
    {
        Level->FarMoveActor(Player, Start(Scene), 0, 1);
        Player->Physics = Scene == EScene::Ladder ? PHYS_Ladder : PHYS_Walking;
        Player->Velocity = FVector();
        Player->Rotation = FRotator();
        Player->bJustFarMoved = 0;
        Ticks = 0;
        if (Scene != EScene::Ladder)
            Level->DropToFloor(Player);
    }

    // Where the player heads this tick: back and forth along X on the floor, into the +Y wall
    // at 30 degrees along it, up and down the ladder.
    void Steer(EScene Scene)
    {
        const float Sign = Heading(Ticks);
        if (Scene == EScene::OpenFloor)
            Player->Acceleration = FVector(Sign * 2048.0f, 0.0f, 0.0f);
        else if (Scene == EScene::AlongWall)
            Player->Acceleration = FVector(Sign * 1774.0f, 1024.0f, 0.0f);
        else
        {
            const bool bUp = Player->Location.Z < 100.0f || (Player->Location.Z < 300.0f && Sign > 0.0f);
            Player->Acceleration = FVector(0.0f, 0.0f, bUp ? 150.0f : -150.0f);
            Player->Physics = PHYS_Ladder;
        }
    }

    void Tick(EScene Scene)
    {
        Steer(Scene);
        Player->OldLocation = Player->Location;
        Player->PerformPhysics(TICK);
        Ticks++;
    }

    // The yardstick: one move by the delta of the tick's velocity, back again on odd ticks.
    void Move(int32_t i)
    {
        FCollisionHit Hit;
        const float Sign = i % 2 ? -1.0f : 1.0f;
        Level->MoveActor(Player, Player->Velocity * (TICK * Sign), Player->Rotation, Hit);
    }

    // The ladder tick's floor: the probe toward the ladder ahead, then the yardstick's move.
    void ProbeAndMove(int32_t i)
    {
        FCollisionHit Probe;
        const FVector Start = Player->Location;
        Level->SingleLineCheck(Probe, Player, Start + FVector(RADIUS * LADDER_REACH, 0.0f, 0.0f), Start,
                               TRACE_HitMovers | TRACE_HitLevel, FVector());
        Move(i);
    }

    // The moves and line checks of a tick (an untimed pass).
    void CountQueries(EScene Scene, double& Moves, double& Checks)
    {
        const int32_t MovesBefore = Level->Stats.NumMoves;
        int64_t Traced = 0;
        Level->bTraceLog = 1;
        for (int32_t i = 0; i < TICKS; i++)
        {
            Level->TraceLog.Empty();
            Tick(Scene);
            Traced += Level->TraceLog.Num();
        }
        Level->bTraceLog = 0;
        Moves = double(Level->Stats.NumMoves - MovesBefore) / TICKS;
        Checks = double(Traced) / TICKS;
    }
};

// The peer's hall: the same room (the ladder is a part of its wall) and a capsule of the player's.
struct FBulletPlayerHall
{
    FBulletSweepPeer Peer;
    int32_t Player = 0;
    int32_t Ticks = 0;

    FBulletPlayerHall()
    {
        Peer.AddRoomShell(FVector(-HALF_HALL, -HALF_HALL, FLOOR), FVector(HALF_HALL, HALF_HALL, FLOOR + 512.0f), 64.0f);
        Player = Peer.AddCapsule(Start(EScene::OpenFloor), RADIUS, STAND);
    }

    void Begin(EScene Scene)
    {
        Peer.SetLocation(Player, Start(Scene));
        Ticks = 0;
    }

    // The player's steering of the tick at the ground speed: along X, into the wall at 30
    // degrees, up or down the ladder.
    void Tick(EScene Scene)
    {
        const float Sign = Heading(Ticks);
        const float Step = GROUND_SPEED * TICK;
        if (Scene == EScene::OpenFloor)
            Peer.Walk(Player, FVector(Sign * Step, 0.0f, 0.0f), STEP_HEIGHT);
        else if (Scene == EScene::AlongWall)
            Peer.Walk(Player, FVector(Sign * Step * 0.866f, Step * 0.5f, 0.0f), STEP_HEIGHT);
        else
        {
            const float Z = Peer.Location(Player).Z;
            const bool bUp = Z < 100.0f || (Z < 300.0f && Sign > 0.0f);
            Peer.Move(Player, FVector(0.0f, 0.0f, bUp ? Step : -Step));
        }
        Ticks++;
    }
};

void Measure(FPlayerHall& Hall, FBulletPlayerHall& Peer, EScene Scene, const char* What)
{
    Hall.Begin(Scene);
    Peer.Begin(Scene);
    for (int32_t i = 0; i < TICKS; i++)
    {
        Hall.Tick(Scene); // under way before the rounds
        Peer.Tick(Scene);
    }
    const auto Rounds = [&](auto& Side) {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < TICKS; i++)
                Side.Tick(Scene);
        });
    };
    CompareInTurn(What, [&] { return Rounds(Hall); }, "Bullet's capsule", [&] { return Rounds(Peer); }, 1e9 / TICKS,
                  "ns");
    const FSpread Ticks = CpuSpread([&] {
        for (int32_t i = 0; i < TICKS; i++)
            Hall.Tick(Scene);
    });
    const FSpread Moves = CpuSpread([&] {
        for (int32_t i = 0; i < TICKS; i++)
            Hall.Move(i);
    });
    double MovesPerTick = 0.0, ChecksPerTick = 0.0;
    Hall.CountQueries(Scene, MovesPerTick, ChecksPerTick);
    PrintComparison(What, Ticks, "one MoveActor by its delta", Moves, 1e9 / TICKS, "ns");
    if (Scene == EScene::Ladder)
        CompareInTurn(What, [&] { return Rounds(Hall); }, "its floor, a probe and a MoveActor",
                      [&] {
                          return CpuSecondsOf([&] {
                              for (int32_t i = 0; i < TICKS; i++)
                                  Hall.ProbeAndMove(i);
                          });
                      },
                      1e9 / TICKS, "ns");
    std::printf("  per tick: %.2f MoveActor, %.2f SingleLineCheck; mode at the end %d\n", MovesPerTick, ChecksPerTick,
                Hall.Player->Physics);
}
}

int main()
{
    StartHallBench();
    FPlayerHall Hall;
    FBulletPlayerHall Peer;
    Measure(Hall, Peer, EScene::OpenFloor, "player walking, open floor");
    Measure(Hall, Peer, EScene::AlongWall, "player walking along a wall");
    Measure(Hall, Peer, EScene::Ladder, "player climbing a ladder");
    return 0;
}
