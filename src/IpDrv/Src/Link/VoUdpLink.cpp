// The UDP link's life and its tick: in manual mode whether a datagram waits, in event mode one
// datagram a tick handed to script.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "VoLinkPrivate.h"

void AUdpLink::Destroy()
{
    CloseLinkSocket(Socket);
    Super::Destroy();
}

int32_t AUdpLink::Tick(float DeltaSeconds, ELevelTickType TickType)
{
    const int32_t Ticked = Super::Tick(DeltaSeconds, TickType);
    if (Socket == INVALID_SOCKET_HANDLE || IsBeingDeleted())
        return Ticked;
    if (ReceiveMode == RECEIVE_Manual)
        DataPending = PollReadable(static_cast<FSocketHandle>(Socket)) > 0;
    else
        ReceiveEvent();
    return Ticked;
}

// A binary event carries at most 255 bytes: a longer datagram gives its first 255 and the rest
// is dropped, with a line in the log. The datagram's own length is asked for (MSG_TRUNC), and
// only what the buffer took is handed on.
void AUdpLink::ReceiveEvent()
{
    uint8_t Buffer[EVENT_DATAGRAM];
    sockaddr_in Sender{};
    socklen_t Size = sizeof(Sender);
    const ssize_t Length = recvfrom(static_cast<FSocketHandle>(Socket), Buffer, sizeof(Buffer), MSG_TRUNC,
                                    reinterpret_cast<sockaddr*>(&Sender), &Size);
    if (Length < 0)
        return;
    const int32_t Count = Length < EVENT_DATAGRAM ? static_cast<int32_t>(Length) : EVENT_DATAGRAM;
    if (LinkMode == LINKMODE_Binary)
    {
        FUdpReceivedBinaryParms Parms{};
        Parms.Addr = IpAddrOf(Sender);
        Parms.Count = Count < LINK_BINARY_BYTES ? Count : LINK_BINARY_BYTES;
        appMemcpy(Parms.Data, Buffer, static_cast<size_t>(Parms.Count));
        if (Length > LINK_BINARY_BYTES)
            GLog->Logf("UdpLink: %i bytes of a datagram of %i dropped", static_cast<int32_t>(Length) - LINK_BINARY_BYTES,
                       static_cast<int32_t>(Length));
        return CallEvent(FindFunctionOrFail(FName("ReceivedBinary")), &Parms);
    }
    FUdpReceivedTextParms Parms{};
    Parms.Addr = IpAddrOf(Sender);
    Parms.Text = TextOfBytes(Buffer, Count);
    CallEvent(FindFunctionOrFail(FName(LinkMode == LINKMODE_Line ? "ReceivedLine" : "ReceivedText")), &Parms);
}
