// Performance alarms: rows over the bottom of the view that name what ran slow. Each keeps a
// smoothed value and shows its peak for a second of level time once the value passes its
// threshold; the tick alarm names the actor whose script ticked slowest. An alarm whose clock
// went back (a new map, a loaded game) starts again from now.
#include <algorithm>

#include "CoreGlobals.h"
#include "State/VoRenderStats.h"
#include "VoEngine.h"
#include "VoInfoClasses.h"
#include "VoZoneClasses.h"
#include "VoLevel.h"
#include "VoMalloc.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoStats.h"

FStatState GStatState;

namespace
{
// The audio subsystem keeps no byte count of its own yet: its share reads 0.
constexpr double AUDIO_MEMORY_BYTES = 0.0;
constexpr float TICK_ALARM_MS = 0.75f;
constexpr int32_t NODES_ALARM = 400;

struct FAlarmRow
{
    const char* Label;
    float Threshold;
};
constexpr FAlarmRow ALARM_ROWS[NUM_STAT_ALARMS] = {{"Actor ", 5}, {"Illum ", 4}, {"Mesh  ", 9}, {"Occ   ", 4},
                                                    {"Path  ", 1}, {"Audio ", 3}, {"Render", 40}, {"Frame ", 50}};

bool IsPlayerPawn(const AActor& Actor)
{
    return Actor.IsA(APlayerPawn::StaticClass());
}

// The slowest script tick of the level's actors, the player pawns aside; whether the actor
// the alarm remembers is still among them.
void DrawTickAlarm(URender& Render, FSceneFrame& Frame, ULevel& Level, float T)
{
    FTickAlarm& Tick = GStatState.Tick;
    AActor* Slowest = nullptr;
    float SlowestMs = 0.0f;
    bool WorstStillThere = false;
    for (int32_t i = Level.FirstTickedIndex; i < Level.Actors.Num(); i++)
    {
        AActor* Actor = Level.Actors(i);
        if (!Actor || Actor->bDeleteMe || IsPlayerPawn(*Actor))
            continue;
        WorstStillThere |= Actor == Tick.WorstActor;
        if (!Slowest || Actor->ScriptCycles > SlowestMs)
        {
            Slowest = Actor;
            SlowestMs = Actor->ScriptCycles;
        }
    }
    if (Slowest && SlowestMs > TICK_ALARM_MS && SlowestMs > Tick.Peak)
    {
        Tick.Peak = SlowestMs;
        Tick.Until = T + 1.0f;
        Tick.WorstActor = Slowest;
        WorstStillThere = true;
    }
    if (WorstStillThere && Tick.Peak > 0.0f && Tick.Until > T)
        Render.StatLineAt(&Frame, 2, "Tick  : %03.1f %s", Tick.Peak, Tick.WorstActor->GetName());
    else
    {
        Tick.Peak = 0.0f;
        Tick.WorstActor = nullptr;
    }
}
}

bool UpdateAlarm(FStatAlarm& Alarm, float V, float Threshold, float T)
{
    if (Alarm.Until - T > 1.0f)
        Alarm.Until = T;
    Alarm.Average = V * 0.05f + Alarm.Average * 0.95f;
    if (Alarm.Average > Threshold && Alarm.Average > Alarm.Peak)
    {
        Alarm.Until = T + 1.0f;
        Alarm.Peak = Alarm.Average;
    }
    if (Alarm.Peak > 0.0f && Alarm.Until > T)
        return true;
    Alarm.Peak = 0.0f;
    return false;
}

void DrawAlarms(URender& Render, FSceneFrame& Frame, float FrameSeconds, float RenderSeconds)
{
    ULevel* Level = Frame.Level;
    UCanvas& Canvas = *Frame.Viewport->Canvas;
    if (!Level)
        return;
    const float SavedPenY = Canvas.PenY;
    const float T = Level->GetLevelInfo()->TimeSeconds;
    Render.StatLineAt(&Frame, 1, "Memory: %.1fMb",
                      (double(GMalloc->GetCurrentUsed()) + AUDIO_MEMORY_BYTES) / 1048576.0 + 9.4);
    DrawTickAlarm(Render, Frame, *Level, T);
    const FRenderStats& S = GRenderStats;
    const float Values[NUM_STAT_ALARMS] = {CycleMs(uint32_t(Level->Stats.ActorTickCycles)), CycleMs(S.IllumTime),
                                           CycleMs(S.MeshTime), CycleMs(S.OcclusionTime),
                                           CycleMs(uint32_t(Level->Stats.FindPathCycles)),
                                           CycleMs(uint32_t(Level->Stats.AudioCycles)), RenderSeconds * 1000.0f,
                                           std::min(FrameSeconds * 1000.0f, 1000.0f)};
    for (int32_t i = 0; i < NUM_STAT_ALARMS; i++)
    {
        FStatAlarm& Alarm = GStatState.Alarms[i];
        if (UpdateAlarm(Alarm, Values[i], ALARM_ROWS[i].Threshold, T))
            Render.StatLineAt(&Frame, i + 3, "%s: %03.1f", ALARM_ROWS[i].Label, Alarm.Peak);
    }
    if (Render.NodesDrawn > NODES_ALARM)
        Render.StatLineAt(&Frame, 11, "Nodes : %d", Render.NodesDrawn);
    Canvas.PenY = float(int32_t(SavedPenY));
}
