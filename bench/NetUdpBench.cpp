// The UDP net driver on 127.0.0.1. Receiving: 10,000 datagrams of 512 bytes from 16 senders,
// each a connection the server accepted, taken by the driver's receive tick (poll, receive,
// match the sender, ProcessRawPacket) in bursts of 64 that the senders fire between ticks;
// beside a plain C loop of non-blocking recvfrom over the same bursts, in the same run. Each
// datagram is a packet of the sender's: its number and 271 acknowledgements of the greeting's
// packet, all parsed. Sending: FlushPacket of a 512-byte packet to sendto, beside a plain sendto
// of the same bytes. Per datagram in µs. The same bursts handed to ProcessRawPacket straight
// tell how much of the receive tick is the packets' own parsing.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "BenchAcceptingNotify.h"
#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoIpDrvClasses.h"

namespace
{
constexpr int32_t Senders = 16;
constexpr int32_t Burst = 64;
constexpr int32_t Datagrams = 10000;
constexpr int32_t DatagramBytes = 512;
constexpr int32_t AcksPerPacket = 271; // 14 + 271 * 15 + 1 bits: 512 bytes

FAcceptingNotify GNotify;

UTcpNetDriver* MakeDriver()
{
    auto* Driver = static_cast<UTcpNetDriver*>(UObject::ConstructObject(
        UTcpNetDriver::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Driver->Notify = &GNotify;
    Driver->KeepAliveTime = 1e9f;
    Driver->ConnectionTimeout = 1e9f;
    Driver->InitialConnectTimeout = 1e9f;
    return Driver;
}

// A packet of a client: number PacketId, then acknowledgements of the server's first packet.
std::vector<uint8_t> AckPacket(int32_t PacketId)
{
    FBitWriter Writer(DatagramBytes * 8);
    Writer.WriteInt(static_cast<uint32_t>(PacketId), MAX_PACKETID);
    for (int32_t i = 0; i < AcksPerPacket; i++)
    {
        Writer.WriteBit(1);
        Writer.WriteInt(0, MAX_PACKETID);
    }
    Writer.WriteBit(1);
    while (Writer.GetNumBits() & 7)
        Writer.WriteBit(0);
    return std::vector<uint8_t>(Writer.GetData(), Writer.GetData() + Writer.GetNumBytes());
}

// A server and 16 clients whose greetings it accepted.
struct FUdpScene
{
    FUdpScene()
    {
        Server = MakeDriver();
        FString Error;
        FTravelURL URL;
        URL.Port = 0;
        if (!Server->InitServer(&GNotify, URL, Error))
            appErrorf("The bench server did not open: %s", *Error);
        for (UTcpNetDriver*& Client : Clients)
        {
            Client = MakeDriver();
            FTravelURL To;
            To.Host = "127.0.0.1";
            To.Port = Server->LocalAddr.Port();
            if (!Client->InitClient(&GNotify, To, Error))
                appErrorf("A bench client did not open: %s", *Error);
            Client->ServerConnection->Logf("HELLO REVISION=0 MINVER=338 VER=338");
            Client->ServerConnection->FlushPacket();
        }
        usleep(20000);
        Server->TickReceive(0.01f);
        if (Server->ClientConnections.Num() != Senders)
            appErrorf("The bench server accepted %i clients", Server->ClientConnections.Num());
        Server->TickConnections(); // its first packets, which the clients' acknowledgements name
        for (int32_t i = 0; i < Burst; i++)
            Packets.push_back(AckPacket(i + 1));
    }

    // One burst, Burst / Senders datagrams of every client, to Port.
    void Fire(int32_t Port)
    {
        const sockaddr_in To = Loopback(Port);
        for (int32_t i = 0; i < Burst; i++)
        {
            const std::vector<uint8_t>& Bytes = Packets[i];
            sendto(Clients[i % Senders]->Socket, Bytes.data(), Bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&To), sizeof(To));
        }
    }

    static sockaddr_in Loopback(int32_t Port)
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(static_cast<uint16_t>(Port));
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return Address;
    }

    UTcpNetDriver* Server = nullptr;
    std::array<UTcpNetDriver*, Senders> Clients{};
    std::vector<std::vector<uint8_t>> Packets;
};

FUdpScene& Scene()
{
    static FUdpScene Made;
    return Made;
}

void SetPerDatagram(benchmark::State& State, int32_t PerIteration)
{
    State.counters["per datagram"] = benchmark::Counter(static_cast<double>(State.iterations()) * PerIteration,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TickReceive(benchmark::State& State)
{
    FUdpScene& Udp = Scene();
    int32_t Taken = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Udp.Fire(Udp.Server->LocalAddr.Port());
        State.ResumeTiming();
        Udp.Server->TickReceive(0.0f);
    }
    for (int32_t i = 0; i < Udp.Server->ClientConnections.Num(); i++)
        Taken += Udp.Server->ClientConnections(i)->InPacketCount;
    if (Udp.Server->ClientConnections.Num() != Senders)
        State.SkipWithError("a sender lost its connection");
    State.counters["taken"] = Taken;
    SetPerDatagram(State, Burst);
}
BENCHMARK(BM_TickReceive)->Iterations(Datagrams / Burst)->Unit(benchmark::kMicrosecond);

// The reference: the same bursts read by a plain loop of non-blocking recvfrom.
void BM_PlainRecvfrom(benchmark::State& State)
{
    FUdpScene& Udp = Scene();
    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    int Queue = 131072;
    setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &Queue, sizeof(Queue));
    sockaddr_in Address = FUdpScene::Loopback(0);
    bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    socklen_t Size = sizeof(Address);
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size);
    FSocketLayer::SetNonBlocking(Socket);
    uint8_t Data[576];
    int64_t Taken = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Udp.Fire(ntohs(Address.sin_port));
        State.ResumeTiming();
        for (;;)
        {
            sockaddr_in From{};
            socklen_t FromSize = sizeof(From);
            if (recvfrom(Socket, Data, sizeof(Data), 0, reinterpret_cast<sockaddr*>(&From), &FromSize) < 0)
                break;
            Taken++;
        }
    }
    close(Socket);
    State.counters["taken"] = static_cast<double>(Taken);
    SetPerDatagram(State, Burst);
}
BENCHMARK(BM_PlainRecvfrom)->Iterations(Datagrams / Burst)->Unit(benchmark::kMicrosecond);

