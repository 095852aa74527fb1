// Ghosts: actors that the detail system takes out of the level without deleting them, and puts
// back later with none of their birth events.
#include "Actor/VoActorEvents.h"
#include "CoreGlobals.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoOutputDevice.h"
#include "VoZoneClasses.h"

namespace
{
// The first slot that the detail switch may empty.
constexpr int32_t FIRST_DETAIL_SLOT = 2;

// A light is counted as just drawn whenever it leaves the level or comes back.
void NoteLightSeen(AActor* Actor, double TimeSeconds)
{
    if (Actor->IsA(ALight::StaticClass()))
        Actor->LastRenderTime = static_cast<float>(TimeSeconds);
}
}

UBOOL ULevel::GhostActor(AActor* Actor)
{
    if (!Actor->bIsGhost && DestroyActor(Actor, 0, 1))
    {
        Actor->bIsGhost = 1;
        GhostActors.AddItem(Actor);
        NoteLightSeen(Actor, TimeSeconds);
        return 1;
    }
    GLog->Logf("ERROR: Failed to turn actor %s into a ghost", Actor->GetName());
    return 0;
}

UBOOL ULevel::ReviveGhost(AActor* Actor)
{
    if (Actor->bIsGhost && SpawnActor(Actor->GetClass(), Actor->Tag, Actor->Owner, nullptr, Actor->Location,
                                      Actor->Rotation, Actor, 1, 0, Actor) == Actor)
    {
        Actor->bIsGhost = 0;
        GhostActors.RemoveItem(Actor);
        NoteLightSeen(Actor, TimeSeconds);
        return 1;
    }
    GLog->Logf("ERROR: Failed to revive actor %s from a ghost", Actor->GetName());
    return 0;
}

void ULevel::UpdateDetailActors(UBOOL bFullDetail)
{
    ALevelInfo* Info = GetLevelInfo();
    if (GIsEditor || static_cast<UBOOL>(Info->bFullDetail) == (bFullDetail & 1))
        return;
    if (bFullDetail)
    {
        for (int32_t i = 0; i < GhostActors.Num(); i++)
        {
            AActor* Ghost = GhostActors(i);
            if (!Ghost->bDetailGhost)
                continue;
            Ghost->bDetailGhost = 0;
            if (ReviveGhost(Ghost))
                i--; // the revived ghost left the list
        }
    }
    else
    {
        // The level info and the default brush (the first two slots) stay whatever their
        // detail: the level is found and drawn through them.
        for (int32_t i = FIRST_DETAIL_SLOT; i < Actors.Num(); i++)
        {
            AActor* Actor = Actors(i);
            if (!Actor || Actor->bDeleteMe || Actor->RenderDetail > 1)
                continue;
            if (Actor->bDestroyWhenDormant)
            {
                DestroyActor(Actor);
            }
            else
            {
                Actor->bDetailGhost = 1;
                GhostActor(Actor);
            }
        }
    }
    Info->bFullDetail = bFullDetail & 1;
    if (Info->Game)
        SendActorEvent(Info->Game, ENGINE_DetailChange);
}
