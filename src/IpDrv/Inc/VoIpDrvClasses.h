// The internet-link package IpDrv: the UDP net driver and its connection, the script links to
// the internet (the base link; its TCP and UDP kinds) and the master- and update-server
// commandlets. Their registrations, the script properties of the links and the package's
// functions are listed here once (VoClassSchema.h); the fixture tool writes IpDrv.u from them.
#pragma once

#include "VoClassSchema.h"
#include "VoCommandlet.h"
#include "VoInfoClasses.h"
#include "VoLoginGate.h"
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

// The states of a TCP link, as script sees them.
enum ELinkState : uint8_t
{
    LINK_Idle = 0,
    LINK_Bound = 1,
    LINK_Listening = 2,
    LINK_Opening = 3,
    LINK_Connected = 4,
    LINK_ClosingAccepted = 5, // a listener flushes and shuts down its accepted connection
    LINK_Closing = 6,         // flushing, then Socket is shut down
    LINK_ListenClosed = 7,    // the listening socket kept; Listen resumes
    LINK_ShutDown = 8,        // waiting for the peer to close
};

// A TCP stream to one peer, or a listener. Socket is the listening socket of a listener and the
// connection of any other link; RemoteSocket the one connection a listener without AcceptClass
// accepted. Data goes through RemoteSocket when it holds one, else through Socket. A handle is
// valid when it is not INVALID_SOCKET_HANDLE (a failed BindPort leaves that too).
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

    // Pieces a flush sends at most.
    static constexpr int32_t SEND_PIECE = 512;
    // Bytes a receive of text or lines takes in one tick.
    static constexpr int32_t TEXT_RECEIVE = 999;

    // The base's fields, state LINK_Idle, nothing queued.
    void ConstructFields();
    // Both sockets closed, then the base's end.
    void Destroy() override;
    // The base's tick, then accepting, receiving, flushing, the connect check and the peer-close
    // test by state (VoTcpLinkTick.cpp).
    int32_t Tick(float DeltaSeconds, ELevelTickType TickType) override;

    // The socket data goes through.
    FSocketHandle DataSocket() const;
    // Sends queued bytes in pieces until the socket refuses one; whether the queue is empty.
    bool FlushSendFIFO();
    // Queues bytes and flushes.
    void Queue(const uint8_t* Data, int32_t Count);

private:
    void CheckConnectionQueue();
    void AdoptConnection(FSocketHandle Connection, const FIpAddr& Peer);
    void CheckConnectionAttempt();
    void ReceiveEvents();
    void ShutDownWhenFlushed();
    void CheckPeerClosed();
};
VO_CLASS_SCHEMA(ATcpLink)

// Datagrams to and from any peer through Socket; BroadcastAddr is script's own.
#define VO_PROPERTIES_AUdpLink(V, B, BOOLS) V(Struct, FIpAddr, BroadcastAddr, 1, 0, T)

class AUdpLink : public AInternetLink
{
    DECLARE_CLASS(AUdpLink, AInternetLink)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AUdpLink)

    // The largest datagram the tick takes, and the buffer a read gives it.
    static constexpr int32_t EVENT_DATAGRAM = 4095;
    static constexpr int32_t READ_DATAGRAM = 4096;

    // The socket closed, then the base's end.
    void Destroy() override;
    // The base's tick, then DataPending (manual mode) or one datagram's event (VoUdpLink.cpp).
    int32_t Tick(float DeltaSeconds, ELevelTickType TickType) override;