// What the receive tick's figure holds of the packets' own parsing: the same bursts handed to
// ProcessRawPacket of the connections straight, with no socket.
void BM_ProcessRawPacketAlone(benchmark::State& State)
{
    FUdpScene& Udp = Scene();
    for (auto _ : State)
    {
        for (int32_t i = 0; i < Burst; i++)
        {
            const std::vector<uint8_t>& Bytes = Udp.Packets[i];
            Udp.Server->ClientConnections(i % Senders)->ProcessRawPacket(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        }
    }
    SetPerDatagram(State, Burst);
}
BENCHMARK(BM_ProcessRawPacketAlone)->Iterations(Datagrams / Burst)->Unit(benchmark::kMicrosecond);

void BM_FlushPacketToSendto(benchmark::State& State)
{
    UNetConnection* Connection = Scene().Clients[0]->ServerConnection;
    const std::vector<uint8_t> Bytes = AckPacket(1);
    for (auto _ : State)
    {
        Connection->Out.SerializeBits(const_cast<uint8_t*>(Bytes.data()), DatagramBytes * 8 - 8);
        Connection->FlushPacket();
    }
    SetPerDatagram(State, 1);
}
BENCHMARK(BM_FlushPacketToSendto)->Unit(benchmark::kMicrosecond);

// The reference: plain sendto of a packet of the same size to the same server.
void BM_PlainSendto(benchmark::State& State)
{
    FUdpScene& Udp = Scene();
    const sockaddr_in To = FUdpScene::Loopback(Udp.Server->LocalAddr.Port());
    const std::vector<uint8_t> Bytes = AckPacket(1);
    for (auto _ : State)
        sendto(Udp.Clients[1]->Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&To),
               sizeof(To));
    SetPerDatagram(State, 1);
}
BENCHMARK(BM_PlainSendto)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    UObject::FindOrCreatePackage(nullptr, "Engine");
    UObject::FindOrCreatePackage(nullptr, GIpDrvPackage);
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}
