// The master server's life: its settings, its sockets, the rounds of its loop and its end.
// A round waits up to a second for a datagram or a connection rather than spinning, and
// serves a datagram as soon as it comes.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "Servers/VoServers.h"
#include "VoConfig.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// Case does not matter. Text that matches neither name, empty text included, gives None, and then
// no TCP listener is opened.
FMasterServer::EMode ModeOf(const FString& Text)
{
    if (appStricmp(*Text, "TextFile") == 0)
        return FMasterServer::EMode::TextFile;
    if (appStricmp(*Text, "TCPLink") == 0)
        return FMasterServer::EMode::TcpLink;
    return FMasterServer::EMode::None;
}

// GConfig is used without a test, so it must exist before Start is called.
FString ConfigString(const char* Section, const char* Key, const char* IniFile)
{
    FString Value;
    GConfig->GetString(Section, Key, Value, IniFile);
    return Value;
}

int32_t ConfigInt(const char* Section, const char* Key, const char* IniFile)
{
    // Stays 0 when GetInt fills in nothing.
    int32_t Value = 0;
    GConfig->GetInt(Section, Key, Value, IniFile);
    return Value;
}
} // namespace

FMasterServer::FMasterServer(FServerTransport& InTransport, FOutputDevice& InConsole)
    : Transport(InTransport), Console(InConsole)
{
}

// Also completes Finish, which leaves the clients and the TCP listener open. A handle already
// closed is marked invalid and skipped here.
FMasterServer::~FMasterServer()
{
    for (int32_t Slot = 0; Slot < CLIENT_SLOTS; Slot++)
        CloseClient(Slot);
    for (FSocketHandle* Socket : {&UdpSocket, &TcpSocket})
    {
        if (*Socket != INVALID_SOCKET_HANDLE)
            FSocketLayer::CloseSocket(*Socket);
        *Socket = INVALID_SOCKET_HANDLE;
    }
}

void FMasterServer::Start(const char* IniFile)
{
    Console.Log("UMasterServerCommandlet: Tarvex Engine Master Server");
    Console.Log("=====================================================");
    // Must come before OpenSockets, which takes both ports and the mode from it.
    LoadConfig(IniFile);
    OpenSockets();
    // Both timers count from now, so the first sweep comes after more than 10 seconds and the
    // first purge after more than 300.
    LastSweep = LastPurge = appClockSeconds();
    Console.Log("!! Listening for and servicing messages.");
    Approved = 0;
}

void FMasterServer::LoadConfig(const char* IniFile)
{
    Console.Logf("!! Loading Config: %s", IniFile);
    GameName = ConfigString("MasterServer", "GameName", IniFile);
    Console.Logf("   GameName: %s", *GameName);
    OperationMode = ConfigString("MasterServer", "OperationMode", IniFile);
    Mode = ModeOf(OperationMode);
    // The text is logged as the ini has it, so a misspelt mode shows here although Mode is None.
    Console.Logf("   Operation Mode: %s", *OperationMode);
    Console.Log("!! Loading TextFile Operation Mode Defaults");
    OutputFile = ConfigString("TextFile", "OutputFile", IniFile);
    Console.Logf("   TextFile Mode Output: %s", *OutputFile);
    Console.Log("!! Loading TCPLink Operation Mode Defaults");
    TcpPort = ConfigInt("TCPLink", "TCPPort", IniFile);
    Console.Logf("   TCPLink Mode Service Port: %i", TcpPort);
    ListenPort = ConfigInt("MasterServer", "ListenPort", IniFile);
}

