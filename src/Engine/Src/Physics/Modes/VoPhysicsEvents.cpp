// The script events of the moving modes, and what an actor outside every zone receives.
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "Physics/VoPawnMoves.h"

// The reply comes back in the parameter block, which starts with 0 there: an event that sets no
// reply yields 0.
int32_t AActor::EventChangePhysics(uint8_t NewPhysics)
{
    FChangePhysicsParms Parms{NewPhysics, 0};
    CallEvent(FindFunctionOrFail(ENGINE_ChangePhysics), &Parms);
    return Parms.ReturnValue;
}

void AActor::EventFalling()
{
    SendActorEvent(this, ENGINE_Falling);
}

void AActor::EventLanded(const FVector& HitNormal)
{
    FLandedParms Parms{HitNormal};
    CallEvent(FindFunctionOrFail(ENGINE_Landed), &Parms);
}

void EventHitWall(AActor& Actor, const FVector& HitNormal, AActor* Wall)
{
    FHitWallParms Parms{HitNormal, Wall};
    Actor.CallEvent(Actor.FindFunctionOrFail(ENGINE_HitWall), &Parms);
}

void EventMayFall(AActor& Actor)
{
    SendActorEvent(&Actor, ENGINE_MayFall);
}

void FallOutOfWorld(AActor& Actor, bool bLogs)
{
    // Only the message depends on bLogs and on authority; the event below is sent in either case.
    if (bLogs && Actor.Role == ROLE_Authority)
        GLog->Logf("%s fell out of the world!", Actor.GetName());
    SendActorEvent(&Actor, ENGINE_FellOutOfWorld);
}

// Asks about the zone at Point, not the one the actor is in, so the surface search can probe
// places the actor never visits. Where no zone is found, the level's own water flag decides.
bool IsWaterAt(const AActor& Actor, const FVector& Point)
{
    const AZoneInfo* Zone = Actor.XLevel->Model->ZoneRegionAt(Actor.Level, Point).Zone;
    return (Zone ? Zone : Actor.Level)->bZoneIsWater;
}
