// The TCP link's natives: binding, listening, connecting, closing, the connection test, and
// sending and reading text and bytes. Without the socket layer or a socket they do nothing.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "VoLinkPrivate.h"

namespace
{
ATcpLink* LinkOf(UObject* Context)
{
    return static_cast<ATcpLink*>(Context);
}

// Stricter than the handle test alone: the socket layer must be up as well, and SocketsUp asks it
// again at each call.
bool HasSocket(const ATcpLink* Link)
{
    return SocketsUp() && Link->Socket != INVALID_SOCKET_HANDLE;
}

// What one read of the data socket took, at most Wanted bytes: 0 on an error (logged unless the
// socket had nothing) and in the states without a connection to read.
int32_t ReadData(ATcpLink* Link, uint8_t* Buffer, int32_t Wanted, const char* ErrorText)
{
    // Wanted is tested here because a negative one, cast to size_t, would become a huge length for
    // recv.
    if (!HasSocket(Link) || (Link->LinkState != LINK_Listening && Link->LinkState != LINK_Connected) || Wanted <= 0)
        return 0;
    const ssize_t Count = recv(Link->DataSocket(), Buffer, static_cast<size_t>(Wanted), 0);
    // A 0 here is the peer's close, and script cannot tell it from an empty socket; the tick's
    // CheckPeerClosed finds the close by its own peek.
    if (Count >= 0)
        return static_cast<int32_t>(Count);
    if (FSocketLayer::LastError() != WSAEWOULDBLOCK_CODE)
        GLog->Logf("%s", ErrorText);
    return 0;
}
} // namespace

VO_IPDRV_NATIVE(ATcpLink, BindPort)
{
    P_GET_INT_OPTX(Port, 0);
    P_GET_UBOOL_OPTX(bUseNextAvailable, 0);
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    // A result of 0 leaves LinkState as it was, and Listen then refuses unless the link was
    // already bound.
    const int32_t Bound =
        BindLinkPort(*Link, Stack, {SOCK_STREAM, "BindPort: ioctlsocket or fcntl failed"}, Port, bUseNextAvailable);
    if (Bound)
        Link->LinkState = LINK_Bound;
    *static_cast<int32_t*>(Result) = Bound;
}

// From LINK_ListenClosed the socket still listens: only the state comes back.
VO_IPDRV_NATIVE(ATcpLink, Listen)
{
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    UBOOL& Listening = *static_cast<UBOOL*>(Result);
    // Set before the socket test, so a link without a socket answers true and keeps its state.
    Listening = 1;
    if (!HasSocket(Link))
        return;
    if (Link->LinkState != LINK_Bound && Link->LinkState != LINK_ListenClosed)
    {
        Listening = 0;
        return;
    }
    if (Link->LinkState == LINK_Bound && listen(static_cast<FSocketHandle>(Link->Socket), 1) != 0)
    {
        Stack.Logf("Listen: listen failed");
        Listening = 0;
        return;
    }
    Link->LinkState = LINK_Listening;
    // The flush holds bytes back while the link is only bound; emptied here, they cannot go to the
    // first peer accepted.
    Link->SendFIFO.Empty();
}

VO_IPDRV_NATIVE(ATcpLink, Open)
{
    FIpAddr Addr{};
    Stack.Step(Stack.Object, &Addr);
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    *static_cast<UBOOL*>(Result) = 1;
    if (!HasSocket(Link))
        return;
    const sockaddr_in Address = SocketAddressOf(Addr);
    // WSAEWOULDBLOCK_CODE means the connect is under way, so true says only that the attempt
    // began. CheckConnectionAttempt later sets LINK_Connected and raises Opened.
    if (connect(static_cast<FSocketHandle>(Link->Socket), reinterpret_cast<const sockaddr*>(&Address),
                sizeof(Address)) != 0 &&
        FSocketLayer::LastError() != WSAEWOULDBLOCK_CODE)
    {
        GLog->Logf("Open: An error occured while attempting to connect: %i", FSocketLayer::LastError());
        *static_cast<UBOOL*>(Result) = 0;
        return;
    }
    // The flush sends nothing in this state: what script queues from now on waits for
    // LINK_Connected.
    Link->LinkState = LINK_Opening;
    Link->SendFIFO.Empty();
}