void FMasterServer::OpenSockets()
{
    Console.Log("!! Initializing sockets.");
    Ignored = Rejected = NextSlot = 0;
    for (FClientSlot& Client : Clients)
        Client.Idle = 0;
    FString Error;
    // A failure does not end the start: it is logged if it has a text, and the sockets are tried
    // all the same.
    if (!FSocketLayer::Init(Error) && Error.Len())
        Console.Logf("   %s", *Error);
    UdpSocket = OpenServerSocket(Console, "   ", SOCK_DGRAM, ListenPort);
    // Bounds the receive that does the waiting in Step when there is no listener.
    if (UdpSocket != INVALID_SOCKET_HANDLE)
        SetReceiveWait(UdpSocket, ROUND_WAIT_MS);
    // Without the UDP socket the listener is not opened either, even in TcpLink mode.
    if (UdpSocket == INVALID_SOCKET_HANDLE || Mode != EMode::TcpLink)
        return;
    TcpSocket = OpenServerSocket(Console, "   ", SOCK_STREAM, TcpPort);
    if (TcpSocket == INVALID_SOCKET_HANDLE)
        return;
    if (listen(TcpSocket, SOMAXCONN) != 0)
    {
        Console.Log("  Failed to listen on TCP socket.");
        FSocketLayer::CloseSocket(TcpSocket);
        // Marked invalid so that the destructor does not close it twice; the server runs on with
        // UDP alone.
        TcpSocket = INVALID_SOCKET_HANDLE;
        return;
    }
    Console.Log("   Listening on TCP socket.");
}

// Without a listener the datagrams' receive does the round's waiting itself: one call instead of
// a poll and a receive for each datagram that comes alone.
void FMasterServer::Step()
{
    // The mode decides, not the handle: if the listener failed to open, rounds still come this
    // way, with an invalid second socket.
    if (Mode == EMode::TcpLink)
    {
        const int32_t Ready = WaitForTraffic(UdpSocket, TcpSocket, RoundWaitMs());
        // The wait is already over, so the receive must not wait again. Both sockets can be served
        // in one round.
        if (Ready & READY_A)
            DrainDatagrams(false);
        if (Ready & READY_B)
            AcceptWaitingClient();
    }
    else if (UdpSocket != INVALID_SOCKET_HANDLE)
        DrainDatagrams(RoundWaitMs() > 0);
    else
        WaitForTraffic(INVALID_SOCKET_HANDLE, INVALID_SOCKET_HANDLE, RoundWaitMs());
    // Read after the wait, so the time spent waiting counts towards both intervals.
    const double Now = appClockSeconds();
    if (Now - LastPurge > 300.0)
    {
        // The whole list goes, whatever an entry's age: one added 299 seconds after the last purge
        // is gone a second or so later.
        PendingServers.Empty();
        LastPurge = Now;
    }
    if (Now - LastSweep > 10.0)
    {
        LastSweep = Now;
        Sweep();
    }
    // Clients are served every round, not only when a socket was ready.
    if (Mode == EMode::TcpLink)
        ServiceClients();
}

void FMasterServer::Finish()
{
    Console.Log("!! Cleaning up and exiting.");
    if (UdpSocket != INVALID_SOCKET_HANDLE)
        FSocketLayer::CloseSocket(UdpSocket);
    UdpSocket = INVALID_SOCKET_HANDLE;
    Console.Log("!! Session statistics.");
    Console.Logf("   Messages Serviced: %i", MessagesServiced);
    Console.Logf("   Bytes Received:    %i", BytesReceived);
    Console.Logf("   Bytes Sent:        %i", BytesSent);
}

// The datagrams waiting now, in bursts, up to a round's share; a sender that cannot be
// answered is dropped unread.
void FMasterServer::DrainDatagrams(bool Wait)
{
    FReceivedDatagram Received[DATAGRAMS_PER_CALL];
    // Only the first receive may wait; Wait is cleared after it, so later ones take just what is
    // already there. The share is tested between bursts, so a round can pass it: with bursts of 8
    // and a share of 20, three full bursts take 24.
    for (int32_t Taken = 0; Taken < DATAGRAMS_PER_ROUND; Wait = false)
    {
        int32_t Error = 0;
        const int32_t Count = ReceiveDatagrams(UdpSocket, Received, DATAGRAMS_PER_CALL, Wait, Error);
        if (Count < 0)
            Console.Logf("!! Error while polling socket: %i", Error);
        // Nothing received and an error both end the round's draining; the next round tries again.
        if (Count <= 0)
            return;
        for (int32_t i = 0; i < Count; i++)
        {
            if (Received[i].Refused)
                continue;
            BytesReceived += Received[i].Length;
            ServiceMessage(Received[i].From, Received[i].Text);
        }
        // Refused datagrams count here though not in BytesReceived, so a flood of them still uses
        // up the round's share.
        Taken += Count;
        // A burst that is not full has emptied the queue, so another call would most likely find
        // nothing.
        if (Count < DATAGRAMS_PER_CALL)
            return;
    }
}
