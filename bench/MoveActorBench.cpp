// MoveActor as the physics calls it every frame: 1,000 walking actors in a hall with 100
// static pillars, each stepping 10 units a move and turning when something stops it. Their
// events are empty script functions, so bumps, touches and encroachment cost what the
// engine's side of them costs.
//
// The peer, in turn with ours on one processor (BenchSupport.h): Bullet's collision world of
// the same hall, its pillars boxes and its walkers capsules, each walker's step a convex sweep
// of its capsule that sets it where it stopped, turning by the same rule (BulletSweepPeer.h).
// Two yardsticks follow, timed alike on the same steps: the sweep alone (the level's line
// check of the mover's box, which MoveActor asks first), and the least any hashed actor's move
// costs (unhash, store the place, hash again). Figures are per move.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchHallSupport.h"
#include "BenchSupport.h"
#include "BulletSweepPeer.h"
#include "PlacedActorSupport.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t MOVERS = 1000;
constexpr int32_t PILLARS = 100;
constexpr float HALF_HALL = 2048.0f;
constexpr float FLOOR = -128.0f;
constexpr float STEP = 10.0f;
constexpr int32_t FRAMES = 20; // each round moves every actor this many times
constexpr double MOVES_PER_ROUND = double(MOVERS) * FRAMES;

// Every event the moves can send.
const std::initializer_list<const char*> MOVE_EVENTS = {
    "Touch", "UnTouch", "Bump", "Bump2", "ZoneChange", "ActorEntered", "ActorLeaving", "EncroachedBy",
    "EncroachingOn", "BaseChange", "HitWall"};

FBspRoom HallRoom()
{
    FBox World;
    World.Min = FVector(-4 * HALF_HALL, -4 * HALF_HALL, -4 * HALF_HALL);
    World.Max = FVector(4 * HALF_HALL, 4 * HALF_HALL, 4 * HALF_HALL);
    return {World, {{{-HALF_HALL, -HALF_HALL, FLOOR}, {HALF_HALL, HALF_HALL, 384}, 1}}};
}

struct FHall
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall;
    ULevel* Level = Hall.Level;
    ALevelInfo* Info = Hall.Info;
    UMesh* Shape = Hall.Shape;
    std::vector<AActor*> Pillars;
    std::vector<AActor*> Walkers;
    std::vector<FVector> Headings;
    int64_t Stopped = 0; // moves that something stopped short
    std::mt19937 Random{32};

    FHall() : Hall(Builder, "Hall", HallRoom(), MOVE_EVENTS)
    {
        UClass* ActorClass = ClassWithEvents(Builder, AActor::StaticClass(), "Walker", MOVE_EVENTS);
        std::uniform_real_distribution<float> Across(-HALF_HALL + 100.0f, HALF_HALL - 100.0f);
        for (int32_t i = 0; i < PILLARS; i++)
        {
            AActor* Pillar = Place(ActorClass, FVector(Across(Random), Across(Random), FLOOR + 102.0f), 40.0f, 100.0f);
            Pillar->bStatic = 1;
            Pillars.push_back(Pillar);
        }
        for (int32_t i = 0; i < MOVERS; i++)
        {
            Walkers.push_back(Place(ActorClass, FVector(Across(Random), Across(Random), FLOOR + 42.0f), 20.0f, 40.0f));
            Headings.push_back(NewHeading());
        }
    }

    AActor* Place(UClass* Class, const FVector& Location, float Radius, float Height)
    {
        auto* Made = static_cast<AActor*>(Builder.Object(Class, nullptr, false));
        PlaceBlockingActor(Level, Made, Shape, Location, Radius, Height);
        return Made;
    }

    FVector NewHeading()
    {
        std::uniform_real_distribution<float> Angle(0.0f, 6.2831853f);
        const float A = Angle(Random);
        return FVector(std::cos(A) * STEP, std::sin(A) * STEP, 0.0f);
    }

    // One frame: every walker steps; one that was stopped turns.
    void MoveAll()
    {
        for (int32_t i = 0; i < MOVERS; i++)
        {
            FCollisionHit Hit;
            Level->MoveActor(Walkers[i], Headings[i], Walkers[i]->Rotation, Hit);
            if (Hit.Time < 1.0f)
            {
                Stopped++;
                Headings[i] = NewHeading();
            }
        }
    }

    // The same steps' sweeps, without moving.
    void SweepAll()
    {
        for (int32_t i = 0; i < MOVERS; i++)
        {
            AActor* Walker = Walkers[i];
            const FVector Extent(Walker->CollisionRadius, Walker->CollisionRadius, Walker->CollisionHeight);
            FMemoryMark Mark(GMem);
            benchmark::DoNotOptimize(
                Level->MultiLineCheck(GMem, Walker->Location + Headings[i], Walker->Location, Extent, 1, Info, 0));
            Mark.Pop();
        }
    }

    // The same steps as bare hash moves, there and back so that the hall stays as it was.
    void RelinkAll(float Sign)
    {
        for (int32_t i = 0; i < MOVERS; i++)
        {
            AActor* Walker = Walkers[i];
            Level->Hash->UnhashActor(Walker);
            Walker->Location = Walker->Location + Headings[i] * Sign;
            Level->Hash->HashActor(Walker);
        }
    }
};