// The tick sends what is queued and then shuts the connection down.
VO_IPDRV_NATIVE(ATcpLink, Close)
{
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    *static_cast<UBOOL*>(Result) = 1;
    if (!HasSocket(Link))
        return;
    // Once the queue is flushed, LINK_Closing ends in LINK_ShutDown and LINK_ClosingAccepted in
    // LINK_ListenClosed, from which Listen can resume.
    if (Link->LinkState != LINK_Listening)
        Link->LinkState = LINK_Closing;
    else
        Link->LinkState = Link->RemoteSocket != INVALID_SOCKET_HANDLE ? LINK_ClosingAccepted : LINK_ListenClosed;
}

VO_IPDRV_NATIVE(ATcpLink, IsConnected)
{
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    UBOOL& Connected = *static_cast<UBOOL*>(Result);
    Connected = 0;
    if (Link->LinkState == LINK_Idle || Link->Socket == INVALID_SOCKET_HANDLE)
        return;
    if (Link->LinkState == LINK_Listening && Link->RemoteSocket != INVALID_SOCKET_HANDLE)
    {
        const int32_t Writable = PollWritable(static_cast<FSocketHandle>(Link->RemoteSocket));
        // The accepted connection's answer stands, yes or no; only a failed poll (-1) goes on to
        // the link's own socket.
        if (Writable >= 0)
        {
            Connected = Writable;
            return;
        }
    }
    // The comparison turns a failed poll's -1 into false, where a plain conversion would give
    // true.
    Connected = PollWritable(static_cast<FSocketHandle>(Link->Socket)) > 0;
}

VO_IPDRV_NATIVE(ATcpLink, SendText)
{
    P_GET_STR(Text);
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    int32_t& Queued = *static_cast<int32_t*>(Result);
    Queued = 0;
    if (!HasSocket(Link))
        return;
    if (Link->LinkMode == LINKMODE_Line)
        Text += "\r\n";
    // Counted after the line end is added: "abc" in line mode gives 5. These bytes are queued, not
    // necessarily sent; the tick flushes what the socket refuses now.
    Queued = Text.Len();
    Link->Queue(reinterpret_cast<const uint8_t*>(*Text), Queued);
}

VO_IPDRV_NATIVE(ATcpLink, SendBinary)
{
    P_GET_INT(Count);
    // Arguments are read in script's order, Count before the array, and all of them before
    // P_FINISH.
    const FByteArrayArg Bytes = StepByteArrayArg(Stack);
    P_FINISH;
    ATcpLink* Link = LinkOf(Context);
    int32_t& Queued = *static_cast<int32_t*>(Result);
    Queued = 0;
    if (!HasSocket(Link))
        return;
    Queued = Bytes.Clamp(Count);
    Link->Queue(Bytes.Data, Queued);
}

VO_IPDRV_NATIVE(ATcpLink, ReadText)
{
    P_GET_STR_REF(Text);
    P_FINISH;
    uint8_t Buffer[LINK_BINARY_BYTES];
    // Count may exceed the text's length, as TextOfBytes stops at the first zero byte: "ab", a
    // zero and "cd" give the text "ab" and the result 5. With Count 0 the unfilled buffer is not
    // looked at.
    const int32_t Count = ReadData(LinkOf(Context), Buffer, LINK_BINARY_BYTES, "ReadText: Error reading text.");
    *Text = TextOfBytes(Buffer, Count);
    *static_cast<int32_t*>(Result) = Count;
}

VO_IPDRV_NATIVE(ATcpLink, ReadBinary)
{
    P_GET_INT(Count);
    // ReadData writes straight into this array with no buffer between, so the bound put on Count
    // is what keeps recv inside it.
    const FByteArrayArg Bytes = StepByteArrayArg(Stack);
    P_FINISH;
    *static_cast<int32_t*>(Result) =
        ReadData(LinkOf(Context), Bytes.Data, Bytes.Clamp(Count), "ReadBinary: Error reading bytes.");
}