private:
    void ReceiveEvent();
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
    // Every waiting datagram to its connection, for at most RECEIVE_BUDGET_SECONDS; a stranger
    // becomes one only when its login answers the gate's challenge and the level accepts it.
    void TickReceive(float DeltaSeconds) override;
    void CloseTransport() override;
    FString GetLocalAddressText() override;
    // The base's bound of players, then that of the connections of the peer's address.
    FString RefusalOfAnother(UNetConnection* Connection) override;

    // The socket shared by both directions: made, configured and bound; 0 with Error on failure.
    UBOOL InitSocket(UBOOL Connecting, FNetworkNotify* InNotify, FTravelURL& URL, FString& Error);

    FSocketAddress LocalAddr;
    FSocketHandle Socket = INVALID_SOCKET_HANDLE;

    // Largest datagram read; a longer one is dropped, not cut.
    static constexpr int32_t MAX_DATAGRAM = 576;
    // The receive tick's share of a server's frame, however fast datagrams come.
    static constexpr double RECEIVE_BUDGET_SECONDS = 0.025;
    // Clients that answered their challenge and await the end of their login, from one address
    // and in all: a greeting makes none (the gate answers it), so only a sender that receives at
    // its address takes a place. A full table never turns a newcomer away: the client of the
    // sender's address (past the first bound) or of any address (past the second) heard from
    // longest ago makes room, and one silent for AWAITED_LOGIN_SILENCE seconds is dropped.
    static constexpr int32_t MAX_AWAITING_LOGIN_PER_ADDRESS = 8;
    static constexpr int32_t MAX_AWAITING_LOGIN = 512;
    static constexpr double AWAITED_LOGIN_SILENCE = 4.0;
    // Answers to challenges that admitted a client, kept while the gate would take them again.
    static constexpr int32_t MAX_SPENT_LOGINS = 4096;

    // A connection accepted here is gone (its Destroy).
    void ForgetSender(const UTcpipConnection* Connection);

private:
    // What the driver keeps of each connection it accepted, side by side: a datagram's sender
    // is matched, and room made for a newcomer, by reading this table, not every connection
    // of some 25 KB. Awaiting and Heard follow the connection after each of its datagrams and
    // once a tick.
    struct FAcceptedSender
    {
        FSocketAddress Address;
        UTcpipConnection* Connection = nullptr;
        double Heard = 0.0;   // driver time of its last datagram
        bool Awaiting = true; // it awaits its login, and is not closed
    };

    // The connection a datagram of Sender goes to: the server connection, an accepted one, or a
    // new one (below); null when none takes it. Slot is the accepted one's place in Senders.
    UTcpipConnection* ReceiverOf(const FSocketAddress& Sender, const uint8_t* Data, int32_t Count, int32_t& Slot);
    // The place in Senders of the connection whose peer sent from Address, or INDEX_NONE.
    int32_t FindSender(const FSocketAddress& Address) const;
    // The entry takes its connection's state.
    static void NoteSender(FAcceptedSender& Sender);
    // Room for one more client from Address to await its login: the one that makes it is
    // dropped and counted.
    void MakeRoomToAwaitLogin(const FSocketAddress& Address);
    // Clients that await their login and went silent are dropped and counted.
    void DropSilentLogins();
    // One dropped client; the count since the last report goes to the log at most once a
    // second (ReportDrops), or at once when bNow.
    void CountDrop(const FSocketAddress& Address);
    void ReportDrops(bool bNow = false);
    // A stranger's datagram that is neither a greeting nor a login that answers its challenge.
    void CountStranger(const FSocketAddress& Address);
    // Whether the answer to Challenge from Address admits now: true once, and then not while the
    // gate would take it.
    bool SpendLogin(const FSocketAddress& Address, int32_t Challenge);
    // A datagram the accepted connection in Slot did not take in its flow: perhaps a newcomer's
    // at its port.
    void OfferToGate(int32_t Slot, const uint8_t* Data, int32_t Count);
    // The connection of a sender whose packet answered Challenge: its place in Senders.
    int32_t MakeAcceptedConnection(const FSocketAddress& Address, const FControlPacket& Packet, int32_t Challenge);
    void SendTo(const FSocketAddress& Address, const uint8_t* Data, int32_t Count);
    // A new connection for a stranger whose datagram answers its challenge, when the level
    // accepts it: its place in Senders; else INDEX_NONE (a greeting is answered on the way).
    int32_t AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count);
    // The gate's reply to a stranger's greeting goes; false when the packet is no greeting.
    bool AnswerGreeting(const FSocketAddress& Address, const FControlPacket& Packet);
    // One datagram from the socket to its receiver; false once none waits.
    bool ReceiveDatagram();
    UBOOL BindSocket(int32_t FirstPort, int32_t Attempts, FString& Error);

    // What the next report tells: counts since the last one, and the sender of the last of each.
    struct FUnreported
    {
        int32_t Dropped = 0;   // clients that awaited their login
        int32_t Greetings = 0; // answered by the gate
        int32_t TooLong = 0;   // datagrams over MAX_DATAGRAM
        int32_t Strangers = 0; // other datagrams of senders without a connection
        int32_t RepeatedLogins = 0; // logins whose answer had admitted already
        FSocketAddress LastDropped;
        FSocketAddress LastGreeted;
        FSocketAddress LastTooLong;
        FSocketAddress LastStranger;
    };
    struct FSpentLogin
    {
        FSocketAddress Address;
        int32_t Challenge = 0;
        double Time = 0.0; // driver time it admitted
    };

    double LastDropReport = -1.0;  // driver time of the last report
    FUnreported Unreported;
    FLoginGate Gate;
    TArray<FAcceptedSender> Senders;
    TArray<FSpentLogin> SpentLogins; // oldest first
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
    // Before its login, a client accepted here gets no keep-alives.
    void FlushPacket() override;

    // A datagram of the peer's, before it reaches the connection.
    void NoteReceived(int32_t Count);
    // On a server, a client that has not answered its challenge with a welcomed login: its
    // address may be forged.
    bool AwaitsLogin() const { return !OpenedLocally && !bWelcomed; }
    // On a welcomed connection, the challenge given to a newcomer that greeted at its address and
    // port (VoTcpNetDriver.cpp); 0 until one did.
    int32_t NewcomerChallenge = 0;

    FSocketAddress RemoteAddr;
    FSocketHandle Socket = INVALID_SOCKET_HANDLE;
    UBOOL OpenedLocally = 0;
    FResolveInfo* ResolveInfo = nullptr;

    // Datagrams a client awaiting its login is sent at most: the challenge and a few resends.
    static constexpr int32_t MAX_PACKETS_BEFORE_LOGIN = 4;

