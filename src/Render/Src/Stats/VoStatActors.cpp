// The ACTOR page: how many actors tick, which ones ticked slowly this frame (logged as "TICK
// WARNING" lines), and the ten with the slowest average tick. A player who names a row in
// WorstViewTarget views that row's actor once, so a slow actor can be looked at.
#include "CoreGlobals.h"
#include "State/VoRenderStats.h"
#include "VoInfoClasses.h"
#include "VoZoneClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoStats.h"

namespace
{
constexpr int32_t TOP_TEN = 10;
constexpr float TICK_WARNING_MS = 0.5f;

// The ten actors with the largest average tick; free places fill first, then a larger average
// replaces the smallest kept one.
class FTopTen
{
public:
    void Offer(AActor* Actor)
    {
        if (Count < TOP_TEN)
        {
            Kept[Count++] = Actor;
            return;
        }
        int32_t Smallest = 0;
        for (int32_t i = 1; i < TOP_TEN; i++)
            if (Kept[i]->AveScriptCycles < Kept[Smallest]->AveScriptCycles)
                Smallest = i;
        if (Actor->AveScriptCycles > Kept[Smallest]->AveScriptCycles)
            Kept[Smallest] = Actor;
    }
    // The kept actor with the largest average (the earlier kept on equal ones), taken out;
    // null when none is left.
    AActor* TakeWorst()
    {
        int32_t Worst = -1;
        for (int32_t i = 0; i < Count; i++)
            if (Kept[i] && (Worst < 0 || Kept[i]->AveScriptCycles > Kept[Worst]->AveScriptCycles))
                Worst = i;
        if (Worst < 0)
            return nullptr;
        AActor* Actor = Kept[Worst];
        Kept[Worst] = nullptr;
        return Actor;
    }

private:
    AActor* Kept[TOP_TEN] = {};
    int32_t Count = 0;
};

void LogTickWarning(AActor& Actor)
{
    if (Actor.IsA(APawn::StaticClass()))
        GLog->Logf("TICK WARNING: %.2f - %s - %s", Actor.ScriptCycles, Actor.GetName(), *Actor.GetStateName());
    else
        GLog->Logf("TICK WARNING: %.2f - %s", Actor.ScriptCycles, Actor.GetName());
}

// The level info's player when it can ask for a row's actor; null otherwise.
AZETH_PlayerPawn* RowViewer(ULevel& Level)
{
    return Cast<AZETH_PlayerPawn>(Level.GetLevelInfo()->Player);
}

void DrawTopTenRows(URender& Render, FSceneFrame& Frame, FTopTen& Top)
{
    AZETH_PlayerPawn* Viewer = RowViewer(*Frame.Level);
    int32_t Row = 1;
    while (AActor* Actor = Top.TakeWorst())
    {
        if (Viewer && Viewer->WorstViewTarget == Row)
        {
            Viewer->ViewTarget = Actor;
            Viewer->WorstViewTarget = 0;
        }
        Render.StatLine(&Frame, "  %2d: %.2f %.2f %4d %4d - %32s - %s", Row, Actor->AveScriptCycles,
                        Actor->ScriptCycles, Actor->NumWarnings, Actor->NumLogs, Actor->GetName(), *Actor->GetStateName());
        Row++;
    }
}
}

void DrawActorPage(URender& Render, FSceneFrame& Frame)
{
    ULevel* Level = Frame.Level;
    if (!Level)
        return;
    Render.StatLine(&Frame, "ACTOR:");
    Render.StatLine(&Frame, "  NumActors=%i (Static=%i)", GRenderStats.NumActors, Level->FirstTickedIndex);
    Render.StatLine(&Frame, " ");
    FTopTen Top;
    AActor* Worst = nullptr;
    int32_t Active = 0;
    for (int32_t i = Level->FirstTickedIndex; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || Actor->bDeleteMe)
            continue;
        Active += Actor->bDormant ? 0 : 1;
        if (Actor->IsA(APlayerPawn::StaticClass()))
            continue;
        if (Actor->ScriptCycles > TICK_WARNING_MS)
            LogTickWarning(*Actor);
        if (!Worst || Actor->ScriptCycles > Worst->ScriptCycles)
            Worst = Actor;
        Top.Offer(Actor);
    }
    if (Worst)
        Render.StatLine(&Frame, "Worst This Tick: %.2f - %32s", Worst->ScriptCycles, Worst->GetName());
    Render.StatLine(&Frame, "  ----------------------------- TOP TEN WORST ACTORS ----------------------------");
    Render.StatLine(&Frame, "   #  avge tick  wrn   log                  name                        state");
    Render.StatLine(&Frame, "  -----------------------------------------------------------------------------------");
    DrawTopTenRows(Render, Frame, Top);
    Render.StatLine(&Frame, " ");
    Render.StatLine(&Frame, "  Active=%i Shutdown=%i", Active, Level->Actors.Num() - Level->FirstTickedIndex - Active);
    Render.StatLine(&Frame, " ");
}
