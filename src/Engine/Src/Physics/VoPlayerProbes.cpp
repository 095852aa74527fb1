// The kind of an obstacle that the player's probes meet.
#include "VoPlayerProbes.h"

#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

// Starts at the value that ResetLastStepNode puts back.
int32_t GLastStepNode = NO_STEP_NODE;

void ResetLastStepNode()
{
    GLastStepNode = NO_STEP_NODE;
}

UTexture* NodeTexture(const AActor& Actor, int32_t Node)
{
    const UModel& Model = *Actor.XLevel->Model;
    return Model.Surfs(Model.Nodes(Node).Surf).Texture;
}

// The order of the tests matters: Hit.Item is taken as a node index of the level's model only once
// the actor proves to be the level info. A node without a texture counts as plain level.
ESurfaceHit ClassifySurfaceHit(const FCollisionHit& Hit)
{
    if (!Hit.Actor || Hit.Item < 0)
        return SURFHIT_None;
    if (Hit.Actor->IsA(AMover::StaticClass()))
        return SURFHIT_Mover;
    if (!Hit.Actor->IsA(ALevelInfo::StaticClass()))
        return SURFHIT_Actor;
    const UTexture* Texture = NodeTexture(*Hit.Actor, Hit.Item);
    return Texture && Texture->ClimbType == 1 ? SURFHIT_Ladder : SURFHIT_Level;
}
