// The game engine's side of a pending level (VoGameEnginePending.h).
#include "VoGameEnginePending.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLinker.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoZoneClasses.h"

namespace
{
// Drives a connection from the first attempt to a joined level. NewNetPendingLevel makes the
// pending level, and TickPendingLevel then ticks it until it fails or is ready, while
// PendingProgressLines builds the text shown meanwhile. A ready one goes through LoadMap and,
// unless it plays alone, SendJoin. The package helpers work on the package map of the server
// connection, and TakePendingDrivers hands the drivers to the new level.
constexpr float DRIVER_FAILED_SECONDS = 6.0f;
constexpr float CONNECTION_FAILED_SECONDS = 4.0f;
constexpr uint8_t LEVACT_Connecting = 3;
constexpr int32_t PROGRESS_LINE_SIZE = 256;
// Open only, imports verified afterwards, broken imports logged; a compiled-in package needs
// no file; failures thrown.
constexpr uint32_t PENDING_PACKAGE_LOAD_FLAGS =
    LOAD_AllowBrokenImports | LOAD_NoVerify | LOAD_NoCreate | LOAD_AllowCompiledIn | LOAD_Throw;

FString CutToLine(const FString& Text)
{
    // At most 255 characters come back: a text of 255 stays whole, one of 300 loses its last 45.
    return Text.Len() < PROGRESS_LINE_SIZE ? Text : Text.Left(PROGRESS_LINE_SIZE - 1);
}

// A server's failure waits for the player, with the command that tries again; a demo's, which
// has no server to try again, shows for a while.
void ReportFailure(UGameEngine* Engine, UPendingLevel* Pending)
{
    if (Pending->URL.Host.Len())
        ShowConnectionFailure(Engine, Pending->FailureText, "RetryConnect", Pending->URL);
    else
        Engine->SetProgress(LocalizeError("ConnectionFailed", "Engine"), *Pending->FailureText,
                            CONNECTION_FAILED_SECONDS);
    // The localised text serves as the format, so every translation must take two strings: the URL
    // first, then the failure.
    const FString Format = LocalizeError("Pending", "Engine");
    GLog->Logf(NAME_Log, *Format, *Pending->URL.ToString(), *Pending->FailureText);
}

// The map of a ready pending level: loaded, then joined unless the player plays alone; the
// new level owns the drivers from then on.
void EnterPendingMap(UGameEngine* Engine, UPendingLevel* Pending)
{
    FString Error;
    Engine->LoadMap(Pending->URL, Pending, nullptr, Error);
    // LoadMap's failure is known only by a non-empty Error. Returning here leaves the driver
    // pointers with the pending level.
    if (Error.Len())
    {
        const FString Failed = LocalizeError("ConnectionFailed", "Engine");
        Engine->SetProgress(*Failed, *Error, CONNECTION_FAILED_SECONDS);
        return;
    }
    if (Pending->LonePlayer)
        return;
    Engine->GLevel->GetLevelInfo()->LevelAction = LEVACT_Connecting;
    if (Engine->GEntry)
        Engine->GEntry->GetLevelInfo()->LevelAction = LEVACT_Connecting;
    if (Engine->Client)
        Engine->Client->Tick();
    Pending->SendJoin();
    // TickPendingLevel calls CancelPending right after this, so the pending level must no longer
    // point at drivers that the new level owns.
    Pending->NetDriver = nullptr;
    Pending->DemoRecDriver = nullptr;
}
}

UPendingLevel* NewNetPendingLevel(UGameEngine* Engine, const FTravelURL& URL)
{
    UNetPendingLevel* Pending = UNetPendingLevel::Create(Engine, URL);
    if (Pending->NetDriver)
        return Pending;
    // The reason is read from the pending level itself, so it has to be shown before the delete.
    Engine->SetProgress("Networking Failed", *Pending->FailureText, DRIVER_FAILED_SECONDS);
    delete Pending;
    return nullptr;
}

void TickPendingLevel(UGameEngine* Engine, float DeltaSeconds)
{
    UPendingLevel* Pending = Engine->GPendingLevel;
    Pending->Tick(DeltaSeconds);
    // Failure is tested first: a level that has logged in but also carries a failure text is
    // reported, not entered.
    if (Pending->FailureText.Len())
        ReportFailure(Engine, Pending);
    else if (Pending->LoginSucceeded && !Pending->PackagesMissing && !Pending->JoinSent)
        EnterPendingMap(Engine, Pending);
    else
        return;
    // Reached after a failure and after an attempt to enter the map; a level still waiting has
    // returned above.
    Engine->CancelPending();
}

void PendingProgressLines(UPendingLevel* Pending, FString& Line1, FString& Line2)
{
    if (Pending->DemoRecDriver)
    {
        Line1 = FString();
        Line2 = CutToLine(Pending->URL.Map);
        return;
    }
    Line1 = CutToLine(LocalizeProgress("ConnectingText", "Engine"));
    const FString Format = LocalizeProgress("ConnectingURL", "Engine");
    // The server serves a map of its own, whatever the URL asked for: the welcome names it.
    const FString Map = Pending->LoginSucceeded ? Pending->URL.Map : FString();
    Line2 = CutToLine(FString::Printf(*Format, *HostAndPort(Pending->URL), *Map));
}

void VerifyPendingPackages(UPendingLevel* Pending)
{
    UPackageMap* Map = Pending->GetDriver()->ServerConnection->PackageMap;
    UObject::BeginLoad();
    try
    {
        // Every linker is opened before any import is verified, so a package may import from one
        // that stands later in the list.
        for (int32_t i = 0; i < Map->List.Num(); i++)
        {
            FPackageInfo& Info = Map->List(i);
            Info.Linker = UObject::OpenPackageLinker(Info.Parent, nullptr, PENDING_PACKAGE_LOAD_FLAGS, nullptr, &Info.Guid);
        }
        for (int32_t i = 0; i < Map->List.Num(); i++)
        {
            if (ULinkerLoad* Linker = Map->List(i).Linker)
                Linker->VerifyImports();
        }
    }
    catch (...)
    {
        // Balances BeginLoad on the failure path too, before the caller gets the exception.
        UObject::EndLoad();
        throw;
    }
    UObject::EndLoad();
}

void SendHaveLines(UPendingLevel* Pending)
{
    UNetConnection* Server = Pending->GetDriver()->ServerConnection;
    // Must come before the loop, which compares the generations.
    Server->PackageMap->Compute();
    for (int32_t i = 0; i < Server->PackageMap->List.Num(); i++)
    {
        const FPackageInfo& Info = Server->PackageMap->List(i);
        // With local generation 2 and remote 3 the line ends in GEN=2; with 3 and 3 nothing is
        // sent.
        if (Info.LocalGeneration != Info.RemoteGeneration)
            Server->Logf("HAVE GUID=%08X%08X%08X%08X GEN=%i", Info.Guid.A, Info.Guid.B, Info.Guid.C, Info.Guid.D,
                         Info.LocalGeneration);
    }
}

void TakePendingDrivers(UPendingLevel* Pending, ULevel* Level)
{
    Level->NetDriver = Pending->NetDriver;
    Level->DemoRecDriver = Pending->DemoRecDriver;
    // Either driver may be null, so each is checked before its Notify is set.
    if (Level->NetDriver)
        Level->NetDriver->Notify = Level;
    if (Level->DemoRecDriver)
        Level->DemoRecDriver->Notify = Level;
}
