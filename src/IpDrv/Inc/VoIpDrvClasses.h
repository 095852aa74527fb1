// The internet-link package IpDrv: the UDP net driver and its connection, the script links to
// the internet (the base link; its TCP and UDP kinds) and the master- and update-server
// commandlets. Their registrations, the script properties of the links and the package's
// functions are listed here once (VoClassSchema.h); the fixture tool writes IpDrv.u from them.
#pragma once

#include "VoClassSchema.h"
#include "VoCommandlet.h"
#include "VoInfoClasses.h"
#include "VoNetClasses.h"
#include "VoSocketLayer.h"

class AInternetLink;
class ATcpLink;
class AUdpLink;
class UTcpNetDriver;
class UTcpipConnection;
class UMasterServerCommandlet;
class UUpdateServerCommandlet;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_IPDRV_CLASSES(C)                                                                                      \
    C(AInternetLink, AInternetInfo, CLASS_NeverSaved, UObject, System, Default)                                   \
    C(ATcpLink, AInternetLink, CLASS_NeverSaved, UObject, System, Default)                                        \
    C(AUdpLink, AInternetLink, CLASS_NeverSaved, UObject, System, Default)                                        \
    C(UTcpNetDriver, UNetDriver, CLASS_Config | CLASS_NeverSaved, UObject, System, Default)                          \
    C(UTcpipConnection, UNetConnection, CLASS_Config | CLASS_NeverSaved, UObject, System, Empty)                  \
    C(UMasterServerCommandlet, UCommandlet, CLASS_NeverSaved, UObject, System, Default)                           \
    C(UUpdateServerCommandlet, UCommandlet, CLASS_NeverSaved, UObject, System, Default)

// The package name text of every record of the IpDrv package.
extern char GIpDrvPackage[];

// An internet address as script sees it: the IPv4 address as a number whose most significant
// byte is the first dotted part, and a port, both in host order.
struct FIpAddr
{
#define VO_PROPERTIES_FIpAddr(V, B, BOOLS)                                                                     \
    V(Int, _, Addr, 1, 0, N)                                                                                   \
    V(Int, _, Port, 1, 0, N)
    VO_PROPERTIES_FIpAddr(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FIpAddr)

enum ELinkMode : uint8_t
{
    LINKMODE_Text = 0,
    LINKMODE_Line = 1,
    LINKMODE_Binary = 2,
};

enum EReceiveMode : uint8_t
{
    RECEIVE_Manual = 0,
    RECEIVE_Event = 1,
};

// The script base of the links: a socket, a host-name lookup that does not block the game, and
// the address and validation helpers of its natives. Socket, RemoteSocket and the lookup record
// are native values in 8-byte slots.
#define VO_PROPERTIES_AInternetLink(V, B, BOOLS)                                                               \
    V(Byte, _, LinkMode, 1, 0, T)                                                                              \
    V(Slot, int64_t, Socket, 1, 0, T)                                                                          \
    V(Int, _, Port, 1, 0, T)                                                                                   \
    V(Slot, int64_t, RemoteSocket, 1, 0, T)                                                                    \
    V(Slot, FResolveInfo*, PrivateResolveInfo, 1, 0, T)                                                        \
    V(Int, _, DataPending, 1, 0, T)                                                                            \
    V(Byte, _, ReceiveMode, 1, 0, T)

class AInternetLink : public AInternetInfo
{
    DECLARE_CLASS(AInternetLink, AInternetInfo)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AInternetLink)

    // Text mode, events, no port, no sockets; the socket layer brought up.
    void ConstructFields();
    // A lookup still running is handed to the socket layer, which frees it once it is done.
    void Destroy() override;
    // The actor's tick, then the delivery of a finished lookup.
    int32_t Tick(float DeltaSeconds, ELevelTickType TickType) override;
    // A finished lookup raises Resolved or ResolveFailed, and its record is freed.
    void DeliverResolve();

