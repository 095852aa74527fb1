// The demo driver: its setting, opening a demo for recording or playback, its commands while a
// demo runs, and closing the file.
#include <cstddef>

#include "CoreGlobals.h"
#include "Net/VoLevelDrivers.h"
#include "VoEngine.h"
#include "VoFile.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoProp.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t DEMO_NET_SPEED = 1000000;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A package lays the setting out where the net driver's members end.
constexpr size_t SPECTATOR_CLASS_OFFSET = offsetof(UDemoRecDriver, DemoSpectatorClass);
// The property is registered at this raw offset, so a member declared ahead of DemoSpectatorClass
// would shift it and stop the build here.
static_assert(SPECTATOR_CLASS_OFFSET == sizeof(UNetDriver));
#pragma GCC diagnostic pop

// A demo link for the URL, with the demo's net speed; the caller sets its state.
UDemoRecConnection* NewDemoConnection(UDemoRecDriver* Driver, const FTravelURL& URL)
{
    auto* Connection = static_cast<UDemoRecConnection*>(
        UObject::ConstructObject(UDemoRecConnection::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0,
                                 nullptr, GError));
    Connection->InitConnection(Driver, URL);
    Connection->CurrentNetSpeed = DEMO_NET_SPEED;
    return Connection;
}

// What a server records: a spectator stands in for the viewer, and the game engine maps the
// level's packages.
void MapServerLevel(UDemoRecDriver* Driver, ULevel* Level, UGameEngine* Engine)
{
    UClass* Spectator = UObject::LoadClass(APlayerPawn::StaticClass(), nullptr, "Engine.DemoRecSpectator", nullptr,
                                           LOAD_FatalOnFail, nullptr);
    AActor* Spawned = Level->SpawnActor(Spectator, NAME_None, nullptr, nullptr, FVector(), FRotator());
    if (!Spawned || !Spawned->IsA(APlayerPawn::StaticClass()))
        appErrorf("Cast of %s to %s failed", Spawned ? Spawned->GetQualifiedName() : "NULL", "PlayerPawn");
    Engine->BuildServerPackageMap(Driver, Level);
}
} // namespace

void UDemoRecDriver::StaticConstructor(UObject* DefaultObject)
{
    DeclareCppProperty<UStrProperty>(DefaultObject->GetClass(), FName("DemoSpectatorClass"),
                                     static_cast<int32_t>(SPECTATOR_CLASS_OFFSET), "Client", CPF_Config);
}

void UDemoRecDriver::ConstructFields()
{
    UNetDriver::ConstructFields();
    UClass* Class = GetClass();
    // The class's defaults block may end before this setting. It is read only when the whole
    // string lies inside the block; otherwise the field stays as constructed.
    if (Class->Defaults.Num() >= static_cast<int32_t>(SPECTATOR_CLASS_OFFSET + sizeof(FString)))
        DemoSpectatorClass = *reinterpret_cast<const FString*>(Class->Defaults.GetData() + SPECTATOR_CLASS_OFFSET);
}

void UDemoRecDriver::BeginDemo(const FTravelURL& URL)
{
    // The URL's map part is the demo's file name. Recording and playback both count frames from
    // zero, which makes a record's frame comparable with FrameNum when it is read back.
    DemoFilename = URL.Map;
    Time = 0.0;
    FrameNum = 0;
}