private:
    // Whether the peer's address is known; takes a finished lookup's result (or closes).
    bool AddressReady();
    // Whether a packet of Count bytes may go to a client awaiting its login (below).
    bool MaySendBeforeLogin(int32_t Count) const;

    // What a client awaiting its login sent and was sent, and whether a datagram of its came
    // since the last packet went (the next one answers it).
    int32_t BytesInBeforeLogin = 0;
    int32_t BytesOutBeforeLogin = 0;
    int32_t PacketsOutBeforeLogin = 0;
    bool AnswerDue = false;
};
VO_CLASS_SCHEMA_OF(UTcpipConnection, VO_NO_PROPERTIES)

// The events the links raise.
struct FResolvedParms
{
#define VO_PROPERTIES_FResolvedParms(V, B, BOOLS) V(Struct, FIpAddr, Addr, 1, CPF_Parm, N)
    VO_PROPERTIES_FResolvedParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FResolvedParms)

// Bytes script hands to and takes from the binary natives and events.
inline constexpr int32_t LINK_BINARY_BYTES = 255;

// ReceivedText and ReceivedLine of a TCP link.
struct FTcpReceivedTextParms
{
#define VO_PROPERTIES_FTcpReceivedTextParms(V, B, BOOLS) V(Str, _, Text, 1, CPF_Parm, N)
    VO_PROPERTIES_FTcpReceivedTextParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTcpReceivedTextParms)

struct FTcpReceivedBinaryParms
{
#define VO_PROPERTIES_FTcpReceivedBinaryParms(V, B, BOOLS)                                                     \
    V(Int, _, Count, 1, CPF_Parm, N) V(Byte, _, Data, 255, CPF_Parm, N)
    VO_PROPERTIES_FTcpReceivedBinaryParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTcpReceivedBinaryParms)

// ReceivedText and ReceivedLine of a UDP link: the sender first.
struct FUdpReceivedTextParms
{
#define VO_PROPERTIES_FUdpReceivedTextParms(V, B, BOOLS)                                                       \
    V(Struct, FIpAddr, Addr, 1, CPF_Parm, N) V(Str, _, Text, 1, CPF_Parm, N)
    VO_PROPERTIES_FUdpReceivedTextParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FUdpReceivedTextParms)

struct FUdpReceivedBinaryParms
{
#define VO_PROPERTIES_FUdpReceivedBinaryParms(V, B, BOOLS)                                                     \
    V(Struct, FIpAddr, Addr, 1, CPF_Parm, N) V(Int, _, Count, 1, CPF_Parm, N) V(Byte, _, Data, 255, CPF_Parm, N)
    VO_PROPERTIES_FUdpReceivedBinaryParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FUdpReceivedBinaryParms)

// The events the links declare: E(Class, Event, Parms).
#define VO_IPDRV_EVENTS(E)                                                                                       \
    E(AInternetLink, Resolved, FResolvedParms)                                                                   \
    E(AInternetLink, ResolveFailed, FNoEventParms)                                                               \
    E(ATcpLink, Accepted, FNoEventParms)                                                                         \
    E(ATcpLink, Opened, FNoEventParms)                                                                           \
    E(ATcpLink, Closed, FNoEventParms)                                                                           \
    E(ATcpLink, ReceivedText, FTcpReceivedTextParms)                                                             \
    E(ATcpLink, ReceivedLine, FTcpReceivedTextParms)                                                             \
    E(ATcpLink, ReceivedBinary, FTcpReceivedBinaryParms)                                                         \
    E(AUdpLink, ReceivedText, FUdpReceivedTextParms)                                                             \
    E(AUdpLink, ReceivedLine, FUdpReceivedTextParms)                                                             \
    E(AUdpLink, ReceivedBinary, FUdpReceivedBinaryParms)

// The package's natives, bound by name: X(Class, Name, Value, Operands), what each handler
// writes and reads in the letters of VoNativeSignature.h.
#define VO_IPDRV_NATIVES(X)                                                                                      \
    X(AInternetLink, GetLastError, "i", "")                                                                      \
    X(AInternetLink, GetLocalIP, "-", "&t<IpAddr>")                                                              \
    X(AInternetLink, IpAddrToString, "s", "t<IpAddr>")                                                           \
    X(AInternetLink, IsDataPending, "z", "")                                                                     \
    X(AInternetLink, ParseURL, "z", "s&s&i&s&s")                                                                 \
    X(AInternetLink, Resolve, "-", "s")                                                                          \
    X(AInternetLink, Validate, "s", "ss")                                                                        \
    X(ATcpLink, BindPort, "i", "?i?z")                                                                           \
    X(ATcpLink, Close, "z", "")                                                                                  \
    X(ATcpLink, IsConnected, "z", "")                                                                            \
    X(ATcpLink, Listen, "z", "")                                                                                 \
    X(ATcpLink, Open, "z", "t<IpAddr>")                                                                          \
    X(ATcpLink, ReadBinary, "i", "i&b[255]")                                                                     \
    X(ATcpLink, ReadText, "i", "&s")                                                                             \
    X(ATcpLink, SendBinary, "i", "ib[255]")                                                                      \
    X(ATcpLink, SendText, "i", "s")                                                                              \
    X(AUdpLink, BindPort, "i", "?i?z")                                                                           \
    X(AUdpLink, ReadBinary, "i", "&t<IpAddr>i&b[255]")                                                           \
    X(AUdpLink, ReadText, "i", "&t<IpAddr>&s")                                                                   \
    X(AUdpLink, SendBinary, "z", "t<IpAddr>ib[255]")                                                             \
    X(AUdpLink, SendText, "z", "t<IpAddr>s")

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