    // Raises Resolved with the address (network order) as script's IpAddr, port 0.
    void RaiseResolved(uint32_t AddrNetOrder);
    void RaiseResolveFailed();
};
VO_CLASS_SCHEMA(AInternetLink)

// A TCP stream to one peer, or a listener; its natives are not built yet.
#define VO_PROPERTIES_ATcpLink(V, B, BOOLS)                                                                    \
    V(Byte, _, LinkState, 1, 0, T)                                                                             \
    V(Struct, FIpAddr, RemoteAddr, 1, 0, T)                                                                    \
    V(Class, ATcpLink, AcceptClass, 1, 0, T)                                                                   \
    V(Array, KByte, SendFIFO, 1, 0, T)

class ATcpLink : public AInternetLink
{
    DECLARE_CLASS(ATcpLink, AInternetLink)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATcpLink)
};
VO_CLASS_SCHEMA(ATcpLink)

// Datagrams to and from any peer; its natives are not built yet.
#define VO_PROPERTIES_AUdpLink(V, B, BOOLS) V(Int, _, BroadcastAddr, 1, 0, T)

class AUdpLink : public AInternetLink
{
    DECLARE_CLASS(AUdpLink, AInternetLink)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AUdpLink)
};
VO_CLASS_SCHEMA(AUdpLink)

// The stand-alone master server: game servers announce themselves by UDP heartbeats, answer
// its challenge and are listed to TCP clients or in a text file. Main runs it until the
// console's Q and returns 1.
class UMasterServerCommandlet : public UCommandlet
{
    DECLARE_CLASS(UMasterServerCommandlet, UCommandlet)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    int32_t Main(const char* Parms) override;
};
VO_CLASS_SCHEMA_OF(UMasterServerCommandlet, VO_NO_PROPERTIES)

// The stand-alone update server: answers configured keys over UDP and keeps its clients' log
// lines in a file. Main runs it until the console's Q (R reloads the keys) and returns 1.
class UUpdateServerCommandlet : public UCommandlet
{
    DECLARE_CLASS(UUpdateServerCommandlet, UCommandlet)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    int32_t Main(const char* Parms) override;
};
VO_CLASS_SCHEMA_OF(UUpdateServerCommandlet, VO_NO_PROPERTIES)

// The network driver over one non-blocking UDP socket, shared by all its connections. Its ten
// settings are the ones the net driver's class declares; as a configured class it reads them
// from its own section of the main ini, "IpDrv.TcpNetDriver".
class UTcpNetDriver : public UNetDriver
{
    DECLARE_CLASS(UTcpNetDriver, UNetDriver)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    UBOOL InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override;
    UBOOL InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override;
    // Every waiting datagram to its connection; a new sender becomes one only when its datagram
    // opens control channel 0 and the level accepts it.
    void TickReceive(float DeltaSeconds) override;
    void CloseTransport() override;
    FString GetLocalAddressText() override;

    // The socket shared by both directions: made, configured and bound; 0 with Error on failure.
    UBOOL InitSocket(UBOOL Connecting, FNetworkNotify* InNotify, FTravelURL& URL, FString& Error);

    FSocketAddress LocalAddr;
    FSocketHandle Socket = INVALID_SOCKET_HANDLE;

    // Largest datagram read.
    static constexpr int32_t MAX_DATAGRAM = 576;

private:
    // The connection whose peer sent from Address, or null.
    UNetConnection* FindConnection(const FSocketAddress& Address);
    // A new connection for an unknown sender whose datagram opens the control channel, when the
    // level accepts it; else null.
    UNetConnection* AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count);
    UBOOL BindSocket(int32_t FirstPort, int32_t Attempts, FString& Error);
};
VO_CLASS_SCHEMA_OF(UTcpNetDriver, VO_NO_PROPERTIES)

