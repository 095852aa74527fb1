// What the links' natives and ticks share: the natives' registration, readiness tests without
// waiting, addresses between script's IpAddr and the socket's, the byte arrays of the binary
// natives, and the binding of a link's socket.
//
// Received bytes are the peer's: every read goes into a buffer of its own size, and only the
// number of bytes the socket reported is handed on.
#pragma once

#include <netinet/in.h>

#include "VoIpDrvClasses.h"
#include "VoScript.h"

#define VO_IPDRV_NATIVE(Class, Name) VO_IMPLEMENT_NATIVE(GIpDrvPackage, Class, Name, -1)

// Whether the socket layer came up (the links' natives do nothing without it).
bool SocketsUp();

// Zero-timeout readiness, as a select of the socket would tell it: 1 ready, 0 not, -1 when the
// test itself failed. Readable includes a closed or failed connection (a read then returns 0
// or the error); writable is a connected socket with room to send, never one that is closed or
// not connected (which Linux reports as writable with a hang-up).
int32_t PollReadable(FSocketHandle Socket);
int32_t PollWritable(FSocketHandle Socket);

// Script's address (host order) as a socket address, and a socket address as script's.
sockaddr_in SocketAddressOf(const FIpAddr& Addr);
FIpAddr IpAddrOf(const sockaddr_in& Address);

// The text of received bytes: up to the first zero byte, at most Count bytes.
FString TextOfBytes(const uint8_t* Data, int32_t Count);

// The caller's byte array of a binary native: where it lies and how many of its bytes (at most
// LINK_BINARY_BYTES) the native may read or write. Only a whole array variable is addressed;
// any other argument expression is run for its effects and gives no bytes.
struct FByteArrayArg
{
    uint8_t* Data = nullptr;
    int32_t Capacity = 0;

    // A count of script's held to 0..Capacity.
    int32_t Clamp(int32_t Count) const { return Count < 0 ? 0 : Count > Capacity ? Capacity : Count; }
};
FByteArrayArg StepByteArrayArg(FFrame& Stack);

// BindPort of both links (VoLinkBind.cpp): makes a socket of the type, sets its options, binds
// it to the local address on Port (and up to 19 ports above it with bNextAvailable) and makes it
// non-blocking. The bound port, with Link.Socket and Link.Port set; 0 with a message to Out and
// no socket on failure.
struct FLinkBindTexts
{
    int SocketType;
    const char* NonBlockingFailed;
};
int32_t BindLinkPort(AInternetLink& Link, FOutputDevice& Out, const FLinkBindTexts& Kind, int32_t Port,
                     UBOOL bNextAvailable);

// Closes a valid handle and makes it the invalid one.
void CloseLinkSocket(int64_t& Socket);
