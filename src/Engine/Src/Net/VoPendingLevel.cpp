// Pending levels: the base that holds a travel's engine, URL and drivers, the net pending
// level's connection, greeting, tick and join, and what its driver asks of it about files.
#include "CoreGlobals.h"
#include "Net/VoLevelDrivers.h"
#include "VoEngine.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoNetPrivate.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"

UPendingLevel::UPendingLevel() : URL(nullptr)
{
}

void UPendingLevel::InitPending(UEngine* InEngine, const FTravelURL& InURL)
{
    Engine = InEngine;
    URL = InURL;
    FailureText = FString();
}

// Both drivers go before the base class's own Destroy, and each pointer is cleared once its driver
// is deleted.
void UPendingLevel::Destroy()
{
    delete NetDriver;
    NetDriver = nullptr;
    delete DemoRecDriver;
    DemoRecDriver = nullptr;
    UObject::Destroy();
}

void UPendingLevel::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << URL;
    // Only an archive that neither loads nor saves visits these pointers, so a saved pending level
    // carries its URL but no engine or drivers.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        Ar << Engine << NetDriver << DemoRecDriver;
}

void UPendingLevel::NotifyProgress(const char* Str1, const char* Str2, float Seconds)
{
    Engine->SetProgress(Str1, Str2, Seconds);
}

// The result comes back even when connecting failed; the caller can tell by a null NetDriver, with
// any reason InitClient gave in FailureText.
UNetPendingLevel* UNetPendingLevel::Create(UEngine* InEngine, const FTravelURL& InURL)
{
    auto* Pending = static_cast<UNetPendingLevel*>(
        ConstructObject(StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Pending->InitPending(InEngine, InURL);
    Pending->Connect();
    return Pending;
}

void UNetPendingLevel::Connect()
{
    NetDriver = NewConfiguredDriver("ini:Engine.Engine.NetworkDevice");
    if (!NetDriver->InitClient(this, URL, FailureText))
    {
        delete NetDriver;
        NetDriver = nullptr;
        return;
    }
    UNetConnection* Server = NetDriver->ServerConnection;
    // Both bounds are NET_PROTOCOL_VERSION, so the line reads MINVER=338 VER=338 and offers the
    // server a single version.
    Server->Logf("HELLO REVISION=0 MINVER=%i VER=%i", NET_PROTOCOL_VERSION, NET_PROTOCOL_VERSION);
    // Sends the greeting at once instead of leaving it to a later connection tick.
    Server->FlushPacket();
}

// Must not be called after a failed Connect, which leaves NetDriver null and would trip the first
// check.
void UNetPendingLevel::Tick(float DeltaSeconds)
{
    check(NetDriver);
    check(NetDriver->ServerConnection);
    if (NetDriver->ServerConnection->State == USOCK_Closed)
    {
        // The failure's line says why, where the link knows it.
        const FString& Reason = NetDriver->ServerConnection->CloseReason;
        // The first failure stands: a download error recorded earlier is not replaced by the
        // closing that follows it.
        if (!FailureText.Len())
            FailureText = Reason.Len() ? Reason : LocalizeError("ConnectionFailed", "Engine");
        return;
    }
    // This advances the driver's Time, against which the connection's tick then measures its
    // time-out and keep-alive.
    NetDriver->TickReceive(DeltaSeconds);
    NetDriver->TickConnections();
}

void UNetPendingLevel::SendJoin()
{
    JoinSent = 1;
    NetDriver->ServerConnection->Log("JOIN");
    NetDriver->ServerConnection->FlushPacket();
}

UBOOL UNetPendingLevel::NotifySendingFile(UNetConnection*, FGuid)
{
    GLog->Logf(NAME_DevNet, "%s", LocalizeError("RequestDenied", "Engine"));
    return 0;
}

// Only a download this pending level asked for counts: a success for a package that is not
// needed (the connection going while a download waits) changes nothing.
void UNetPendingLevel::NotifyReceivedFile(UNetConnection* Connection, int32_t PackageIndex, const char* Error)
{
    check(Connection->PackageMap->List.IsValidIndex(PackageIndex));
    FPackageInfo& Info = Connection->PackageMap->List(PackageIndex);
    // An empty Error means success, so the pointer itself must not be null. A failure leaves
    // PKG_Need and PackagesMissing as they were and requests nothing more.
    if (*Error)
    {
        if (!FailureText.Len())
        {
            const FString Format = LocalizeError("DownloadFailed", "Engine");
            FailureText = FString::Printf(*Format, Info.Parent ? Info.Parent->GetName() : "", Error);
        }
        return;
    }
    if (!NetDriver || Connection != NetDriver->ServerConnection || !(Info.PackageFlags & PKG_Need))
        return;
    // Flag and count change together, so a repeated success for one package cannot lower the count
    // twice. With two missing, the first success leaves PackagesMissing at 1 and requests the
    // other.
    Info.PackageFlags &= ~PKG_Need;
    PackagesMissing--;
    RequestNextPackage(Connection);
}

// Asks for one package at a time, the lowest index still flagged; with none flagged it does
// nothing. The flag stays set until the file arrives, so calling this earlier requests the same
// package again.
void UNetPendingLevel::RequestNextPackage(UNetConnection* Connection)
{
    for (int32_t i = 0; i < Connection->PackageMap->List.Num(); i++)
    {
        if (Connection->PackageMap->List(i).PackageFlags & PKG_Need)
        {
            Connection->RequestPackage(i);
            return;
        }
    }
}
