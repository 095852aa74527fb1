// The natives through which script reaches the engine around it: console commands with their
// output, a player's travel to another URL, and the system clipboard.
#include "FStringOutputDevice.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoMd5.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"

namespace
{
constexpr int32_t MD5_DIGEST_SIZE = 16;

UEngine* EngineOf(const AActor* Actor)
{
    return Actor->XLevel ? Actor->XLevel->Engine : nullptr;
}

void DigestText(FMD5Context& Context, const FString& Text)
{
    appMD5Update(&Context, reinterpret_cast<const uint8_t*>(*Text), Text.Len());
}

// "?Checksum=" and the MD5 of the player's name followed by the world secret, in lowercase
// hexadecimal: the server checks it against the player it expects.
FString TravelChecksum(const APlayerPawn* Pawn)
{
    FMD5Context Context;
    appMD5Init(&Context);
    if (Pawn->PlayerReplicationInfo)
        DigestText(Context, Pawn->PlayerReplicationInfo->PlayerName);
    DigestText(Context, Pawn->ngWorldSecret);
    uint8_t Digest[MD5_DIGEST_SIZE];
    appMD5Final(Digest, &Context);
    FString Text("?Checksum=");
    for (const uint8_t Byte : Digest)
        Text += *FString::Printf("%02x", Byte);
    return Text;
}
}

// Everything the command printed; "" for an actor outside a game engine's level.
VO_ENGINE_NATIVE(AActor, ConsoleCommand)
{
    P_GET_STR(Command);
    P_FINISH;
    FStringOutputDevice Output;
    if (UEngine* Engine = EngineOf(static_cast<AActor*>(Context)))
        Engine->Exec(*Command, Output);
    *static_cast<FString*>(Result) = static_cast<const FString&>(Output);
}

VO_ENGINE_NATIVE(APlayerPawn, ClientTravel)
{
    P_GET_STR(URL);
    P_GET_BYTE_OPTX(TravelType, TRAVEL_Fresh);
    P_GET_UBOOL_OPTX(bItems, 0);
    P_FINISH;
    auto* Pawn = static_cast<APlayerPawn*>(Context);
    // Nobody to travel: a player that left, a pawn no player ever had. Worth a line, as the
    // script meant someone to go.
    if (!Pawn->Player)
    {
        Stack.Logf("ClientTravel to %s: %s has no player and stays", *URL, Pawn->GetName());
        return;
    }
    // A remote player's travel goes to its client as a remote call; one that runs here could
    // not be sent (its package does not replicate it, or its condition failed), and a server
    // travels no network connection.
    if (!Pawn->Player->IsA(UViewport::StaticClass()))
    {
        Stack.Logf("ClientTravel to %s: the player %s is not a viewport and the call did not reach its client",
                   *URL, Pawn->Player->GetName());
        return;
    }
    Pawn->CallEvent(Pawn->FindFunctionOrFail(ENGINE_PreClientTravel), nullptr);
    // The event's script may have let the player go.
    UEngine* Engine = EngineOf(Pawn);
    if (!Pawn->Player || !Engine)
        return;
    const FString Completed = URL + TravelChecksum(Pawn);
    Engine->SetClientTravel(Pawn->Player, *Completed, bItems, static_cast<ETravelType>(TravelType));
}

VO_ENGINE_NATIVE(APlayerPawn, CopyToClipboard)
{
    P_GET_STR(Text);
    P_FINISH;
    appClipboardCopy(*Text);
}

VO_ENGINE_NATIVE(APlayerPawn, PasteFromClipboard)
{
    P_GET_STR(Unused);
    P_FINISH;
    *static_cast<FString*>(Result) = appClipboardPaste();
}
