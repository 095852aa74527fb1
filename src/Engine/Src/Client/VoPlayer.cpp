// The player: whatever owns a player pawn.
#include "VoClientClasses.h"

#include "VoPawnClasses.h"

void UPlayer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Actor;
}

void UViewport::Serialize(FArchive& Ar)
{
    UPlayer::Serialize(Ar);
    Ar << Console << Canvas << RenDev << Input;
}

void UClient::Flush()
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        if (Viewports(i)->RenDev)
            Viewports(i)->RenDev->Flush(1);
    }
}
