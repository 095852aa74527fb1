// The UDP driver's connection: one remote IPv4 address, reached through the driver's socket.
// A client names its server by address or by host name; a name is looked up on a thread of
// its own while the connection drops what it would send.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

#include "CoreGlobals.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"
#include "VoUdpSockets.h"

namespace
{
// Four dot-separated parts that each begin with a digit.
bool IsDottedAddress(const char* Host)
{
    int32_t Parts = 0;
    for (const char* Part = Host; Part; Part = std::strchr(Part, '.'))
    {
        if (*Part == '.')
            Part++;
        if (!std::isdigit(static_cast<unsigned char>(*Part)))
            return false;
        Parts++;
    }
    return Parts == 4;
}

const char* StateName(int32_t State)
{
    switch (State)
    {
        case USOCK_Pending: return "Pending";
        case USOCK_Open: return "Open";
        case USOCK_Closed: return "Closed";
        default: return "Invalid";
    }
}
} // namespace

void UTcpipConnection::InitTcpip(FSocketHandle InSocket, UNetDriver* InDriver, const FSocketAddress& InRemoteAddr,
                                 EConnectionState InState, UBOOL InOpenedLocally, const FTravelURL& InURL)
{
    InitConnection(InDriver, MAX_PACKET, InState, InURL);
    PacketOverhead = PACKET_OVERHEAD;
    RemoteAddr = InRemoteAddr;
    Socket = InSocket;
    OpenedLocally = InOpenedLocally;
    if (!OpenedLocally)
        return;
    if (IsDottedAddress(*URL.Host))
        RemoteAddr.AddrNetOrder = inet_addr(*URL.Host);
    else
        ResolveInfo = new FResolveInfo(*URL.Host);
}

// The base closes the control channel and flushes first, while a lookup still holds packets
// back; the lookup's thread may still write its record, which the socket layer keeps till then.
void UTcpipConnection::Destroy()
{
    if (auto* Owner = Cast<UTcpNetDriver>(Driver); Owner && !OpenedLocally)
        Owner->ForgetSender(this);
    Super::Destroy();
    FSocketLayer::Orphan(ResolveInfo);
    ResolveInfo = nullptr;
}

FString UTcpipConnection::GetRemoteAddressText()
{
    return FSocketLayer::AddressText(RemoteAddr.AddrNetOrder, RemoteAddr.Port());
}

FString UTcpipConnection::DescribeLink()
{
    return FString::Printf("%s %s state: %s", *URL.Host, *GetRemoteAddressText(), StateName(State));
}

bool UTcpipConnection::AddressReady()
{
    if (!ResolveInfo)
        return true;
    if (!ResolveInfo->IsDone())
        return false;
    const bool Found = !ResolveInfo->ErrorText[0];
    if (Found)
    {
        RemoteAddr.AddrNetOrder = ResolveInfo->Addr;
        GLog->Logf("Resolved %s (%s)", ResolveInfo->HostName, *FSocketLayer::AddressText(ResolveInfo->Addr));
    }
    else
    {
        GLog->Logf(NAME_Log, "%s", ResolveInfo->ErrorText);
        CloseReason = ResolveInfo->ErrorText;
        State = USOCK_Closed;
    }
    delete ResolveInfo;
    ResolveInfo = nullptr;
    return Found;
}

// A sender's address costs nothing to forge: until a client has answered its challenge, the
// server answers what it receives, one packet each, and sends nothing of its own accord (a
// resend) beyond the bytes it received; a few packets in all. A forged HELLO so draws one
// CHALLENGE to the address it names, not a stream until the connection times out.
bool UTcpipConnection::MaySendBeforeLogin(int32_t Count) const
{
    if (PacketsOutBeforeLogin >= MAX_PACKETS_BEFORE_LOGIN)
        return false;
    return AnswerDue || BytesOutBeforeLogin + Count <= BytesInBeforeLogin;
}

void UTcpipConnection::NoteReceived(int32_t Count)
{
    if (!AwaitsLogin())
        return;
    BytesInBeforeLogin += Count;
    AnswerDue = true;
}

void UTcpipConnection::FlushPacket()
{
    if (AwaitsLogin() && !Out.GetNumBits())
    {
        FlushThisTick = 0;
        return;
    }
    UNetConnection::FlushPacket();
}

// A peer of address 0 is none: the platform would send such a packet to this machine.
void UTcpipConnection::SendPacketBytes(uint8_t* Data, int32_t Count)
{
    if (!AddressReady())
        return;
    if (AwaitsLogin())
    {
        if (!MaySendBeforeLogin(Count))
            return;
        BytesOutBeforeLogin += Count;
        PacketsOutBeforeLogin++;
        AnswerDue = false;
    }
    const sockaddr_in To = ToPlatformAddress(RemoteAddr);
    const ssize_t Sent = RemoteAddr.AddrNetOrder
                             ? sendto(Socket, Data, static_cast<size_t>(Count), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&To), sizeof(To))
                             : -1;
    if (Sent != Count)
        GLog->Logf(NAME_DevNet, "Failed to send UDP packet");
}
