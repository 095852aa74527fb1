// The bark tick over 100 speaking pawns, called from bytecode as the dialog-input actor's
// script calls it: with the player far from all of them (each skipped at once), and near all of
// them with a dialog database that has no line (so each tries its types once, and from then on
// finds them blocked). The yardstick, timed alike in the same run: a bare walk of the same pawn
// list. Figures are per tick.
#include <cmath>
#include <cstdio>

#include "BenchHallSupport.h"
#include "FixtureEngineBench.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"

namespace
{
constexpr int32_t PAWNS = 100;
constexpr int32_t TICKS = 2000;
constexpr double NOW = 100.0;

FBspRoom BarkRoom()
{
    FBox World;
    World.Min = FVector(-8192, -8192, -4096);
    World.Max = FVector(8192, 8192, 4096);
    World.IsValid = 1;
    return {World, {{{-4096, -4096, -256}, {4096, 4096, 256}, 1}}};
}

struct FBarkBench
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall{Builder, "BarkHall", BarkRoom(), {}};
    UClass* InputClass = ClassWithEvents(Builder, AZETH_DialogInput::StaticClass(), "BenchInput", {"PawnSurrenderOrPray"});
    UClass* PawnClass = ClassWithEvents(Builder, AZETH_Pawn::StaticClass(), "BenchPawn", {"IsActorAnEnemy"});
    UClass* PlayerClass = ClassWithEvents(Builder, APlayerPawn::StaticClass(), "BenchPlayer", {});
    AZETH_DialogInput* Input = static_cast<AZETH_DialogInput*>(Builder.Object(InputClass, "Input0", false));
    APlayerPawn* Player = static_cast<APlayerPawn*>(Builder.Object(PlayerClass, "Player0", false));
    UFunction* Tick = Builder.Function(InputClass, nullptr);
    AZETH_Pawn* Pawns[PAWNS] = {};

    FBarkBench()
    {
        Place(Input);
        Place(Player);
        Player->Health = 100;
        Hall.Info->Player = Player;
        Hall.Info->DialogInput = Input;
        Hall.Level->TimeSeconds = NOW;
        for (FZoneRecord& Zone : Hall.Level->Model->Zones)
            Zone.LastSeenTime = static_cast<float>(NOW);
        for (int32_t i = 0; i < PAWNS; i++)
        {
            char Name[16];
            std::snprintf(Name, sizeof(Name), "Pawn%d", i);
            AZETH_Pawn* Pawn = Pawns[i] = static_cast<AZETH_Pawn*>(Builder.Object(PawnClass, Name, false));
            Place(Pawn);
            Pawn->Speaker_Tag = FName("DRV");
            Pawn->Health = Pawn->DLG_OldHealth = 100;
            Pawn->DLG_LastSpokenTTP = -1;
            Pawn->nextPawn = Hall.Info->PawnList;
            Hall.Info->PawnList = Pawn;
        }
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AZETH_DialogInput_DialogTick).FloatConst(1.0f / 60.0f).EndParms();
        Code.InstallInto(Tick);
    }

    void Place(AActor* Actor)
    {
        Actor->Level = Hall.Info;
        Actor->XLevel = Hall.Level;
        Hall.Level->Actors.AddItem(Actor);
    }

    // Every pawn on a ring of the radius around the player.
    void Ring(float Radius)
    {
        for (int32_t i = 0; i < PAWNS; i++)
        {
            const float Angle = 6.2831853f * static_cast<float>(i) / PAWNS;
            Pawns[i]->Location = FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0f);
        }
    }

    void CallTick()
    {
        FFrame Frame(Input, Tick, Tick->Script.GetData(), nullptr);
        Frame.Step(Input, nullptr);
    }

    int32_t Walk() const
    {
        int32_t Sum = 0;
        for (const APawn* Pawn = Hall.Info->PawnList; Pawn; Pawn = Pawn->nextPawn)
            Sum += Pawn->Health;
        return Sum;
    }
};

void Compare(FBarkBench& Bench, const char* What)
{
    const FSpread Ticks = CpuSpread([&] {
        for (int32_t i = 0; i < TICKS; i++)
            Bench.CallTick();
    });
    const FSpread Walks = CpuSpread([&] {
        for (int32_t i = 0; i < TICKS; i++)
            benchmark::DoNotOptimize(Bench.Walk());
    });
    PrintComparison(What, Ticks, "a bare walk of the pawn list", Walks, 1e6 / TICKS, "us");
}
}

int main()
{
    std::printf("no peer: barks are the game's own; the yardstick is a bare walk of the same pawns.\n");
    StartFixtureEngine();
    FBarkBench Bench;
    Bench.Ring(1000.0f);
    Compare(Bench, "DialogTick, 100 pawns, the player far");
    Bench.Ring(300.0f);
    Bench.CallTick(); // each pawn finds its types without lines and blocks them
    Compare(Bench, "DialogTick, 100 pawns near, no lines");
    return 0;
}
