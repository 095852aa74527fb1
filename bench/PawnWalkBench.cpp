// Walking physics as the pawns' tick runs it: 100 pawns walking a builder hall with a floor,
// two steps and a ramp, each heading somewhere new when a wall stops it or at random.
//
// The peer, in turn with ours on one processor by CPU time (BenchSupport.h): Bullet's
// collision world of the same hall (its steps boxes, its ramp a convex hull) with a capsule for
// each pawn, walking it as a kinematic character walks, up by the step height, forward at the
// ground speed with a slide along a wall, down onto the floor, three or four convex sweeps a
// tick, turning by the same rule (BulletSweepPeer.h).
// The yardstick, timed alike in the same run: one MoveActor of each pawn by the delta its
// walk asks for in the tick (there and back on alternate rounds, so that the hall stays as
// it was). Besides the time per pawn-tick it counts the level queries a walking tick makes
// (moves and line checks) and how many walking pawns a tenth of a 30 fps frame holds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchHallSupport.h"
#include "BenchSupport.h"
#include "BulletSweepPeer.h"
#include "PlacedActorSupport.h"
#include "VoPawnClasses.h"

namespace
{
constexpr int32_t PAWNS = 100;
constexpr float HALF_HALL = 1024.0f;
constexpr float FLOOR = 0.0f;
constexpr float TICK = 1.0f / 30.0f;
constexpr int32_t FRAMES = 300; // each round ticks every pawn this many times
constexpr double PAWN_TICKS_PER_ROUND = double(PAWNS) * FRAMES;

// Every event that walking and its moves can send.
const std::initializer_list<const char*> WALK_EVENTS = {
    "Touch", "UnTouch", "Bump", "Bump2", "ZoneChange", "ActorEntered", "ActorLeaving", "EncroachedBy",
    "EncroachingOn", "BaseChange", "Attach", "Detach", "HitWall", "Falling", "MayFall", "Landed", "FellOutOfWorld",
    "HeadZoneChange", "FootZoneChange"};

// The hall: a floor, a step of 16 and one of 24 across a third of it each, and a ramp.
constexpr float RAMP_RISE = 0.3f;
constexpr float GROUND_SPEED = 400.0f;
constexpr float STEP_HEIGHT = 25.0f;
constexpr float PAWN_RADIUS = 17.0f;
constexpr float PAWN_HEIGHT = 39.0f;

FBspRoom WalkHall()
{
    FBox World;
    World.Min = FVector(-4 * HALF_HALL, -4 * HALF_HALL, -4 * HALF_HALL);
    World.Max = FVector(4 * HALF_HALL, 4 * HALF_HALL, 4 * HALF_HALL);
    FBspRoom Room{World, {{{-HALF_HALL, -HALF_HALL, FLOOR}, {HALF_HALL, HALF_HALL, FLOOR + 384.0f}, 1},
                          {{-512.0f, -HALF_HALL, FLOOR}, {-256.0f, HALF_HALL, FLOOR + 16.0f}, 0},
                          {{256.0f, -HALF_HALL, FLOOR}, {512.0f, HALF_HALL, FLOOR + 24.0f}, 0}}};
    Room.Solids.push_back(RampSolid(FVector(600.0f, -HALF_HALL, FLOOR), FVector(900.0f, HALF_HALL, FLOOR + 128.0f),
                                    FVector(-RAMP_RISE, 0.0f, std::sqrt(1.0f - RAMP_RISE * RAMP_RISE))));
    return Room;
}

struct FWalkHall
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall;
    ULevel* Level = Hall.Level;
    std::vector<APawn*> Pawns;
    std::mt19937 Random{51};