// The peer's hall: the same room, pillars and walkers as they stand when the rounds begin,
// stepping by the same headings and turning by the same rule.
struct FBulletHall
{
    FBulletSweepPeer Peer;
    std::vector<FVector> Headings;
    int64_t Moves = 0;
    int64_t Stopped = 0;
    std::mt19937 Random{32};

    explicit FBulletHall(const FHall& Hall) : Headings(Hall.Headings)
    {
        Peer.AddRoomShell(FVector(-HALF_HALL, -HALF_HALL, FLOOR), FVector(HALF_HALL, HALF_HALL, 384.0f), 64.0f);
        for (const AActor* Pillar : Hall.Pillars)
        {
            const FVector Half(Pillar->CollisionRadius, Pillar->CollisionRadius, Pillar->CollisionHeight);
            Peer.AddBox(Pillar->Location - Half, Pillar->Location + Half);
        }
        for (const AActor* Walker : Hall.Walkers)
            Peer.AddCapsule(Walker->Location, Walker->CollisionRadius, Walker->CollisionHeight);
    }

    void MoveAll()
    {
        std::uniform_real_distribution<float> Angle(0.0f, 6.2831853f);
        Moves += MOVERS;
        for (int32_t i = 0; i < MOVERS; i++)
            if (Peer.Move(i, Headings[i]) < 1.0f)
            {
                Stopped++;
                const float A = Angle(Random);
                Headings[i] = FVector(std::cos(A) * STEP, std::sin(A) * STEP, 0.0f);
            }
    }
};
}

int main()
{
    StartHallBench();
    FHall Hall;
    FBulletHall Peer(Hall);
    for (int32_t i = 0; i < FRAMES; i++)
    {
        Hall.MoveAll(); // the walkers spread their first bumps before the rounds
        Peer.MoveAll();
    }
    const double PerMove = 1e6 / MOVES_PER_ROUND;
    const auto Frames = [](auto& Side) {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < FRAMES; i++)
                Side.MoveAll();
        });
    };
    CompareInTurn("MoveActor, 1000 walkers and 100 pillars", [&] { return Frames(Hall); },
                  "Bullet's capsule sweep", [&] { return Frames(Peer); }, PerMove, "us");

    const FSpread Moves = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
            Hall.MoveAll();
    });
    const FSpread Sweeps = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
            Hall.SweepAll();
    });
    const FSpread Relinks = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
            Hall.RelinkAll(i % 2 ? -1.0f : 1.0f);
    });
    PrintComparison("MoveActor, 1000 walkers and 100 pillars", Moves, "its sweep alone", Sweeps, PerMove, "us");
    PrintComparison("MoveActor, 1000 walkers and 100 pillars", Moves, "a bare hash move", Relinks, PerMove, "us");
    std::printf("moves per round %.0f, moves counted %d, stopped short %.1f%%\n", MOVES_PER_ROUND,
                Hall.Level->Stats.NumMoves, 100.0 * double(Hall.Stopped) / double(Hall.Level->Stats.NumMoves));
    std::printf("Bullet's capsules stopped short %.1f%%\n", 100.0 * double(Peer.Stopped) / double(Peer.Moves));
    return 0;
}
