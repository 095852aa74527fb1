// Walking physics as the pawns' tick runs it: 100 pawns walking a builder hall with a floor,
// two steps and a ramp, each heading somewhere new when a wall stops it or at random.
//
// The yardstick, timed alike in the same run: one MoveActor of each pawn by the delta its
// walk asks for in the tick (there and back on alternate rounds, so that the hall stays as
// it was). Besides the time per pawn-tick it counts the level queries a walking tick makes
// (moves and line checks) and how many walking pawns a tenth of a 30 fps frame holds.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchHallSupport.h"
#include "BenchSupport.h"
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
FBspRoom WalkHall()
{
    FBox World;
    World.Min = FVector(-4 * HALF_HALL, -4 * HALF_HALL, -4 * HALF_HALL);
    World.Max = FVector(4 * HALF_HALL, 4 * HALF_HALL, 4 * HALF_HALL);
    FBspRoom Room{World, {{{-HALF_HALL, -HALF_HALL, FLOOR}, {HALF_HALL, HALF_HALL, FLOOR + 384.0f}, 1},
                          {{-512.0f, -HALF_HALL, FLOOR}, {-256.0f, HALF_HALL, FLOOR + 16.0f}, 0},
                          {{256.0f, -HALF_HALL, FLOOR}, {512.0f, HALF_HALL, FLOOR + 24.0f}, 0}}};
    Room.Solids.push_back(RampSolid(FVector(600.0f, -HALF_HALL, FLOOR), FVector(900.0f, HALF_HALL, FLOOR + 128.0f),
                                    FVector(-0.3f, 0.0f, std::sqrt(1.0f - 0.09f))));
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
            PlaceBlockingActor(Level, Pawn, Hall.Shape, FVector(Across(Random), Across(Random), FLOOR + 200.0f), 17.0f, 39.0f);
            Pawn->GroundSpeed = 400.0f;
            Pawn->AccelRate = 2048.0f;
            Pawn->DesiredSpeed = 1.0f;
            Pawn->MaxStepHeight = 25.0f;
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
}

int main()
{
    StartHallBench();
    FWalkHall Hall;
    for (int32_t i = 0; i < FRAMES; i++)
        Hall.WalkAll(); // the pawns spread out and meet the steps before the rounds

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
    const double PerPawnTick = 1e9 / PAWN_TICKS_PER_ROUND;
    PrintComparison("PhysicsWalking, 100 pawns on floor, steps and ramp", Walks, "one MoveActor by its delta", Moves,
                    PerPawnTick, "ns");
    std::printf("per pawn-tick: %.2f MoveActor, %.2f SingleLineCheck; %d of %d pawns still walking\n", MovesPerTick,
                ChecksPerTick, Hall.CountWalking(), PAWNS);
    const double BudgetSeconds = 0.1 / 30.0;
    std::printf("walking pawns in 10%% of a 30 fps frame: %.0f (median %.0f)\n",
                BudgetSeconds / (Walks.Min / PAWN_TICKS_PER_ROUND), BudgetSeconds / (Walks.Median / PAWN_TICKS_PER_ROUND));
    return 0;
}
