// The socket layer's start-up, addresses and socket helpers. POSIX sockets need no start-up of
// their own: the layer's stands in for the Windows one, reporting version 2.2 and the
// platform's limits (the descriptors a process may hold, the largest UDP datagram).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "CoreGlobals.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoSocketLayer.h"

namespace
{
// Kept apart from GSocketsUsable so that a failed start-up is remembered as well and not tried
// again.
bool GInitAttempted = false;
UBOOL GSocketsUsable = 0;

constexpr int32_t WINSOCK_VERSION_MAJOR = 2;
constexpr int32_t WINSOCK_VERSION_MINOR = 2;
// 65535 bytes of an IPv4 packet less 20 for the IP header and 8 for the UDP header.
constexpr int32_t MAX_UDP_DATAGRAM = 65507;

// The events the internet links raise, looked up by every start-up call.
void RegisterLinkEvents()
{
    // The local is dropped on each turn; only the work of its constructor counts.
    for (const char* Event : {"Resolved", "ResolveFailed", "ReceivedText", "ReceivedLine", "ReceivedBinary",
                              "Accepted", "Opened", "Closed"})
        FName Registered(Event);
}

int32_t MaxSockets()
{
    // The result is only logged: 0 there means that the limit is unknown or that there is none.
    rlimit Limit{};
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return 0;
    // Capped before the cast, as a limit of 4294967295 would otherwise turn into -1.
    return static_cast<int32_t>(Limit.rlim_cur > 0x7FFFFFFF ? 0x7FFFFFFF : Limit.rlim_cur);
}
} // namespace

int32_t FSocketAddress::Port() const
{
    return ntohs(PortNetOrder);
}

// The cast keeps the low 16 bits: 65537 becomes port 1 and -1 becomes 65535. Callers check the
// range first.
void FSocketAddress::SetPort(int32_t Port)
{
    PortNetOrder = htons(static_cast<uint16_t>(Port));
}

// The first call decides the result and later calls repeat it. Error is written only by the call
// that fails, so a repeated failure leaves the caller's text as it was.
UBOOL FSocketLayer::Init(FString& Error)
{
    RegisterLinkEvents();
    if (GInitAttempted)
        return GSocketsUsable;
    GInitAttempted = true;
    if (StartupFailureForTest)
    {
        Error = FString::Printf("WSAStartup failed (%s)", ErrorName(StartupFailureForTest));
        return GSocketsUsable = 0;
    }
    GLog->Logf(NAME_Init, "WinSock: version %i.%i (%i.%i), MaxSocks=%i, MaxUdp=%i", WINSOCK_VERSION_MAJOR,
               WINSOCK_VERSION_MINOR, WINSOCK_VERSION_MAJOR, WINSOCK_VERSION_MINOR, MaxSockets(), MAX_UDP_DATAGRAM);
    return GSocketsUsable = 1;
}

// Makes the next Init run the start-up again; StartupFailureForTest keeps its value.
void FSocketLayer::ResetForTest()
{
    GInitAttempted = false;
    GSocketsUsable = 0;
}

FString FSocketLayer::AddressText(uint32_t AddrNetOrder, int32_t Port)
{
    uint8_t Bytes[4];
    std::memcpy(Bytes, &AddrNetOrder, sizeof(Bytes));
    FString Text = FString::Printf("%i.%i.%i.%i", Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
    if (Port)
        Text += *FString::Printf(":%i", Port);
    return Text;
}

UBOOL FSocketLayer::AddressesEqual(const FSocketAddress& A, const FSocketAddress& B)
{
    return A.AddrNetOrder == B.AddrNetOrder && A.PortNetOrder == B.PortNetOrder && A.Family == B.Family;
}

// Only the address changes; port and family stay as they were.
void FSocketLayer::SetAddressBytes(FSocketAddress& Address, uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    const uint8_t Bytes[4] = {A, B, C, D};
    std::memcpy(&Address.AddrNetOrder, Bytes, sizeof(Bytes));
}

void FSocketLayer::SetAddress(FSocketAddress& Address, uint32_t AddrNetOrder)
{
    Address.AddrNetOrder = AddrNetOrder;
}

UBOOL FSocketLayer::SetNonBlocking(FSocketHandle Socket)
{
    // F_SETFL replaces the status flags, so the present ones are read first and kept. A failed
    // read (-1) must not be combined and written back.
    const int Flags = fcntl(Socket, F_GETFL, 0);
    return Flags != -1 && fcntl(Socket, F_SETFL, Flags | O_NONBLOCK) == 0;
}

UBOOL FSocketLayer::CloseSocket(FSocketHandle Socket)
{
    return close(Socket) == 0;
}
