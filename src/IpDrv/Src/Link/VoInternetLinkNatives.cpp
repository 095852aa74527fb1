// The natives of the internet link: the last socket error, the local address, addresses as
// text, URLs taken apart, host-name lookups and the answer to a master server's challenge.
#include <arpa/inet.h>

#include "VoLinkPrivate.h"
#include "VoTravelURL.h"

VO_IPDRV_NATIVE(AInternetLink, GetLastError)
{
    P_FINISH;
    *static_cast<int32_t*>(Result) = FSocketLayer::LastError();
}

VO_IPDRV_NATIVE(AInternetLink, GetLocalIP)
{
    P_GET_REF(FIpAddr, Addr);
    P_FINISH;
    uint32_t Local = 0;
    FindLocalAddress(Stack, Local);
    Addr->Addr = static_cast<int32_t>(ntohl(Local));
    Addr->Port = 0;
}

VO_IPDRV_NATIVE(AInternetLink, IpAddrToString)
{
    FIpAddr Addr{};
    Stack.Step(Stack.Object, &Addr);
    P_FINISH;
    *static_cast<FString*>(Result) = FSocketLayer::AddressText(htonl(static_cast<uint32_t>(Addr.Addr))) +
                                     FString::Printf(":%i", Addr.Port);
}

VO_IPDRV_NATIVE(AInternetLink, IsDataPending)
{
    P_FINISH;
    *static_cast<UBOOL*>(Result) = static_cast<AInternetLink*>(Context)->DataPending != 0;
}

VO_IPDRV_NATIVE(AInternetLink, ParseURL)
{
    P_GET_STR(Text);
    P_GET_STR_REF(Address);
    P_GET_INT_REF(Port);
    P_GET_STR_REF(LevelName);
    P_GET_STR_REF(EntryName);
    P_FINISH;
    const FTravelURL URL(nullptr, *Text, TRAVEL_Fresh);
    *Address = URL.Host;
    *Port = URL.Port;
    *LevelName = URL.Map;
    *EntryName = URL.Portal;
    *static_cast<UBOOL*>(Result) = 1;
}

// A dotted number answers at once; a name is looked up on a thread of its own and answered by
// the tick. The broadcast address is no host.
VO_IPDRV_NATIVE(AInternetLink, Resolve)
{
    P_GET_STR(Domain);
    P_FINISH;
    auto* Link = static_cast<AInternetLink*>(Context);
    const uint32_t Dotted = inet_addr(*Domain);
    if (Dotted != INADDR_NONE)
        return Link->RaiseResolved(Dotted);
    if (!appStricmp(*Domain, "255.255.255.255"))
        return Link->RaiseResolveFailed();
    // A lookup still running is never delivered; its thread may still write the record.
    FSocketLayer::Orphan(Link->PrivateResolveInfo);
    Link->PrivateResolveInfo = new FResolveInfo(*Domain);
}

VO_IPDRV_NATIVE(AInternetLink, Validate)
{
    P_GET_STR(Challenge);
    P_GET_STR(GameName);
    P_FINISH;
    *static_cast<FString*>(Result) = ComputeValidation(*Challenge);
}
