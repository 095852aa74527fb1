// The UDP link's natives: binding, and sending and reading datagrams of text or bytes.
// Addresses are script's, in host order. Without a socket they do nothing.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "VoLinkPrivate.h"

namespace
{
AUdpLink* LinkOf(UObject* Context)
{
    return static_cast<AUdpLink*>(Context);
}

// Whether the datagram left whole.
bool SendDatagram(const AUdpLink* Link, const FIpAddr& To, const void* Data, int32_t Count)
{
    const sockaddr_in Address = SocketAddressOf(To);
    return sendto(static_cast<FSocketHandle>(Link->Socket), Data, static_cast<size_t>(Count), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == Count;
}

// One datagram of at most Wanted bytes and its sender; 0 when none waits, on an error (logged)
// and without a socket.
int32_t ReadDatagram(const AUdpLink* Link, uint8_t* Buffer, int32_t Wanted, FIpAddr& From, const char* ErrorText)
{
    if (Link->Socket == INVALID_SOCKET_HANDLE)
        return 0;
    sockaddr_in Sender{};
    socklen_t Size = sizeof(Sender);
    const ssize_t Count = recvfrom(static_cast<FSocketHandle>(Link->Socket), Buffer,
                                   static_cast<size_t>(Wanted), 0,
                                   reinterpret_cast<sockaddr*>(&Sender), &Size);
    if (Count < 0)
    {
        if (FSocketLayer::LastError() != WSAEWOULDBLOCK_CODE)
            GLog->Logf("%s", ErrorText);
        return 0;
    }
    From = IpAddrOf(Sender);
    return static_cast<int32_t>(Count);
}
} // namespace

VO_IPDRV_NATIVE(AUdpLink, BindPort)
{
    P_GET_INT_OPTX(Port, 0);
    P_GET_UBOOL_OPTX(bUseNextAvailable, 0);
    P_FINISH;
    *static_cast<int32_t*>(Result) =
        BindLinkPort(*LinkOf(Context), Stack, {SOCK_DGRAM, "BindPort: ioctlsocket failed"}, Port, bUseNextAvailable);
}

VO_IPDRV_NATIVE(AUdpLink, SendText)
{
    FIpAddr To{};
    Stack.Step(Stack.Object, &To);
    P_GET_STR(Text);
    P_FINISH;
    AUdpLink* Link = LinkOf(Context);
    UBOOL& Sent = *static_cast<UBOOL*>(Result);
    Sent = 1;
    if (Link->Socket == INVALID_SOCKET_HANDLE || SendDatagram(Link, To, *Text, Text.Len()))
        return;
    Stack.Logf("SentText: sendto failed");
    Sent = 0;
}

// The result is true when the send FAILED and false when it succeeded (or there is no socket),
// the reverse of SendText: the game's scripts were written against this sense, so it stays.
VO_IPDRV_NATIVE(AUdpLink, SendBinary)
{
    FIpAddr To{};
    Stack.Step(Stack.Object, &To);
    P_GET_INT(Count);
    const FByteArrayArg Bytes = StepByteArrayArg(Stack);
    P_FINISH;
    AUdpLink* Link = LinkOf(Context);
    UBOOL& Failed = *static_cast<UBOOL*>(Result);
    Failed = 0;
    if (Link->Socket == INVALID_SOCKET_HANDLE || SendDatagram(Link, To, Bytes.Data, Bytes.Clamp(Count)))
        return;
    Stack.Logf("SendBinary: sendto failed");
    Failed = 1;
}

VO_IPDRV_NATIVE(AUdpLink, ReadText)
{
    P_GET_REF(FIpAddr, From);
    P_GET_STR_REF(Text);
    P_FINISH;
    Text->Empty();
    uint8_t Buffer[AUdpLink::READ_DATAGRAM];
    const int32_t Count =
        ReadDatagram(LinkOf(Context), Buffer, AUdpLink::READ_DATAGRAM, *From, "ReadText: Error reading text.");
    *Text = TextOfBytes(Buffer, Count);
    *static_cast<int32_t*>(Result) = Count;
}

VO_IPDRV_NATIVE(AUdpLink, ReadBinary)
{
    P_GET_REF(FIpAddr, From);
    P_GET_INT(Count);
    const FByteArrayArg Bytes = StepByteArrayArg(Stack);
    P_FINISH;
    // A datagram longer than the array: the rest of it is dropped, as a read of UDP drops it.
    *static_cast<int32_t*>(Result) =
        ReadDatagram(LinkOf(Context), Bytes.Data, Bytes.Clamp(Count), *From, "ReadBinary: Error reading text.");
}
