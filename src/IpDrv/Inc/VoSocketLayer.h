// The socket layer of the internet-link package: one process-wide start-up, the names of
// socket error codes, the text form of IPv4 addresses and host-name lookups.
//
// Sockets are POSIX sockets. Their handles are ints and the invalid handle is -1 everywhere
// (0 is a valid descriptor). Error codes are the Windows-socket codes the game's texts and
// script expect: the errno of a failed call is translated by one table (EAGAIN, EWOULDBLOCK and
// EINPROGRESS all become 10035, "WSAEWOULDBLOCK").
//
// A lookup (FResolveInfo) runs on a detached worker thread that writes the address and the
// error text and then sets Done; the main thread reads the record only after it sees Done. A
// record whose owner goes away (or replaces it) while its lookup runs is handed to the layer as
// an orphan: the layer frees it once its Done is seen, never before. Everything else runs on the
// main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "CoreTypes.h"
#include "VoTemplate.h"

class FResolveInfo;

using FSocketHandle = int32_t;
inline constexpr FSocketHandle INVALID_SOCKET_HANDLE = -1;

// An IPv4 socket address laid out as the platform's record: family, port and address in network
// byte order, eight zero bytes (16 bytes).
struct FSocketAddress
{
    uint16_t Family = 0;
    uint16_t PortNetOrder = 0;
    uint32_t AddrNetOrder = 0;
    uint8_t Zero[8] = {};

    int32_t Port() const;
    void SetPort(int32_t Port);
};
static_assert(sizeof(FSocketAddress) == 16);

// The Windows-socket codes the layer names.
inline constexpr int32_t WSAEWOULDBLOCK_CODE = 10035;

class FSocketLayer
{
public:
    // Brings sockets up once per process; 1 when they are usable. A failure gives Error its
    // text once; later calls return the remembered result and leave Error alone.
    static UBOOL Init(FString& Error);
    // The symbolic name of a Windows-socket code; -1 names the thread's last socket error.
    static const char* ErrorName(int32_t Code = -1);
    // What a Windows-socket code means in this system's own words ("Address already in use"),
    // for texts a player reads beside the code's name; empty for a code of no system error.
    static const char* ErrorMeaning(int32_t Code);
    // The thread's last socket error as a Windows-socket code (0 for none).
    static int32_t LastError();
    // The Windows-socket code of an errno value.
    static int32_t CodeOfErrno(int32_t Errno);
    // "a.b.c.d" of an address in network order, with ":port" when the port is not 0.
    static FString AddressText(uint32_t AddrNetOrder, int32_t Port = 0);
    // The first IPv4 address of a host name (network order); 0 when none was found. A name
    // that cannot be a host name (too long, a label over 63 characters) fails without a query.
    static UBOOL LookUpHost(const char* HostName, uint32_t& AddrNetOrder);
    static UBOOL AddressesEqual(const FSocketAddress& A, const FSocketAddress& B);
    static void SetAddressBytes(FSocketAddress& Address, uint8_t A, uint8_t B, uint8_t C, uint8_t D);
    static void SetAddress(FSocketAddress& Address, uint32_t AddrNetOrder);

    // A lookup record whose owner no longer wants it; freed once its thread is done.
    static void Orphan(FResolveInfo* Info);
    // Frees the orphans whose threads are done; the number still running.
    static int32_t FreeFinishedOrphans();
    // Sets the socket to non-blocking mode; 0 on failure (errno set).
    static UBOOL SetNonBlocking(FSocketHandle Socket);
    // Closes the socket; 0 on failure (errno set).
    static UBOOL CloseSocket(FSocketHandle Socket);

    // For tests: the start-up fails with this Windows-socket code while it is not 0.
    static inline int32_t StartupFailureForTest = 0;
    // For tests: forget that start-up was attempted.
    static void ResetForTest();
};

// One host-name lookup on a worker thread of its own (see the top of this file).
class FResolveInfo
{
public:
    // Logs "Resolving %s...", copies the name (cut to 255 characters) and starts the thread.
    explicit FResolveInfo(const char* InHostName);

    static void* operator new(size_t Size);
    static void operator delete(void* Ptr);

    bool IsDone() const { return Done.load(std::memory_order_acquire) != 0; }

    static constexpr int32_t TEXT_SIZE = 256;
    uint32_t Addr = 0; // network order; 0 until found
    std::atomic<int32_t> Done{0};
    char HostName[TEXT_SIZE] = {};
    char ErrorText[TEXT_SIZE] = {};

private:
    void LookUp();
};

// The code of a key waiting on the console, read without waiting; 0 when none waits. On a
// terminal the first call switches it to raw input without echo, restored when the process
// exits; from a pipe one byte is read, and its end means no key.
int32_t PollConsoleKey();
