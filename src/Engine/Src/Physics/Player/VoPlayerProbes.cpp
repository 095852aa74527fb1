// The kind of an obstacle that the player's probes meet.
#include "VoPlayerProbes.h"

#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

int32_t GLastStepNode = NO_STEP_NODE;

void ResetLastStepNode()
{
    GLastStepNode = NO_STEP_NODE;
}

UTexture* HitSurfaceTexture(const AActor& Actor, const FCollisionHit& Hit)
{
    // A mover's hit names a node of the mover's own brush.
    const UModel* HitModel = Cast<UModel>(Hit.Primitive);
    const UModel& Model = HitModel ? *HitModel : *Actor.XLevel->Model;
    return Model.Surfs(Model.Nodes(Hit.Item).Surf).Texture;
}

ESurfaceHit ClassifySurfaceHit(const FCollisionHit& Hit)
{
    if (!Hit.Actor || Hit.Item < 0)
        return SURFHIT_None;
    if (Hit.Actor->IsA(AMover::StaticClass()))
        return SURFHIT_Mover;
    if (!Hit.Actor->IsA(ALevelInfo::StaticClass()))
        return SURFHIT_Actor;
    const UTexture* Texture = HitSurfaceTexture(*Hit.Actor, Hit);
    return Texture && Texture->ClimbType == 1 ? SURFHIT_Ladder : SURFHIT_Level;
}
