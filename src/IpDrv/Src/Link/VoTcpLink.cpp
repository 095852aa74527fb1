// The TCP link's life and its send queue: bytes are queued by the natives and sent in pieces
// of at most 512 by the flush, which stops at the first piece the socket refuses, so that a
// full socket never stalls a frame.
#include <sys/socket.h>

#include "VoLinkPrivate.h"

void ATcpLink::ConstructFields()
{
    AInternetLink::ConstructFields();
    LinkState = LINK_Idle;
    SendFIFO.Empty();
}

void ATcpLink::Destroy()
{
    CloseLinkSocket(Socket);
    CloseLinkSocket(RemoteSocket);
    Super::Destroy();
}

FSocketHandle ATcpLink::DataSocket() const
{
    return static_cast<FSocketHandle>(RemoteSocket != INVALID_SOCKET_HANDLE ? RemoteSocket : Socket);
}

// Sends nothing outside the states that have a connection to send on.
bool ATcpLink::FlushSendFIFO()
{
    if (LinkState != LINK_Listening && LinkState != LINK_Connected && LinkState != LINK_ClosingAccepted &&
        LinkState != LINK_Closing)
        return SendFIFO.Num() == 0;
    while (SendFIFO.Num() > 0)
    {
        const int32_t Piece = SendFIFO.Num() < SEND_PIECE ? SendFIFO.Num() : SEND_PIECE;
        const ssize_t Sent = send(DataSocket(), SendFIFO.GetData(), static_cast<size_t>(Piece), MSG_NOSIGNAL);
        if (Sent <= 0)
            return false;
        SendFIFO.Remove(0, static_cast<int32_t>(Sent));
    }
    return true;
}

void ATcpLink::Queue(const uint8_t* Data, int32_t Count)
{
    if (Count > 0)
    {
        const int32_t At = SendFIFO.Add(Count);
        appMemcpy(SendFIFO.GetData() + At, Data, Count);
    }
    FlushSendFIFO();
}
