// The master server and the update server of the commandlets. Both speak plain 8-bit text in
// backslash-delimited tokens, to any peer: every peer is a stranger whose bytes are read into
// bounded buffers (what does not fit is dropped from a datagram, or left in a stream for the
// next read) and whose sender address must be an IPv4 address with a port to answer. A bad
// message is refused and the server goes on serving everyone else.
//
// A server's replies leave through its transport: the sockets in a run, a sink in the fuzz
// target, so that servicing is the same code either way. Each server's loop is one Step called
// until the operator's key; tests call Step themselves, on the harness's fixed clock
// (appClockSeconds), which is the only clock the servers read. Main thread only.
#pragma once

#include "VoSocketLayer.h"
#include "VoTemplate.h"

class FArchive;
class FOutputDevice;

// Where a server's replies go. Each send returns the bytes sent, or -1 on failure.
class FServerTransport
{
public:
    virtual int32_t SendTo(FSocketHandle Socket, const FSocketAddress& To, const char* Data, int32_t Count) = 0;
    virtual int32_t SendStream(FSocketHandle Client, const char* Data, int32_t Count) = 0;
    virtual void CloseStream(FSocketHandle Client) = 0;

protected:
    ~FServerTransport() = default;
};

// The transport of a run: datagrams from the server's UDP socket, streams on their sockets.
class FSocketTransport : public FServerTransport
{
public:
    int32_t SendTo(FSocketHandle Socket, const FSocketAddress& To, const char* Data, int32_t Count) override;
    int32_t SendStream(FSocketHandle Client, const char* Data, int32_t Count) override;
    void CloseStream(FSocketHandle Client) override;
};

// Takes the next token out of a message: skips to the first backslash and collects up to the
// next one, where the message is left. Without a closing backslash it fails, leaves the message
// as it was and still hands out what it collected.
UBOOL ParseNextToken(const char*& Message, FString& Token);

// The ini file named by the first token of a commandlet's parameters, else Default.
FString ServerIniName(const char* Parms, const char* Default);

// Whether a console key asks to quit (Q or q).
inline bool IsQuitKey(int32_t Key)
{
    return Key == 'Q' || Key == 'q';
}

// Socket set-up shared by both servers, each failure a console line after Indent.
// A non-blocking socket of the type, bound to any address at Port; invalid on failure.
FSocketHandle OpenServerSocket(FOutputDevice& Console, const char* Indent, int32_t Type, int32_t Port);
// 1 when the socket has something to read within the time, 0 when not, -1 on an error.
int32_t WaitReadable(FSocketHandle Socket, int32_t TimeoutMs);
// Waits until either socket (each may be invalid) has something to read, at most TimeoutMs;
// which of them have: READY_A, READY_B.
inline constexpr int32_t READY_A = 1;
inline constexpr int32_t READY_B = 2;
int32_t WaitForTraffic(FSocketHandle A, FSocketHandle B, int32_t TimeoutMs);
// How long a round of a server's loop waits for traffic: a second, so that the console's key is
// seen within one; none while the harness's fixed clock runs, as only the harness moves time.
inline constexpr int32_t ROUND_WAIT_MS = 1000;
int32_t RoundWaitMs();

// A datagram as a receive leaves it: at most DATAGRAM_ROOM bytes (the rest of a longer one is
// dropped), terminated, and its sender; Refused when the sender is no IPv4 address with a port
// to answer.
inline constexpr int32_t DATAGRAM_ROOM = 1023;
struct FReceivedDatagram
{
    char Text[DATAGRAM_ROOM + 1];
    int32_t Length;
    FSocketAddress From;
    bool Refused;
};
// The datagrams waiting, at most MaxCount, taken in one call; when Wait is set and none waits
// the call waits for the first up to the socket's receive wait (SetReceiveWait). Their number, 0
// when none came, or -1 on an error (its code in Error).
int32_t ReceiveDatagrams(FSocketHandle Socket, FReceivedDatagram* Received, int32_t MaxCount, bool Wait,
                         int32_t& Error);
// Lets receives that ask to wait do so for at most TimeoutMs: one call then both waits and
// receives, as a poll and a receive would. Sends still never wait.
void SetReceiveWait(FSocketHandle Socket, int32_t TimeoutMs);
// What a stream holds, at most Size - 1 bytes (the rest waits for the next read), terminated;
// 0 at its end, -1 on an error.
int32_t ReceiveStream(FSocketHandle Socket, char* Buffer, int32_t Size);

// The master server: heartbeats and challenges over UDP, the list over TCP or in a text file.
class FMasterServer
{
public:
    enum class EMode
    {
        None,
        TextFile,
        TcpLink,
    };

