// Packets as a server composes and a client parses them: full 512-byte packets of eight
// unreliable bunches of 485 bits, one on each of eight open channels (a packet of 4095 bits),
// written by one connection and received by another over a transport that keeps the last
// datagram. Per packet in µs and per packet bit in ns, beside a memcpy of the packet's 512
// bytes and a bit reader taking the same fields out of the datagram, in the same run. Parsing is timed with the traffic traces suppressed, as a quiet log
// has them, and formatted (into the discarding device).
#include <cstring>
#include <vector>

#include "BenchAcceptingNotify.h"
#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "NetStandInClasses.h"

namespace
{
constexpr int32_t Channels = 8;
constexpr int32_t PayloadBits = 485;
constexpr int32_t PacketBits = 14 + Channels * (25 + PayloadBits) + 1;

// A connection of its own driver with eight open control-type channels.
UStandInConnection* OpenConnection(const char* Name)
{
    static FAcceptingNotify Notify;
    UObject* Transient = UObject::GetTransientPackage();
    auto* Driver = static_cast<UStandInNetDriver*>(
        UObject::ConstructObject(UStandInNetDriver::StaticClass(), Transient, FName(), 0, nullptr, GError));
    Driver->Notify = &Notify;
    Driver->KeepAliveTime = 1e9f;
    auto* Connection = static_cast<UStandInConnection*>(
        UObject::ConstructObject(UStandInConnection::StaticClass(), Transient, FName(Name), 0, nullptr, GError));
    Connection->InitConnection(Driver, 512, USOCK_Open);
    // A benchmark's function runs more than once, and a connection made again under its name
    // replaces the last one, which leaves its driver's list as it goes.
    Driver->ClientConnections.AddItem(Connection);
    for (int32_t i = 0; i < Channels; i++)
        Connection->CreateChannel(CHTYPE_Control, 0, i)->OpenPacketNumber = 0;
    return Connection;
}

const std::vector<uint8_t>& Payload()
{
    static const std::vector<uint8_t> Bytes = [] {
        std::vector<uint8_t> Data((PayloadBits + 7) / 8);
        for (size_t i = 0; i < Data.size(); i++)
            Data[i] = static_cast<uint8_t>(i * 131 + 7);
        return Data;
    }();
    return Bytes;
}

void ComposePacket(UStandInConnection* Sender)
{
    for (int32_t i = 0; i < Channels; i++)
    {
        FOutBunch Bunch(Sender->Channels[i], false);
        Bunch.SerializeBits(const_cast<uint8_t*>(Payload().data()), PayloadBits);
        Sender->Channels[i]->SendBunch(&Bunch, 0);
    }
    Sender->FlushPacket();
}

// CPU seconds per packet and per packet bit, printed with their SI prefix.
void SetPerPacket(benchmark::State& State)
{
    const auto PerUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    State.counters["per packet"] = benchmark::Counter(static_cast<double>(State.iterations()), PerUnit);
    State.counters["per bit"] = benchmark::Counter(static_cast<double>(State.iterations()) * PacketBits, PerUnit);
}

void BM_Memcpy(benchmark::State& State)
{
    std::vector<uint8_t> From(512, 0x5A);
    std::vector<uint8_t> To(512);
    for (auto _ : State)
    {
        std::memcpy(To.data(), From.data(), From.size());
        benchmark::DoNotOptimize(To.data());
        benchmark::ClobberMemory();
    }
    SetPerPacket(State);
}
BENCHMARK(BM_Memcpy);

void BM_Compose(benchmark::State& State)
{
    UStandInConnection* Sender = OpenConnection("ComposeSender");
    for (auto _ : State)
    {
        ComposePacket(Sender);
        benchmark::DoNotOptimize(Sender->Last);
    }
    if (Sender->LastCount != 512)
        State.SkipWithError("the packet is not full");
    SetPerPacket(State);
}
BENCHMARK(BM_Compose);

void BM_Parse(benchmark::State& State)
{
    const bool Traces = State.range(0) != 0;
    for (EName Category : {NAME_DevNet, NAME_DevNetTraffic})
    {
        FName Name(Category);
        if (Traces)
            Name.ClearFlags(RF_Suppress);
        else
            Name.SetFlags(RF_Suppress);
    }
    UStandInConnection* Sender = OpenConnection("ParseSender");
    UStandInConnection* Receiver = OpenConnection("ParseReceiver");
    ComposePacket(Sender);
    const std::vector<uint8_t> Datagram(Sender->Last, Sender->Last + Sender->LastCount);
    for (auto _ : State)
    {
        Receiver->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        benchmark::DoNotOptimize(Receiver->HighestInPacket);
    }
    State.SetLabel(Traces ? "traces formatted" : "traces suppressed");
    SetPerPacket(State);
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1);

// The floor of parsing: a bit reader taking the same fields and payloads out of the same
// datagram, with nothing checked, counted or delivered.
void BM_ReadSameBits(benchmark::State& State)
{
    UStandInConnection* Sender = OpenConnection("ReadSender");
    ComposePacket(Sender);
    std::vector<uint8_t> Datagram(Sender->Last, Sender->Last + Sender->LastCount);
    uint8_t Payload[(PayloadBits + 7) / 8];
    for (auto _ : State)
    {
        FBitReader Reader(Datagram.data(), PacketBits - 1);
        uint32_t Sum = Reader.ReadInt(MAX_PACKETID);
        while (!Reader.AtEnd())
        {
            Sum += Reader.ReadBit(); // the item's kind
            Sum += Reader.ReadBit(); // open or close
            Sum += Reader.ReadBit(); // reliable
            Sum += Reader.ReadInt(MAX_CHANNELS);
            const uint32_t Bits = Reader.ReadInt(512 * 8);
            Reader.SerializeBits(Payload, static_cast<int32_t>(Bits));
            Sum += Payload[0];
        }
        benchmark::DoNotOptimize(Sum);
    }
    SetPerPacket(State);
}
BENCHMARK(BM_ReadSameBits);
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}