// The connection to one remote IPv4 address through its driver's socket. A client's
// connection to a named host sends nothing until the name is resolved.
class UTcpipConnection : public UNetConnection
{
    DECLARE_CLASS(UTcpipConnection, UNetConnection)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    static constexpr int32_t MAX_PACKET = 512;
    static constexpr int32_t PACKET_OVERHEAD = 32;

    // The connection part, the address and socket, and a lookup when a client names its host.
    void InitTcpip(FSocketHandle InSocket, UNetDriver* InDriver, const FSocketAddress& InRemoteAddr,
                   EConnectionState InState, UBOOL InOpenedLocally, const FTravelURL& InURL);
    // A lookup still running goes to the socket layer's orphans.
    void Destroy() override;

    FString GetRemoteAddressText() override;
    FString DescribeLink() override;
    void SendPacketBytes(uint8_t* Data, int32_t Count) override;

    FSocketAddress RemoteAddr;
    FSocketHandle Socket = INVALID_SOCKET_HANDLE;
    UBOOL OpenedLocally = 0;
    FResolveInfo* ResolveInfo = nullptr;

private:
    // Whether the peer's address is known; takes a finished lookup's result (or closes).
    bool AddressReady();
};
VO_CLASS_SCHEMA_OF(UTcpipConnection, VO_NO_PROPERTIES)

// The events the links raise.
struct FResolvedParms
{
#define VO_PROPERTIES_FResolvedParms(V, B, BOOLS) V(Struct, FIpAddr, Addr, 1, CPF_Parm, N)
    VO_PROPERTIES_FResolvedParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FResolvedParms)

// The package's natives, bound by name: X(Class, Name, State) as VO_ENGINE_NATIVES without numbers.
#define VO_IPDRV_NATIVES(X)                                                                                      \
    X(AInternetLink, GetLastError, Built)                                                                        \
    X(AInternetLink, GetLocalIP, Built)                                                                          \
    X(AInternetLink, IpAddrToString, Built)                                                                      \
    X(AInternetLink, IsDataPending, Built)                                                                       \
    X(AInternetLink, ParseURL, Built)                                                                            \
    X(AInternetLink, Resolve, Built)                                                                             \
    X(AInternetLink, Validate, Built)                                                                            \
    X(ATcpLink, BindPort, Stub)                                                                                  \
    X(ATcpLink, Close, Stub)                                                                                     \
    X(ATcpLink, IsConnected, Stub)                                                                               \
    X(ATcpLink, Listen, Stub)                                                                                    \
    X(ATcpLink, Open, Stub)                                                                                      \
    X(ATcpLink, ReadBinary, Stub)                                                                                \
    X(ATcpLink, ReadText, Stub)                                                                                  \
    X(ATcpLink, SendBinary, Stub)                                                                                \
    X(ATcpLink, SendText, Stub)                                                                                  \
    X(AUdpLink, BindPort, Stub)                                                                                  \
    X(AUdpLink, ReadBinary, Stub)                                                                                \
    X(AUdpLink, ReadText, Stub)                                                                                  \
    X(AUdpLink, SendBinary, Stub)                                                                                \
    X(AUdpLink, SendText, Stub)

// The descriptor tables the fixture tool writes the package from.
extern const FClassSchema GIpDrvClassSchemas[];
extern const int32_t GIpDrvClassCount;
extern const FFunctionSchema GIpDrvFunctionSchemas[];
extern const int32_t GIpDrvFunctionCount;

// The local address to bind to (network order) and whether any local address will do: a
// "MULTIHOME=" address, else the machine's own (the switch "PRIMARYNET" binds to it). Messages
// go to Out.
UBOOL FindLocalAddress(FOutputDevice& Out, uint32_t& AddrNetOrder);

// The eight Base64 characters that answer a master server's challenge, with the game key of
// the ini ("GameKey" of section "IpDrv.InternetLink").
FString ComputeValidation(const char* Challenge);