    FWalkHall() : Hall(Builder, "WalkHall", WalkHall(), WALK_EVENTS)
    {
        ALevelInfo* Info = Hall.Info;
        Info->ZoneGravity = FVector(0.0f, 0.0f, -950.0f);
        Info->ZoneGroundFriction = 8.0f;
        Info->ZoneTerminalVelocity = 2500.0f;

        UClass* PawnClass = ClassWithEvents(Builder, APawn::StaticClass(), "Walker", WALK_EVENTS);
        std::uniform_real_distribution<float> Across(-HALF_HALL + 64.0f, HALF_HALL - 64.0f);
        for (int32_t i = 0; i < PAWNS; i++)
        {
            auto* Pawn = static_cast<APawn*>(Builder.Object(PawnClass, nullptr, false));
            const FVector Drop(Across(Random), Across(Random), FLOOR + 200.0f);
            PlaceBlockingActor(Level, Pawn, Hall.Shape, Drop, PAWN_RADIUS, PAWN_HEIGHT);
            Pawn->GroundSpeed = GROUND_SPEED;
            Pawn->AccelRate = 2048.0f;
            Pawn->DesiredSpeed = 1.0f;
            Pawn->MaxStepHeight = STEP_HEIGHT;
            Pawn->MinHitWall = -1.0f;
            Pawn->Mass = 100.0f;
            Pawn->Physics = PHYS_Walking;
            Pawn->Role = ROLE_Authority;
            Level->DropToFloor(Pawn);
            Head(Pawn);
            Pawns.push_back(Pawn);
        }
    }

    void Head(APawn* Pawn)
    {
        std::uniform_real_distribution<float> Angle(0.0f, 6.2831853f);
        const float A = Angle(Random);
        Pawn->Acceleration = FVector(std::cos(A), std::sin(A), 0.0f) * Pawn->AccelRate;
    }

    // One frame: every pawn walks; one that a wall held back or that chance picks turns.
    void WalkAll()
    {
        std::uniform_int_distribution<int32_t> Chance(0, 59);
        for (APawn* Pawn : Pawns)
        {
            Pawn->PhysicsWalking(TICK, 0);
            if (Pawn->Velocity.Size2D() < 100.0f || Chance(Random) == 0)
                Head(Pawn);
        }
    }

    // One move of each pawn by what its walk asks of a tick, back again on odd rounds.
    void MoveAll(float Sign)
    {
        for (APawn* Pawn : Pawns)
        {
            FCollisionHit Hit;
            const FVector Delta(Pawn->Velocity.X * TICK * Sign, Pawn->Velocity.Y * TICK * Sign, 0.0f);
            Level->MoveActor(Pawn, Delta, Pawn->Rotation, Hit);
        }
    }

    // The moves and line checks of one frame's walking, per pawn-tick (an untimed pass).
    void CountQueries(double& Moves, double& Checks)
    {
        const int32_t MovesBefore = Level->Stats.NumMoves;
        int64_t Traced = 0;
        Level->bTraceLog = 1;
        for (APawn* Pawn : Pawns)
        {
            Level->TraceLog.Empty();
            Pawn->PhysicsWalking(TICK, 0);
            Traced += Level->TraceLog.Num();
        }
        Level->bTraceLog = 0;
        Moves = double(Level->Stats.NumMoves - MovesBefore) / PAWNS;
        Checks = double(Traced) / PAWNS;
    }

    int32_t CountWalking() const
    {
        int32_t Walking = 0;
        for (const APawn* Pawn : Pawns)
            Walking += Pawn->Physics == PHYS_Walking;
        return Walking;
    }
};

// The peer's hall: the same room, steps and ramp, and a capsule of a pawn's size for each pawn,
// walking at the pawns' ground speed. The capsules start apart on a grid above the floor and
// settle onto it in the warm ticks: our pawns may start overlapping, and two of Bullet's
// capsules that overlap stop every sweep of each other for good.
struct FBulletWalkHall
{
    FBulletSweepPeer Peer;
    std::vector<FVector> Steps; // each pawn's walk in a tick
    int64_t Walks = 0;
    int64_t Blocked = 0; // walks that a wall held back
    std::mt19937 Random{51};

    explicit FBulletWalkHall(const FWalkHall& Hall)
    {
        Peer.AddRoomShell(FVector(-HALF_HALL, -HALF_HALL, FLOOR), FVector(HALF_HALL, HALF_HALL, FLOOR + 384.0f), 64.0f);
        Peer.AddBox(FVector(-512.0f, -HALF_HALL, FLOOR), FVector(-256.0f, HALF_HALL, FLOOR + 16.0f));
        Peer.AddBox(FVector(256.0f, -HALF_HALL, FLOOR), FVector(512.0f, HALF_HALL, FLOOR + 24.0f));
        // The ramp's slope meets the floor at X 600 and rises toward X 900.
        const float Top = FLOOR + 300.0f * RAMP_RISE / std::sqrt(1.0f - RAMP_RISE * RAMP_RISE);
        std::vector<FVector> Ramp;
        for (const float Y : {-HALF_HALL, HALF_HALL})
            for (const FVector& Point : {FVector(600.0f, Y, FLOOR), FVector(900.0f, Y, FLOOR), FVector(900.0f, Y, Top)})
                Ramp.push_back(Point);
        Peer.AddHull(Ramp);
        const int32_t Columns = 10;
        const float Spacing = 2.0f * (HALF_HALL - 64.0f) / Columns;
        for (int32_t i = 0; i < static_cast<int32_t>(Hall.Pawns.size()); i++)
        {
            const FVector Start(-HALF_HALL + 64.0f + Spacing * (float(i % Columns) + 0.5f),
                                -HALF_HALL + 64.0f + Spacing * (float(i / Columns) + 0.5f), FLOOR + 200.0f);
            Peer.AddCapsule(Start, PAWN_RADIUS, PAWN_HEIGHT);
            Steps.push_back(NewStep());
        }
    }

