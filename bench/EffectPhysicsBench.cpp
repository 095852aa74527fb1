// Effect physics: 100 effect actors with 1,000 live pieces each, ticked at 60 a second in
// the smoke (49), generator-forces (36), spark (53) and fire (50) modes, beside the same
// integrate step (velocity, location, life) over a plain array of 100,000 structs. Both sides
// by CPU time, five rounds of one second of ticks each, in nanoseconds per piece per tick.
// Between ticks each pool is topped up to 1,000 live pieces, as the effects' own natives would
// (not timed); after two warm rounds the program counts the allocator calls of the measured
// rounds, which must be none. After each mode its pieces, where the mode left them, are walked
// as the modes walk them with the plain step alone: the floor that the pieces' layout sets.
//
// The actors are of the fixture game's Engine package, loaded from the fixture folder a test
// build writes (target FixturePackages): this build's, or the one TARVEX_FIXTURE_DIR names.
#include <cstdio>
#include <vector>

#include "CountingNew.h"
#include "FixtureEngineBench.h"
#include "VoEffectClasses.h"
#include "VoTexture.h"
#include "Physics/Effects/VoEffectPhysics.h"

namespace
{
constexpr int32_t ACTORS = 100;
constexpr int32_t PIECES = 1000;
constexpr int32_t TICKS_PER_ROUND = 60;
constexpr float TICK = 1.0f / 60.0f;

// Counts the calls that reach the allocator, then lets the one it wraps serve them.
class FCountingMalloc : public FMalloc
{
public:
    explicit FCountingMalloc(FMalloc* InInner) : Inner(InInner) {}
    int64_t Calls = 0;
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Calls++;
        return Inner->Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        Calls++;
        return Inner->Realloc(Ptr, NewCount, Tag);
    }
    void Free(void* Ptr) override { Inner->Free(Ptr); }
    void DumpAllocs() override { Inner->DumpAllocs(); }
    void HeapCheck() override { Inner->HeapCheck(); }
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner->GetCurrentUsed(); }

private:
    FMalloc* Inner;
};

template<class T> T* Make()
{
    auto* Made = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

float Between(float Low, float High)
{
    return Low + (High - Low) * appRandFloat();
}

// A fresh piece as an effect's native would lay it out: one to three seconds to live, drifting.
void LayOut(UZETH_MultiMesh& Piece)
{
    Piece.LifeSpan = Between(1.0f, 3.0f);
    Piece.Location = FVector(Between(-8.0f, 8.0f), Between(-8.0f, 8.0f), 0.0f);
    Piece.Velocity = FVector(Between(-30.0f, 30.0f), Between(-30.0f, 30.0f), Between(20.0f, 60.0f));
    Piece.Acceleration = FVector(0.0f, 0.0f, -20.0f);
    Piece.DrawScale = 1.0f;
    Piece.ScaleGlow = 1.0f;
    Piece.Phase = 0.5f;
    Piece.Angle = Between(0.0f, 0.3f);
    Piece.bNoSplit = 0;
}

int32_t CountLive(const AActor& Actor)
{
    int32_t Live = 0;
    for (UZETH_DllObject* Each = Actor.MultiMesh->Next; Each && !Each->bFree; Each = Each->Next)
        Live++;
    return Live;
}

// Brings the pool back to PIECES live pieces.
void TopUp(AActor& Actor)
{
    for (int32_t Live = CountLive(Actor); Live < PIECES; Live++)
        LayOut(*UZETH_MultiMesh::AllocElement(Actor.MultiMesh, &Actor));
}

struct FEffectField
{
    const char* Name;
    std::vector<AActor*> Actors;
};

// The actors of one mode with the class and owner that the mode works for.
FEffectField MakeField(const char* Name, uint8_t Mode)
{
    FEffectField Field{Name, {}};
    UTexture* Texture = Make<UTexture>();
    auto* Generator = Make<AZETH_Generator>();
    Generator->Forces = FVector(0.0f, 0.0f, 5.0f);
    Generator->WindForce = FVector(3.0f, 0.0f, 0.0f);
    Generator->bFadeWithLife = 1;
    Generator->ColorFilter = FVector(0.5f, 0.0f, 0.0f); // the fire's chance of a puff, no report
    Generator->DrawScale = 1.0f;
    Generator->ScaleGlow = 1.0f;
    for (int32_t i = 0; i < ACTORS; i++)
    {
        AActor* Actor = nullptr;
        if (Mode == PHYS_Sparks)
        {
            auto* Sparks = Make<AZETH_Sparks>();
            Sparks->MaxScaleGlow = 1.0f;
            Actor = Sparks;
        }
        else if (Mode == PHYS_GeneratorForces)
            Actor = Make<AEffects>();
        else
        {
            auto* Smoke = Make<AZETH_EXP_Smoke>();
            for (UTexture*& Each : Smoke->Tex)
                Each = Texture;
            for (UTexture*& Each : Smoke->FadeTex)
                Each = Texture;
            Actor = Smoke;
        }
        Actor->Owner = Generator;
        Actor->Physics = Mode;
        Actor->MultiMesh = Make<UZETH_MultiMesh>();
        TopUp(*Actor);
        Field.Actors.push_back(Actor);
    }
    return Field;
}

// The plain integrate step (velocity, location, life).
void PlainStep(FVector& Location, FVector& Velocity, const FVector& Acceleration, float& LifeSpan)
{
    Velocity = Velocity + Acceleration * TICK;
    Location = Location + Velocity * TICK;
    LifeSpan -= TICK;
}

// The actor's pieces walked as the modes walk them, each given only the plain step.
void WalkWithPlainStep(AActor& Actor)
{
    ForEachPiece(Actor, [](UZETH_MultiMesh& Piece) {
        PlainStep(Piece.Location, Piece.Velocity, Piece.Acceleration, Piece.LifeSpan);
        return true;
    });
}

// One round of ticks, each Step(Actor) on every actor; the CPU seconds of the steps alone and
// the pieces they moved.
template<class TStep> double TickRound(FEffectField& Field, int64_t& Pieces, TStep Step)
{
    double Seconds = 0.0;
    for (int32_t Tick = 0; Tick < TICKS_PER_ROUND; Tick++)
    {
        for (AActor* Actor : Field.Actors)
            Pieces += CountLive(*Actor);
        const double Start = ProcessCpuSeconds();
        for (AActor* Actor : Field.Actors)
            Step(*Actor);
        Seconds += ProcessCpuSeconds() - Start;
        for (AActor* Actor : Field.Actors)
            TopUp(*Actor);
    }
    return Seconds;
}

// Two rounds untimed, so that pools, kept walk orders and caches reach their steady state.
template<class TStep> void WarmRounds(FEffectField& Field, TStep Step)
{
    int64_t Pieces = 0;
    TickRound(Field, Pieces, Step);
    TickRound(Field, Pieces, Step);
}

FCountingMalloc* GCounting = nullptr;

int64_t AllocatorCalls()
{
    return GCounting->Calls + GAllocations.load();
}

struct FMeasuredRounds
{
    FSpread PerPiece; // seconds per piece and tick
    int64_t AllocatorCalls;
};

// COMPARISON_ROUNDS rounds, with the allocator calls made during them.
template<class TStep> FMeasuredRounds MeasureRounds(FEffectField& Field, TStep Step)
{
    std::vector<double> PerPiece;
    PerPiece.reserve(COMPARISON_ROUNDS);
    const int64_t CallsBefore = AllocatorCalls();
    for (int32_t Round = 0; Round < COMPARISON_ROUNDS; Round++)
    {
        int64_t Pieces = 0;
        const double Seconds = TickRound(Field, Pieces, Step);
        PerPiece.push_back(Seconds / static_cast<double>(Pieces));
    }
    const int64_t Calls = AllocatorCalls() - CallsBefore;
    return {SpreadOf(PerPiece), Calls};
}

// The reference: the integrate step of the pieces, on plain structs.
struct FPlainPiece
{
    FVector Location, Velocity, Acceleration;
    float LifeSpan;
};

double PlainRound(std::vector<FPlainPiece>& Plain)
{
    const double Start = ProcessCpuSeconds();
    for (int32_t Tick = 0; Tick < TICKS_PER_ROUND; Tick++)
    {
        for (FPlainPiece& Piece : Plain)
            PlainStep(Piece.Location, Piece.Velocity, Piece.Acceleration, Piece.LifeSpan);
        benchmark::DoNotOptimize(Plain.data());
    }
    return ProcessCpuSeconds() - Start;
}
}

