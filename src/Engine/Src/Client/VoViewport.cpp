// The viewport's references and its command handler, and the client's flush of the viewports'
// render devices.
#include "VoClientClasses.h"

void UViewport::Serialize(FArchive& Ar)
{
    UPlayer::Serialize(Ar);
    Ar << Console << Canvas << RenDev << Input;
}

// The viewport's own commands, the console's script commands and the player's fallback
// chain come with the viewport's window and drawing.
UBOOL UViewport::Exec(const char* Cmd, FOutputDevice& Ar)
{
    return (Input && Input->Exec(Cmd, Ar)) || (RenDev && RenDev->Exec(Cmd, Ar));
}

void UClient::Flush()
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        if (Viewports(i) && Viewports(i)->RenDev)
            Viewports(i)->RenDev->Flush(1);
    }
}
