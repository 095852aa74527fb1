// A connection's life: its set-up for a driver and a URL, the local player it takes on a
// client, its console commands, and its end.
#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoNetPrivate.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoProp.h"
#include "VoZoneClasses.h"

UNetConnection::UNetConnection()
{
}

namespace
{
// Read as each connection starts: a server's when its clients come.
const FDeferredOption PktLossSetting("PktLoss="), PktOrderSetting("PktOrder="), PktDupSetting("PktDup="),
    PktLagSetting("PktLag=");
// The player class's configured speed of that name ("LanSpeed", "InternetSpeed"), as its
// defaults hold it; 0 while no package declares it.
int32_t ConfiguredNetSpeed(const char* Name)
{
    UClass* Player = UPlayer::StaticClass();
    auto* Speed = Cast<UIntProperty>(Player->FindPropertyByName(Name));
    // The whole value must lie inside the defaults before it is copied: with 100 bytes held,
    // offset 96 is read and offset 98 gives 0.
    if (!Speed || Speed->Offset + static_cast<int32_t>(sizeof(int32_t)) > Player->Defaults.Num())
        return 0;
    int32_t Value = 0;
    appMemcpy(&Value, Player->Defaults.GetData() + Speed->Offset, sizeof(Value));
    return Value;
}
} // namespace

// Leaves State invalid, which CheckValid refuses, so no channel can be created yet; the overload
// below calls this, then sizes the packet writer and sets the state.
void UNetConnection::InitConnection(UNetDriver* InDriver, const FTravelURL& InURL)
{
    Driver = InDriver;
    URL = InURL;
    State = USOCK_Invalid;
    // The clocks start at the driver's present time, so that FlushPacket counts the keep-alive
    // interval from here.
    TimeLastReceived = Driver->Time;
    TimeLastSent = Driver->Time;
    TimeLastTicked = Driver->Time;
    StatPeriodBegin = Driver->Time;
    const char* CmdLine = appCmdLine();
    Parse(CmdLine, *PktLossSetting, PktLoss);
    Parse(CmdLine, *PktOrderSetting, PktOrder);
    Parse(CmdLine, *PktDupSetting, PktDup);
    Parse(CmdLine, *PktLagSetting, PktLag);
    // 0 when the player class declares no such speed; AttachLocalPlayer later copies it to the
    // viewport.
    CurrentNetSpeed = ConfiguredNetSpeed(URL.HasOption("LAN") ? "LanSpeed" : "InternetSpeed");
    auto* LevelMap = static_cast<UPackageMapLevel*>(
        ConstructObject(UPackageMapLevel::StaticClass(), this, NAME_None, 0, nullptr, GError));
    LevelMap->Connection = this;
    PackageMap = LevelMap;
}

void UNetConnection::InitConnection(UNetDriver* InDriver, int32_t InMaxPacket, EConnectionState InState,
                                    const FTravelURL& InURL)
{
    InitConnection(InDriver, InURL);
    MaxPacket = InMaxPacket;
    // Needs MaxPacket set first, as the writer is sized to MaxPacket * 8 bits: 512 bytes make
    // 4096.
    ResetOutPacket();
    State = InState;
}

void UNetConnection::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << PackageMap;
    for (UChannel*& Channel : Channels)
        Ar << Channel;
}

void UNetConnection::Destroy()
{
    GLog->Logf(NAME_NetComeGo, "Close %s %s", GetName(), appTimestamp());
    if (Channels[0])
    {
        Channels[0]->Close();
        // Sends at once whatever Close wrote to the packet, while the connection still belongs to
        // its driver.
        FlushPacket();
    }
    // A driver's server link, when it has one, must be this very connection; otherwise this stands
    // in ClientConnections exactly once.
    if (Driver && Driver->ServerConnection)
    {
        check(Driver->ServerConnection==this);
        Driver->ServerConnection = nullptr;
    }
    else if (Driver)
    {
        const int32_t Removed = Driver->ClientConnections.RemoveItem(this);
        check(Removed==1);
    }
    State = USOCK_Closed;
    // Walked from the end, so that a channel leaving the list as it is deleted shifts none still
    // to come.
    for (int32_t i = OpenChannels.Num() - 1; i >= 0; i--)
        delete OpenChannels(i);
    delete PackageMap;
    PackageMap = nullptr;
    Super::Destroy();
}

UBOOL UNetConnection::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(Cmd, "GETPING"))
    {
        // Seconds become whole milliseconds, cut rather than rounded: 0.0625 prints 62.
        Ar.Logf(" %i", static_cast<int32_t>(AverageLag * 1000.0f));
        return 1;
    }
    if (ParseCommand(Cmd, "GETLOSS"))
    {
        Ar.Logf(" %i", static_cast<int32_t>(InLossPercent));
        return 1;
    }
    return Super::Exec(Cmd, Ar);
}

// Works once per connection: State must be pending and ends open, so a second call fails the
// check.
void UNetConnection::AttachLocalPlayer(APlayerPawn* Pawn)
{
    UClient* Client = Pawn->XLevel->Engine->Client;
    check(Client);
    check(Client->Viewports.Num());
    UViewport* Viewport = Client->Viewports(0);
    // The pawn that had the viewport is unlinked before the new one attaches, or it would still
    // point at a player it has lost.
    if (Viewport->Actor)
        Viewport->Actor->Player = nullptr;
    Viewport->CurrentNetSpeed = CurrentNetSpeed; // the viewport's NETSPEED starts from what this link runs at
    Pawn->Role = ROLE_AutonomousProxy;
    Pawn->ShowFlags = LOCAL_PLAYER_SHOW_FLAGS;
    Pawn->RendMap = LOCAL_PLAYER_REND_MAP;
    Pawn->AttachPlayer(Viewport);
    Viewport->Input->ResetInput();
    Pawn->Level->LevelAction = 0;
    check(State==USOCK_Pending);
    Actor = Pawn;
    State = USOCK_Open;
}
