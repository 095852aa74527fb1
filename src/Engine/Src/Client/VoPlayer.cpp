// The player: whatever owns a player pawn.
#include "VoClientClasses.h"

#include "VoPawnClasses.h"

void UPlayer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Actor;
}