int main()
{
    std::printf("no peer: the effect modes are the game's own; the yardstick is the same integrate step over "
                "plain structs.\n");
    StartFixtureEngine();
    appRandSeed(58);
    static FCountingMalloc Counting(GMalloc);
    GMalloc = GCounting = &Counting;

    std::vector<FPlainPiece> Plain(static_cast<size_t>(ACTORS) * PIECES);
    for (FPlainPiece& Piece : Plain)
        Piece = {FVector(0.0f, 0.0f, 0.0f), FVector(Between(-30.0f, 30.0f), 0.0f, 40.0f), FVector(0.0f, 0.0f, -20.0f),
                 Between(1.0f, 3.0f)};
    const FSpread PlainSpread = CpuSpread([&] { PlainRound(Plain); });
    const double PiecesARound = static_cast<double>(Plain.size()) * TICKS_PER_ROUND;
    const FSpread PlainPerPiece{PlainSpread.Min / PiecesARound, PlainSpread.Median / PiecesARound};

    const struct
    {
        const char* Name;
        uint8_t Mode;
    } Modes[] = {{"mode 49 smoke", PHYS_Smoke},
                 {"mode 36 generator forces", PHYS_GeneratorForces},
                 {"mode 53 sparks", PHYS_Sparks},
                 {"mode 50 fire", PHYS_Fire}};
    for (const auto& Mode : Modes)
    {
        FEffectField Field = MakeField(Mode.Name, Mode.Mode);
        const auto Tick = [](AActor& Actor) { Actor.PerformPhysics(TICK); };
        WarmRounds(Field, Tick);
        const FMeasuredRounds Measured = MeasureRounds(Field, Tick);
        const FSpread& Spread = Measured.PerPiece;
        PrintComparison(Mode.Name, Spread, "plain integrate", PlainPerPiece, 1e9, "ns per piece per tick");
        std::printf("%s: allocator calls in %d warm ticks: %lld\n", Mode.Name, COMPARISON_ROUNDS * TICKS_PER_ROUND,
                    static_cast<long long>(Measured.AllocatorCalls));

        WarmRounds(Field, WalkWithPlainStep);
        const FSpread Floor = MeasureRounds(Field, WalkWithPlainStep).PerPiece;
        PrintComparison(Mode.Name, Spread, "its floor, its pieces walked with the plain step alone", Floor, 1e9,
                        "ns per piece per tick");
    }
    return 0;
}