UBOOL UDemoRecDriver::InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error)
{
    if (!UNetDriver::InitServer(InNotify, URL, Error))
        return 0;
    BeginDemo(URL);
    UDemoRecConnection* Demo = NewDemoConnection(this, URL);
    // A recording has no peer to wait for, so its link is open from the start.
    Demo->State = USOCK_Open;
    Demo->ResetOutPacket();
    ClientConnections.AddItem(Demo);
    // The writer must exist before the welcome below: whatever the link sends goes to WriteRecord,
    // which uses the archive without a null test.
    DemoFileArchive = GFileManager->CreateFileWriter(*DemoFilename, 0, GNull);
    if (!DemoFileArchive)
    {
        Error = FString::Printf("Couldn't open demo file %s for writing", *DemoFilename);
        return 0;
    }
    ULevel* Level = Notify->NotifyGetLevel();
    check(Level);
    UGameEngine* Engine = CastEngineToGameEngine(Level->Engine);
    const uint8_t NetMode = Level->GetLevelInfo()->NetMode;
    // A client records what its own server link delivers, so it takes over that link's package
    // map. Any other mode builds a map from the level and spawns a spectator.
    if (NetMode == NM_Client)
        MasterMap->Copy(Level->NetDriver->ServerConnection->PackageMap);
    else
        MapServerLevel(this, Level, Engine);
    Demo->CreateChannel(CHTYPE_Control, 1, 0);
    // Standalone and client games are welcomed as CLIENTDEMO, the remaining net modes as
    // SERVERDEMO. A standalone game thus gets the client name although its map was built by
    // MapServerLevel.
    Level->WelcomePlayer(Demo, NetMode != NM_Standalone && NetMode != NM_Client ? "SERVERDEMO" : "CLIENTDEMO");
    return 1;
}

UBOOL UDemoRecDriver::InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error)
{
    if (!UNetDriver::InitClient(InNotify, URL, Error))
        return 0;
    BeginDemo(URL);
    // Its packet writer stays as constructed, without room: the client side's replies go nowhere.
    UDemoRecConnection* Playback = NewDemoConnection(this, URL);
    // While pending, ReadRecords passes on one packet a tick, until attaching the player opens the
    // link.
    Playback->State = USOCK_Pending;
    ServerConnection = Playback;
    DemoFileArchive = GFileManager->CreateFileReader(*DemoFilename, 0, GNull);
    if (!DemoFileArchive)
    {
        Error = FString::Printf("Couldn't open demo file %s for reading", *DemoFilename);
        return 0;
    }
    ThirdPerson = URL.HasOption("3rdperson");
    // Records then fall due by their time instead of their frame, and WaitForRecordTime returns at
    // once. With noframecap they still go by frame, but without the wait.
    TimeBased = URL.HasOption("timebased");
    NoFrameCap = URL.HasOption("noframecap");
    return 1;
}

void UDemoRecDriver::CloseTransport()
{
    GLog->Log("Closing down demo driver.");
    delete DemoFileArchive;
    // ReadRecords takes a null archive as a closed transport and ends the playback, and a second
    // close deletes nothing.
    DemoFileArchive = nullptr;
}

void UDemoRecDriver::TickReceive(float DeltaSeconds)
{
    UNetDriver::TickReceive(DeltaSeconds);
    // The count advances before reading, so the first tick already runs as frame 1 and takes
    // records stamped 0 or 1.
    FrameNum++;
    if (ServerConnection && (ServerConnection->State == USOCK_Pending || ServerConnection->State == USOCK_Open))
        ReadRecords();
}

UBOOL UDemoRecDriver::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // While a demo is active these commands only report it, and count as handled so that no second
    // demo starts from here.
    if (ParseCommand(Cmd, "DEMOREC") || ParseCommand(Cmd, "DEMOPLAY"))
    {
        Ar.Logf(ServerConnection ? "Demo playback currently active: %s" : "Demo recording currently active: %s",
                *DemoFilename);
        return 1;
    }
    if (!ParseCommand(Cmd, "STOPDEMO"))
        return 0;
    Ar.Logf("Demo %s stopped", *DemoFilename);
    if (ServerConnection)
    {
        // Playback is only marked closed: TickReceive then reads no more records, and the driver
        // itself stays.
        ServerConnection->State = USOCK_Closed;
        return 1;
    }
    ULevel* Level = Notify->NotifyGetLevel();
    check(Level);
    check(Level->DemoRecDriver==this);
    // The level lets go of the driver before it is deleted. After the delete no member may be
    // touched, which is why the file name is logged first.
    Level->DemoRecDriver = nullptr;
    delete this;
    return 1;
}
