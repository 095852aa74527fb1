// The links' shared helpers: readiness tests, addresses, received text and the byte arrays of
// the binary natives.
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "VoLinkPrivate.h"

bool SocketsUp()
{
    FString Ignored; // the first caller (the link's construction) was told why
    return FSocketLayer::Init(Ignored) != 0;
}

namespace
{
// The events that came up on the socket, or -1.
int32_t PollNow(FSocketHandle Socket, short Events)
{
    pollfd Entry{Socket, Events, 0};
    const int Ready = poll(&Entry, 1, 0);
    if (Ready < 0 || (Ready > 0 && (Entry.revents & POLLNVAL)))
        return -1;
    return Ready > 0 ? Entry.revents : 0;
}
} // namespace

int32_t PollReadable(FSocketHandle Socket)
{
    const int32_t Events = PollNow(Socket, POLLIN);
    return Events < 0 ? -1 : (Events & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int32_t PollWritable(FSocketHandle Socket)
{
    const int32_t Events = PollNow(Socket, POLLOUT);
    return Events < 0 ? -1 : (Events & POLLOUT) && !(Events & (POLLHUP | POLLERR));
}

sockaddr_in SocketAddressOf(const FIpAddr& Addr)
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(static_cast<uint32_t>(Addr.Addr));
    Address.sin_port = htons(static_cast<uint16_t>(Addr.Port));
    return Address;
}

FIpAddr IpAddrOf(const sockaddr_in& Address)
{
    FIpAddr Addr{};
    Addr.Addr = static_cast<int32_t>(ntohl(Address.sin_addr.s_addr));
    Addr.Port = ntohs(Address.sin_port);
    return Addr;
}

FString TextOfBytes(const uint8_t* Data, int32_t Count)
{
    const auto* Text = reinterpret_cast<const char*>(Data);
    return FString(static_cast<int32_t>(strnlen(Text, static_cast<size_t>(Count))), Text);
}

// A whole array variable leaves its property and address behind; an element of one (or any
// other expression) could point into the middle of an array, so its size is unknown.
FByteArrayArg StepByteArrayArg(FFrame& Stack)
{
    const uint8_t Token = *Stack.Code;
    GProperty = nullptr;
    GPropertyAddress = nullptr;
    Stack.Step(Stack.Object, nullptr);
    if ((Token != EX_LocalVariable && Token != EX_InstanceVariable) || !GProperty || !GPropertyAddress)
        return {};
    const int32_t Size = GProperty->ArrayDim * GProperty->ElementSize;
    return {GPropertyAddress, Size < LINK_BINARY_BYTES ? Size : LINK_BINARY_BYTES};
}

void CloseLinkSocket(int64_t& Socket)
{
    if (Socket == INVALID_SOCKET_HANDLE)
        return;
    FSocketLayer::CloseSocket(static_cast<FSocketHandle>(Socket));
    Socket = INVALID_SOCKET_HANDLE;
}