    // Where the capsules' lowest and highest feet stand: on the floor, the steps and the ramp.
    float LowestFoot() const { return FootHeight(true); }
    float HighestFoot() const { return FootHeight(false); }

    float FootHeight(bool bLowest) const
    {
        float Found = bLowest ? 1e9f : -1e9f;
        for (int32_t i = 0; i < PAWNS; i++)
        {
            const float Foot = Peer.Location(i).Z - PAWN_HEIGHT - FLOOR;
            Found = bLowest ? std::min(Found, Foot) : std::max(Found, Foot);
        }
        return Found;
    }

    FVector NewStep()
    {
        std::uniform_real_distribution<float> Angle(0.0f, 6.2831853f);
        const float A = Angle(Random);
        return FVector(std::cos(A), std::sin(A), 0.0f) * (GROUND_SPEED * TICK);
    }

    // One frame: every capsule walks; one that a wall held back or that chance picks turns.
    void WalkAll()
    {
        std::uniform_int_distribution<int32_t> Chance(0, 59);
        Walks += PAWNS;
        for (int32_t i = 0; i < PAWNS; i++)
        {
            const bool bBlocked = Peer.Walk(i, Steps[i], STEP_HEIGHT);
            Blocked += bBlocked;
            if (bBlocked || Chance(Random) == 0)
                Steps[i] = NewStep();
        }
    }
};
}

int main()
{
    StartHallBench();
    FWalkHall Hall;
    FBulletWalkHall Peer(Hall);
    for (int32_t i = 0; i < FRAMES; i++)
    {
        Hall.WalkAll(); // the pawns spread out and meet the steps before the rounds
        Peer.WalkAll();
    }
    const double PerPawnTick = 1e9 / PAWN_TICKS_PER_ROUND;
    const auto Frames = [](auto& Side) {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < FRAMES; i++)
                Side.WalkAll();
        });
    };
    CompareInTurn("PhysicsWalking, 100 pawns on floor, steps and ramp", [&] { return Frames(Hall); },
                  "Bullet's capsule walk", [&] { return Frames(Peer); }, PerPawnTick, "ns");

    const FSpread Walks = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
            Hall.WalkAll();
    });
    int32_t Round = 0;
    const FSpread Moves = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
            Hall.MoveAll((Round + i) % 2 ? -1.0f : 1.0f);
        Round++;
    });
    double MovesPerTick = 0.0, ChecksPerTick = 0.0;
    Hall.CountQueries(MovesPerTick, ChecksPerTick);
    PrintComparison("PhysicsWalking, 100 pawns on floor, steps and ramp", Walks, "one MoveActor by its delta", Moves,
                    PerPawnTick, "ns");
    std::printf("per pawn-tick: %.2f MoveActor, %.2f SingleLineCheck; %d of %d pawns still walking\n", MovesPerTick,
                ChecksPerTick, Hall.CountWalking(), PAWNS);
    std::printf("Bullet's capsules: %.1f%% of walks held back by a wall, heights %.1f to %.1f above the floor\n",
                100.0 * double(Peer.Blocked) / double(Peer.Walks), Peer.LowestFoot(), Peer.HighestFoot());
    const double BudgetSeconds = 0.1 / 30.0;
    std::printf("walking pawns in 10%% of a 30 fps frame: %.0f (median %.0f)\n",
                BudgetSeconds / (Walks.Min / PAWN_TICKS_PER_ROUND), BudgetSeconds / (Walks.Median / PAWN_TICKS_PER_ROUND));
    return 0;
}
