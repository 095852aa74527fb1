// The UDP net driver on 127.0.0.1. Receiving: 10,000 datagrams of 512 bytes from 16 senders,
// each a connection the server accepted and welcomed, taken by the driver's receive tick (poll, receive,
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
#include <chrono>
#include <vector>

#include "BenchAcceptingNotify.h"
#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoChallengeResponse.h"
#include "VoIpDrvClasses.h"

namespace
{
constexpr int32_t Senders = 16;
constexpr int32_t Burst = 64;
constexpr int32_t Datagrams = 10000;
constexpr int32_t DatagramBytes = 512;
constexpr int32_t AcksPerPacket = 271; // 14 + 271 * 15 + 1 bits: 512 bytes

// The clients' side hears the gate's challenge, which each answers.
class FChallengedNotify : public FAcceptingNotify
{
public:
    void NotifyReceivedText(UNetConnection* Connection, const char* Text) override
    {
        Parse(Text, "CHALLENGE=", Connection->ChallengeNumber);
    }
};

FAcceptingNotify GNotify;
FChallengedNotify GClientNotify;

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

// A server and 16 clients of 127.0.0.1 that it welcomed: they greet a batch at a time, as
// many as the server lets await their login from one address, answer their challenges, and
// each batch is welcomed before the next greets.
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
        constexpr int32_t Batch = UTcpNetDriver::MAX_AWAITING_LOGIN_PER_ADDRESS;
        for (int32_t First = 0; First < Senders; First += Batch)
        {
            const int32_t End = First + Batch < Senders ? First + Batch : Senders;
            for (int32_t i = First; i < End; i++)
                Clients[i] = GreetingClient(Server->LocalAddr.Port());
            usleep(20000);
            Server->TickReceive(0.01f);
            usleep(20000);
            for (int32_t i = First; i < End; i++)
                AnswerChallenge(Clients[i]);
            usleep(20000);
            Server->TickReceive(0.01f);
            for (int32_t i = 0; i < Server->ClientConnections.Num(); i++)
                Server->ClientConnections(i)->bWelcomed = 1;
        }
        if (Server->ClientConnections.Num() != Senders)
            appErrorf("The bench server accepted %i clients", Server->ClientConnections.Num());
        Server->TickConnections(); // its first packets, which the clients' acknowledgements name
        // Past the numbers of the greeting and the login.
        for (int32_t i = 0; i < Burst; i++)
            Packets.push_back(AckPacket(i + 2));
    }

    static UTcpNetDriver* GreetingClient(int32_t Port)
    {
        UTcpNetDriver* Client = MakeDriver();
        Client->Notify = &GClientNotify;
        FTravelURL To;
        To.Host = "127.0.0.1";
        To.Port = Port;
        FString Error;
        if (!Client->InitClient(&GClientNotify, To, Error))
            appErrorf("A bench client did not open: %s", *Error);
        Client->ServerConnection->Logf("HELLO REVISION=0 MINVER=338 VER=338");
        Client->ServerConnection->FlushPacket();
        return Client;
    }

    static void AnswerChallenge(UTcpNetDriver* Client)
    {
        Client->TickReceive(0.01f);
        UNetConnection* Connection = Client->ServerConnection;
        if (!Connection->ChallengeNumber)
            appErrorf("A bench client had no challenge");
        Connection->Logf("LOGIN RESPONSE=%i", ChallengeResponse(Connection->ChallengeNumber));
        Connection->FlushPacket();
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

// The reference: a socket with the server's queue, drained by a plain loop of non-blocking
// recvfrom.
struct FPlainReceiver
{
    FPlainReceiver()
    {
        int Queue = 131072;
        setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &Queue, sizeof(Queue));
        sockaddr_in Address = FUdpScene::Loopback(0);
        bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
        socklen_t Size = sizeof(Address);
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size);
        Port = ntohs(Address.sin_port);
        FSocketLayer::SetNonBlocking(Socket);
    }
    ~FPlainReceiver() { close(Socket); }
    FPlainReceiver(const FPlainReceiver&) = delete;
    FPlainReceiver& operator=(const FPlainReceiver&) = delete;

    // Every waiting datagram, each handed to Take (bytes, count) as it comes.
    template<class TTake> void Drain(TTake Take)
    {
        uint8_t Data[576];
        for (;;)
        {
            sockaddr_in From{};
            socklen_t FromSize = sizeof(From);
            const ssize_t Count =
                recvfrom(Socket, Data, sizeof(Data), 0, reinterpret_cast<sockaddr*>(&From), &FromSize);
            if (Count < 0)
                break;
            Take(Data, static_cast<int32_t>(Count));
            Taken++;
        }
    }
    void Drain()
    {
        Drain([](const uint8_t*, int32_t) {});
    }

    int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    int32_t Port = 0;
    int64_t Taken = 0;
};

// The same bursts read by a plain loop of non-blocking recvfrom.
void BM_PlainRecvfrom(benchmark::State& State)
{
    FUdpScene& Udp = Scene();
    FPlainReceiver Plain;
    for (auto _ : State)
    {
        State.PauseTiming();
        Udp.Fire(Plain.Port);
        State.ResumeTiming();
        Plain.Drain();
    }
    State.counters["taken"] = static_cast<double>(Plain.Taken);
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
// Wall seconds of taking RoundBursts bursts with Take, each fired to Port before its clock runs.
constexpr int32_t RoundBursts = 64;
template<class TTake> double ReceiveRoundSeconds(int32_t Port, TTake Take)
{
    double Seconds = 0.0;
    for (int32_t i = 0; i < RoundBursts; i++)
    {
        Scene().Fire(Port);
        const auto Begin = std::chrono::steady_clock::now();
        Take();
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
    }
    return Seconds;
}

// The receive tick beside the plain recvfrom loop, rounds taken in turn.
void CompareReceiveTick()
{
    FUdpScene& Udp = Scene();
    FPlainReceiver Plain;
    CompareInTurn(
        "receive tick of a 512-byte datagram",
        [&] { return ReceiveRoundSeconds(Udp.Server->LocalAddr.Port(), [&] { Udp.Server->TickReceive(0.0f); }); },
        "recvfrom", [&] { return ReceiveRoundSeconds(Plain.Port, [&] { Plain.Drain(); }); },
        1e6 / (RoundBursts * Burst), "us");
    // The floor of any receive tick: recvfrom, and each packet parsed by a connection of its
    // sender's, in turn, with no search.
    int32_t Next = 0;
    const auto Parse = [&](const uint8_t* Data, int32_t Count)
    { Udp.Server->ClientConnections(Next++ % Senders)->ProcessRawPacket(Data, Count); };
    CompareInTurn(
        "receive tick of a 512-byte datagram",
        [&] { return ReceiveRoundSeconds(Udp.Server->LocalAddr.Port(), [&] { Udp.Server->TickReceive(0.0f); }); },
        "floor of recvfrom and ProcessRawPacket", [&] { return ReceiveRoundSeconds(Plain.Port, [&] { Plain.Drain(Parse); }); },
        1e6 / (RoundBursts * Burst), "us");
}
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
    CompareReceiveTick();
    return 0;
}
