// The blocking rule between two actors: the world blocks what collides with it, brushes block
// by their own flags, and two other actors block each other only when each blocks the other's kind.
#include "VoBrushClasses.h"
#include "VoItemClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
bool IsBrush(const AActor* Actor)
{
    return Actor->Brush && Actor->IsA(ABrush::StaticClass());
}

bool IsPlayerWithViewport(const AActor* Actor)
{
    const auto* Player = Cast<APlayerPawn>(const_cast<AActor*>(Actor));
    return Player && Player->Player;
}

bool BrushBlocks(const AActor* Brush, const AActor* Other)
{
    if (!Other->bCollideWorld)
        return false;
    return IsPlayerWithViewport(Other) ? Brush->bBlockPlayers : Brush->bBlockActors;
}

bool IsPlayerLike(const AActor* Actor)
{
    return IsPlayerWithViewport(Actor) || Actor->IsA(AProjectile::StaticClass());
}

bool BlocksKindOf(const AActor* Blocker, const AActor* Other)
{
    return IsPlayerLike(Other) ? Blocker->bBlockPlayers : Blocker->bBlockActors;
}
}

UBOOL AActor::IsBlockedBy(const AActor* Other) const
{
    if (Other == Level)
        return bCollideWorld;
    if (IsBrush(Other))
        return BrushBlocks(Other, this);
    if (IsBrush(this))
        return BrushBlocks(this, Other);
    return BlocksKindOf(Other, this) && BlocksKindOf(this, Other);
}
