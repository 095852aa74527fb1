// The script base of the internet links: its construction, its end, and the delivery of a
// finished host-name lookup by its tick.
#include <arpa/inet.h>

#include "CoreGlobals.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"

void AInternetLink::ConstructFields()
{
    LinkMode = LINKMODE_Text;
    ReceiveMode = RECEIVE_Event;
    DataPending = 0;
    Port = 0;
    Socket = INVALID_SOCKET_HANDLE;
    RemoteSocket = INVALID_SOCKET_HANDLE;
    PrivateResolveInfo = nullptr;
    FString Ignored; // the TCP natives ask the layer again whether it came up
    FSocketLayer::Init(Ignored);
}

void AInternetLink::Destroy()
{
    FSocketLayer::Orphan(PrivateResolveInfo);
    PrivateResolveInfo = nullptr;
    Super::Destroy();
}

void AInternetLink::RaiseResolved(uint32_t AddrNetOrder)
{
    FResolvedParms Parms{};
    Parms.Addr.Addr = static_cast<int32_t>(ntohl(AddrNetOrder));
    Parms.Addr.Port = 0;
    CallEvent(FindFunctionOrFail(FName("Resolved")), &Parms);
}

void AInternetLink::RaiseResolveFailed()
{
    FNoEventParms Parms;
    CallEvent(FindFunctionOrFail(FName("ResolveFailed")), &Parms);
}

int32_t AInternetLink::Tick(float DeltaSeconds, ELevelTickType TickType)
{
    const int32_t Ticked = Super::Tick(DeltaSeconds, TickType);
    if (!IsBeingDeleted())
        DeliverResolve();
    return Ticked;
}

void AInternetLink::DeliverResolve()
{
    FResolveInfo* Info = PrivateResolveInfo;
    if (!Info || !Info->IsDone())
        return;
    PrivateResolveInfo = nullptr; // an event's script may resolve again
    const bool Found = !Info->ErrorText[0];
    if (Found)
        GLog->Logf("Resolved %s (%s)", Info->HostName, *FSocketLayer::AddressText(Info->Addr));
    else
        GLog->Logf("AInternetLink Resolve failed: %s", Info->ErrorText);
    const uint32_t Addr = Info->Addr;
    delete Info;
    if (Found)
        RaiseResolved(Addr);
    else
        RaiseResolveFailed();
}
