// The demo link: its records as packets leave, and the viewer a playback attaches.
#include "CoreGlobals.h"
#include "Net/VoNetPrivate.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint8_t MUSIC_TRANSITION_INSTANT = 3;

// Where a demo's spectator stands: the first player start of the level, else the origin.
void SpectatorPlace(ULevel* Level, FVector& Location, FRotator& Rotation)
{
    // Returns at the first start in actor order. With no start in the level nothing is written, so
    // the values the caller constructed stand.
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (auto* Start = Cast<APlayerStart>(Level->Actors(i)))
        {
            Location = Start->Location;
            Rotation = Start->Rotation;
            return;
        }
    }
}

void TakeLevelMusic(APlayerPawn* Pawn)
{
    ALevelInfo* Info = Pawn->Level;
    Pawn->Song = Info->Song;
    Pawn->SongSection = Info->SongSection;
    Pawn->CdTrack = Info->CdTrack;
    Pawn->Transition = MUSIC_TRANSITION_INSTANT;
}

UDemoRecDriver* DemoDriverOf(UNetConnection* Connection)
{
    // The cast is unchecked: it holds only for a link whose driver is a demo driver.
    // AttachLocalPlayer tests that with Cast before it calls AttachSpectator.
    return static_cast<UDemoRecDriver*>(Connection->Driver);
}
} // namespace

UDemoRecConnection::UDemoRecConnection()
{
    // ReadRecords rejects any record longer than this same bound, so a packet kept within it can
    // be played back.
    MaxPacket = DEMO_MAX_PACKET;
    AcksInternal = 1;
}

void UDemoRecConnection::SendPacketBytes(uint8_t* Data, int32_t Count)
{
    // A server connection on the driver means playback. Only a recording link turns its packets
    // into records; a playback link drops them here.
    if (!Driver->ServerConnection)
        DemoDriverOf(this)->WriteRecord(Data, Count);
}

void UDemoRecConnection::FlushPacket()
{
    if (!Driver->ServerConnection)
        UNetConnection::FlushPacket();
}

void UDemoRecConnection::AttachLocalPlayer(APlayerPawn* Pawn)
{
    auto* Demo = Cast<UDemoRecDriver>(Driver);
    APlayerPawn* Viewer = Pawn;
    // The third person path skips the base attach altogether, so AttachSpectator has to bind the
    // viewport and set State and Actor itself.
    if (Demo && Demo->ThirdPerson)
        Viewer = AttachSpectator(Pawn);
    else
        UNetConnection::AttachLocalPlayer(Pawn);
    TakeLevelMusic(Viewer);
}

APlayerPawn* UDemoRecConnection::AttachSpectator(APlayerPawn* Pawn)
{
    UDemoRecDriver* Demo = DemoDriverOf(this);
    const FString ClassName = Demo->DemoSpectatorClass.Len() ? Demo->DemoSpectatorClass
                                                             : FString(UDemoRecDriver::DEFAULT_SPECTATOR_CLASS);
    UClass* SpectatorClass = LoadClass(APlayerPawn::StaticClass(), nullptr, *ClassName, nullptr, LOAD_None, nullptr);
    check(SpectatorClass);
    check(Pawn);
    ULevel* Level = Pawn->XLevel;
    FVector Location;
    FRotator Rotation;
    SpectatorPlace(Level, Location, Rotation);
    AActor* Spawned = Level->SpawnActor(SpectatorClass, NAME_None, nullptr, nullptr, Location, Rotation, nullptr, 1);
    auto* Spectator = Cast<APlayerPawn>(Spawned);
    if (!Spectator)
        appErrorf("Cast of %s to %s failed", Spawned ? Spawned->GetQualifiedName() : "NULL", "PlayerPawn");
    check(Level->Engine->Client);
    check(Level->Engine->Client->Viewports.Num());
    UViewport* Viewport = Level->Engine->Client->Viewports(0);
    // The pawn that held the viewport lets go of it first, or two pawns would refer to the same
    // player.
    if (Viewport->Actor)
        Viewport->Actor->Player = nullptr;
    Spectator->AttachPlayer(Viewport);
    Spectator->bAdmin = 1;
    Spectator->bNetOwner = 1;
    Spectator->Physics = PHYS_Flying;
    Spectator->Role = ROLE_Authority;
    Spectator->ShowFlags = LOCAL_PLAYER_SHOW_FLAGS;
    Spectator->RendMap = LOCAL_PLAYER_REND_MAP;
    Viewport->Input->ResetInput();
    // Leaving the pending state lets ReadRecords go on through all records due in a tick instead
    // of one packet, and keeps AttachArrivedPlayer from attaching a second time.
    State = USOCK_Open;
    Actor = Spectator;
    return Spectator;
}
