// What the server commandlets' tests share: a server run inside the test's process, over the
// Core's configuration and file manager, on the harness's fixed clock, whose console lines are
// kept; peers on 127.0.0.1 (UDP as the game's servers and clients, TCP as list clients); and a
// transport that records what a server sends instead of sending it.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "../IpDrvTestSupport.h"
#include "CoreGlobals.h"
#include "Servers/VoServers.h"

inline FBytes BytesOf(const std::string& Text)
{
    return FBytes(Text.begin(), Text.end());
}

inline std::string TextOf(const FBytes& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

// The port a server's socket holds: its ini names port 0, so the socket takes a port of the
// system's choice and no other socket can be handed that port before the server binds it.
inline int32_t PortOf(FSocketHandle Socket)
{
    sockaddr_in Address{};
    socklen_t Size = sizeof(Address);
    if (getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
        return 0;
    return ntohs(Address.sin_port);
}

// The sender address 127.0.0.1:Port as a server sees it.
inline FSocketAddress LoopbackSender(int32_t Port)
{
    FSocketAddress Address;
    Address.Family = AF_INET;
    Address.AddrNetOrder = htonl(INADDR_LOOPBACK);
    Address.SetPort(Port);
    return Address;
}

// A list client: a TCP connection to 127.0.0.1.
class FTcpClient
{
public:
    explicit FTcpClient(int32_t Port)
    {
        Socket = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in Address = FUdpPeer::Loopback(Port);
        Connected = connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0;
    }
    ~FTcpClient() { close(Socket); }
    FTcpClient(const FTcpClient&) = delete;
    FTcpClient& operator=(const FTcpClient&) = delete;

    void Send(const std::string& Text) const { send(Socket, Text.data(), Text.size(), MSG_NOSIGNAL); }

    // What arrives within the time, and what follows it at once; Closed tells whether the
    // server closed the connection.
    std::string Receive(int32_t TimeoutMs = 200)
    {
        std::string Text;
        for (pollfd Waiting{Socket, POLLIN, 0}; poll(&Waiting, 1, TimeoutMs) > 0; Waiting.revents = 0, TimeoutMs = 20)
        {
            char Buffer[4096];
            const ssize_t Count = recv(Socket, Buffer, sizeof(Buffer), 0);
            if (Count <= 0)
            {
                Closed = true;
                break;
            }
            Text.append(Buffer, static_cast<size_t>(Count));
        }
        return Text;
    }

    int Socket = -1;
    bool Connected = false;
    bool Closed = false;
};

// What a server sent, kept instead of sent.
class FRecordingTransport : public FServerTransport
{
public:
    struct FDatagram
    {
        int32_t Port;
        std::string Text;
    };
    int32_t SendTo(FSocketHandle, const FSocketAddress& To, const char* Data, int32_t Count) override
    {
        Datagrams.push_back({To.Port(), std::string(Data, static_cast<size_t>(Count))});
        return Count;
    }
    int32_t SendStream(FSocketHandle Client, const char* Data, int32_t Count) override
    {
        Streams.push_back({Client, std::string(Data, static_cast<size_t>(Count))});
        return Count;
    }
    void CloseStream(FSocketHandle Client) override { Closed.push_back(Client); }

    std::vector<FDatagram> Datagrams;
    std::vector<std::pair<FSocketHandle, std::string>> Streams;
    std::vector<FSocketHandle> Closed;
};

// A feedback device that keeps its lines, as the console of a commandlet run in a test.
class FKeepingFeedback : public FFeedbackContext
{
public:
    void Serialize(const char* V, FName Event) override
    {
        Texts.emplace_back(V);
        Events.push_back(Event.GetIndex());
    }
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, UBOOL, UBOOL) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}

    std::vector<std::string> Texts;
    std::vector<int32_t> Events;
};

// The Core's services for a server: configuration, files and the fixed clock at Now.
class FServerRun
{
public:
    FServerRun() : Run("")
    {
        GFixedClockOn = 1;
        GFixedClock = 1000.0;
        GWarn = &Feedback;
    }
    ~FServerRun() { GFixedClockOn = 0; }

    // Writes the ini file and returns its path.
    std::string WriteIni(const std::string& Name, const std::string& Text)
    {
        const std::string Path = Folder() + "/" + Name;
        WriteFileBytes(Path, Text);
        return Path;
    }
    std::string Folder() const { return Run.Folder.Path().string(); }

    bool Said(const std::string& Line) const
    {
        return std::find(Console.Texts.begin(), Console.Texts.end(), Line) != Console.Texts.end();
    }

    FObjectSystemRun Run;
    FKeepingDevice Console;
    FKeepingFeedback Feedback;
};