    FMasterServer(FServerTransport& InTransport, FOutputDevice& InConsole);
    ~FMasterServer();
    FMasterServer(const FMasterServer&) = delete;
    FMasterServer& operator=(const FMasterServer&) = delete;

    // The banner, the settings of the ini file, the sockets and the clocks.
    void Start(const char* IniFile);
    // One round of the loop: a wait for traffic, the datagrams, a connection, the purge and
    // the sweep, the clients.
    void Step();
    // The closing lines and statistics; the sockets closed.
    void Finish();

    // A datagram's text from a sender: heartbeats and answers.
    void ServiceMessage(const FSocketAddress& From, const char* Text);
    // A new client in the next slot, greeted.
    void AcceptClient(FSocketHandle Client);
    // A client's text: "list" sends the list and closes the client.
    void ServiceClientText(int32_t Slot, const char* Text);
    // The ten-second work: ageing, the status line, the text file, idle clients.
    void Sweep();

    static constexpr int32_t CLIENT_SLOTS = 100;
    static constexpr int32_t SERVER_LIFE = 600;
    static constexpr int32_t CLIENT_BUFFER = 240;

    struct FPending
    {
        FString Challenge;
        int32_t Port = 0;
    };
    struct FApproved
    {
        int32_t Port = 0;
        int32_t SecondsLeft = 0;
    };
    struct FClientSlot
    {
        FSocketHandle Socket = INVALID_SOCKET_HANDLE;
        int32_t Idle = 0;
    };

    EMode Mode = EMode::None;
    FString GameName;
    FString OperationMode;
    FString OutputFile;
    int32_t ListenPort = 0;
    int32_t TcpPort = 0;

    TMap<FString, FPending> PendingServers;
    TMap<FString, FApproved> ApprovedServers;
    FClientSlot Clients[CLIENT_SLOTS];
    int32_t NextSlot = 0;

    int32_t Approved = 0;
    int32_t Ignored = 0;
    int32_t Rejected = 0;
    int32_t MessagesServiced = 0;
    int32_t BytesReceived = 0;
    int32_t BytesSent = 0;

    FSocketHandle UdpSocket = INVALID_SOCKET_HANDLE;
    FSocketHandle TcpSocket = INVALID_SOCKET_HANDLE;
    double LastSweep = 0.0;
    double LastPurge = 0.0;
    // The most datagrams a round takes, so that a flood cannot hold off clients and the key.
    static constexpr int32_t DATAGRAMS_PER_ROUND = 256;
    static constexpr int32_t DATAGRAMS_PER_CALL = 16;

private:
    void LoadConfig(const char* IniFile);
    void OpenSockets();
    void DrainDatagrams(bool Wait);
    void AcceptWaitingClient();
    void ServiceClients();
    void Heartbeat(const FString& Key, const FString& PortText, const FSocketAddress& From);
    void Validate(const FString& Key, const FString& Answer);
    void SendChallenge(const FString& Key, int32_t Port, const FSocketAddress& From);
    void SendList(FSocketHandle Client);
    void AgeServers();
    void WriteTextFile();
    void AgeClients();
    void CloseClient(int32_t Slot);
    int32_t SendText(FSocketHandle Client, const FString& Text);

    FServerTransport& Transport;
    FOutputDevice& Console;
};

// The update server: answers configured keys over UDP and keeps the clients' log lines.
class FUpdateServer
{
public:
    FUpdateServer(FServerTransport& InTransport, FOutputDevice& InConsole);
    ~FUpdateServer();
    FUpdateServer(const FUpdateServer&) = delete;
    FUpdateServer& operator=(const FUpdateServer&) = delete;

    // The settings, the log file, the pairs and the socket.
    void Start(const char* IniFile);
    // One round of the loop for a console key (0 for none): 0 once the key asks to quit.
    UBOOL Step(int32_t Key);
    // The closing lines and statistics; the socket and the log file closed.
    void Finish();

    // Reads the key/response pairs of the ini file again.
    void LoadPairs();
    // A datagram's text from a sender: queries and log lines.
    void ServiceRequest(const FSocketAddress& From, const char* Text);

    FString IniFile;
    TMap<FString, FString> KeyResponses;
    FArchive* LogWriter = nullptr;
    FSocketHandle UdpSocket = INVALID_SOCKET_HANDLE;
    int32_t MessagesServiced = 0;
    int32_t BytesReceived = 0;
    int32_t BytesSent = 0;

private:
    void OpenLog();
    void OpenSocket();
    void ReceiveOne();
    void Answer(const FString& Query, const FSocketAddress& From);
    void WriteLogLine(const FSocketAddress& From, const FString& Text);

    FServerTransport& Transport;
    FOutputDevice& Console;
};
