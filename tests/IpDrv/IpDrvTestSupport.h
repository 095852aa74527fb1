// What the internet-link package's tests share: plain UDP sockets on 127.0.0.1 that play the
// peers, a notify that accepts or refuses, and an object system with the Engine and IpDrv
// classes. A test takes ports it found free; a socket that holds a port sets no SO_REUSEADDR,
// so that the driver's own cannot share it.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ObjectSystemRunSupport.h"
#include "VoIpDrvClasses.h"
#include "VoNetworkNotify.h"

using FBytes = std::vector<uint8_t>;

// A UDP socket bound to 127.0.0.1, or another address of the loopback network (port 0: one
// the system picks).
class FUdpPeer
{
public:
    explicit FUdpPeer(int32_t Port = 0, const char* Host = "127.0.0.1")
    {
        Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in Address = Loopback(Port);
        inet_pton(AF_INET, Host, &Address.sin_addr);
        Bound = bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
        socklen_t Size = sizeof(Address);
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size);
        this->Port = ntohs(Address.sin_port);
    }
    ~FUdpPeer() { close(Socket); }
    FUdpPeer(const FUdpPeer&) = delete;
    FUdpPeer& operator=(const FUdpPeer&) = delete;

    static sockaddr_in Loopback(int32_t Port)
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(static_cast<uint16_t>(Port));
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return Address;
    }

    void SendTo(int32_t ToPort, const FBytes& Bytes) const
    {
        const sockaddr_in To = Loopback(ToPort);
        sendto(Socket, Bytes.data(), Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
    }

    // The next datagram within the time, or none.
    std::optional<FBytes> Receive(int32_t TimeoutMs = 200) const
    {
        pollfd Waiting{Socket, POLLIN, 0};
        if (poll(&Waiting, 1, TimeoutMs) <= 0)
            return std::nullopt;
        FBytes Bytes(2048);
        const ssize_t Count = recv(Socket, Bytes.data(), Bytes.size(), 0);
        Bytes.resize(Count > 0 ? static_cast<size_t>(Count) : 0);
        return Bytes;
    }

    int Socket = -1;
    int32_t Port = 0;
    bool Bound = false;
};

// Waits until the condition holds, for at most five seconds.
inline bool WaitFor(const std::function<bool()>& Condition)
{
    for (int32_t i = 0; i < 500; i++)
    {
        if (Condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Condition();
}

class FTestNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override
    {
        Offers++;
        return Accept;
    }
    void NotifyAcceptedConnection(UNetConnection* Connection) override { Accepted.push_back(Connection); }
    UBOOL NotifyAcceptingChannel(UChannel*) override { return 1; }
    ULevel* NotifyGetLevel() override { return Level; }
    void NotifyReceivedText(UNetConnection*, const char* Text) override { Texts.emplace_back(Text); }
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}
    void NotifyProgress(const char*, const char*, float) override {}

    ULevel* Level = nullptr;
    EAcceptConnection Accept = ACCEPTC_Accept;
    int32_t Offers = 0;
    std::vector<UNetConnection*> Accepted;
    std::vector<std::string> Texts;
};

// The object system with the Engine and IpDrv classes, over a main ini of the test's and a
// command line; a test builds it inside RunInFreshProcess.
class FIpDrvRun
{
public:
    explicit FIpDrvRun(const std::string& CmdLine = "Tarvex", const std::string& Ini = "") : Run(Ini, CmdLine.c_str())
    {
        UObject::InitObjectSubsystem();
        UObject::FindOrCreatePackage(nullptr, "Engine");
        UObject::FindOrCreatePackage(nullptr, GIpDrvPackage);
    }

    UTcpNetDriver* MakeDriver(FTestNotify& Notify)
    {
        auto* Driver = static_cast<UTcpNetDriver*>(UObject::ConstructObject(
            UTcpNetDriver::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        Driver->Notify = &Notify;
        return Driver;
    }

    FObjectSystemRun Run;
};
