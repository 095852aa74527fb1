// Packets as a server composes and a client parses them: full 512-byte packets of eight
// unreliable bunches of 485 bits, one on each of eight open channels (a packet of 4095 bits),
// written by one connection and received by another over a transport that keeps the last
// datagram. Per packet in µs and per packet bit in ns, beside our bit reader taking the same
// fields out of the datagram, in the same run. Parsing is timed with the traffic traces
// suppressed, as a quiet log has them, and formatted (into the discarding device).
// After the Google Benchmarks, main compares composing and parsing (traces suppressed) with the
// peer, in turn on one processor by CPU time (BenchSupport.h): a bit writer and reader over a
// 64-bit accumulator (BitAccumulator.h) writing and reading the same fields and payloads, whose
// datagram must be ours byte for byte. A memcpy of the packet's 512 bytes is a floor, not a peer.
// Parsing is then measured beside a second floor, the one the packet's form sets: the same
// accumulator reads with the copies, the allocations (from the engine's allocator), the
// acknowledgement and the calls of the notify that receiving a packet cannot go without
// (FAccumulatorPackets::ReadAsReceived).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchAcceptingNotify.h"
#include "BenchSupport.h"
#include "BitAccumulator.h"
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

void BM_FloorMemcpy(benchmark::State& State)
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
BENCHMARK(BM_FloorMemcpy);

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

// What a bunch's header holds, as our datagram carries it.
struct FBunchFields
{
    uint32_t Kind, Open, Reliable, Channel, Bits;
};

constexpr int32_t PEER_ROUND_PACKETS = 20000;
constexpr int32_t PAYLOAD_WORDS = (PayloadBits + 31) / 32;

// The peer's side of the packets: the same fields and payloads written and read with the
// accumulator, into and out of a buffer with room for the reader's look-ahead.
struct FAccumulatorPackets
{
    uint32_t PacketId = 0;
    FBunchFields Bunches[Channels] = {};
    std::vector<uint8_t> Datagram = std::vector<uint8_t>(512 + 8);
    uint32_t Received[PAYLOAD_WORDS] = {};

    // The fields of our datagram; false when they are not what the peer writes.
    bool TakeFields(const std::vector<uint8_t>& Ours)
    {
        std::vector<uint8_t> Padded(Ours);
        Padded.resize(Ours.size() + 8);
        FAccumulatorReader Reader(Padded.data());
        PacketId = Reader.Read(PeerIntBits(0, MAX_PACKETID));
        for (FBunchFields& Bunch : Bunches)
        {
            Bunch = {Reader.Read(1), Reader.Read(1), Reader.Read(1), 0, 0};
            Bunch.Channel = Reader.Read(PeerIntBits(0, MAX_CHANNELS));
            Bunch.Bits = Reader.Read(PeerIntBits(0, 512 * 8));
            for (int32_t Left = PayloadBits; Left > 0; Left -= 32)
                Reader.Read(Left < 32 ? Left : 32);
        }
        for (const FBunchFields& Bunch : Bunches)
            if (Bunch.Bits != PayloadBits)
                return false;
        return Reader.Read(1) == 1;
    }

    void Write()
    {
        FAccumulatorWriter Writer(Datagram.data());
        Writer.Write(PacketId, PeerIntBits(PacketId, MAX_PACKETID));
        for (const FBunchFields& Bunch : Bunches)
        {
            Writer.Write(Bunch.Kind, 1);
            Writer.Write(Bunch.Open, 1);
            Writer.Write(Bunch.Reliable, 1);
            Writer.Write(Bunch.Channel, PeerIntBits(Bunch.Channel, MAX_CHANNELS));
            Writer.Write(Bunch.Bits, PeerIntBits(Bunch.Bits, 512 * 8));
            const uint8_t* From = Payload().data();
            for (int32_t Bit = 0; Bit < PayloadBits; Bit += 32)
            {
                uint32_t Word = 0;
                std::memcpy(&Word, From + Bit / 8, std::min<size_t>(4, Payload().size() - Bit / 8));
                Writer.Write(Word, std::min(32, PayloadBits - Bit));
            }
        }
        Writer.Write(1, 1); // the end of the packet
        Writer.Flush();
        benchmark::DoNotOptimize(Datagram.data());
    }

    uint32_t Read()
    {
        FAccumulatorReader Reader(Datagram.data());
        uint32_t Sum = Reader.Read(PeerIntBits(0, MAX_PACKETID));
        for (int32_t i = 0; i < Channels; i++)
        {
            Sum += Reader.Read(3);
            Sum += Reader.Read(PeerIntBits(0, MAX_CHANNELS));
            const int32_t Bits = static_cast<int32_t>(Reader.Read(PeerIntBits(0, 512 * 8)));
            for (int32_t Bit = 0, Word = 0; Bit < Bits; Bit += 32, Word++)
                Received[Word] = Reader.Read(std::min(32, Bits - Bit));
            Sum += Received[0];
        }
        return Sum;
    }

    // The floor of receiving the packet, not a peer: the reads of Read, with what the form of a
    // received packet fixes beside them. The reader holds a private copy of the datagram; each
    // bunch is a reader of its own holding a copy of its payload (zeroed, then filled); and the
    // payload of a control channel's bunch is its messages, each a count (a packed index,
    // checked against the bytes left) and that many characters copied into a string of its own,
    // handed on to the driver's notify, until one does not fit. Every block comes from the
    // engine's allocator, through which all storage goes. The packet is acknowledged at once: an
    // ack item in the outgoing packet, its number kept with the packet's others.
    // Here the payload holds two messages and the head of a third that does not fit.
    // Kept apart from Read, whose loop stays the peer's own: shared, the peer ran slower.
    uint32_t ReadAsReceived()
    {
        const FEngineBlock Copy(Datagram.size());
        std::memcpy(Copy.Data, Datagram.data(), Datagram.size());
        FAccumulatorReader Reader(Copy.Data);
        const uint32_t PacketNumber = Reader.Read(PeerIntBits(0, MAX_PACKETID));
        Acks.Acknowledge(PacketNumber);
        uint32_t Sum = PacketNumber;
        for (int32_t i = 0; i < Channels; i++)
        {
            Sum += Reader.Read(3);
            Sum += Reader.Read(PeerIntBits(0, MAX_CHANNELS));
            const int32_t Bits = static_cast<int32_t>(Reader.Read(PeerIntBits(0, 512 * 8)));
            const size_t Words = size_t(Bits + 31) / 32;
            const FEngineBlock Bunch(Words * 4);
            std::memset(Bunch.Data, 0, Words * 4);
            for (int32_t Bit = 0, Word = 0; Bit < Bits; Bit += 32, Word++)
            {
                const uint32_t Bunched = Reader.Read(std::min(32, Bits - Bit));
                std::memcpy(Bunch.Data + Word * 4, &Bunched, 4);
            }
            Sum += ReadMessages(Bunch.Data, (Bits + 7) / 8);
        }
        return Sum;
    }

    // The messages of a control bunch of Size bytes: the number read.
    uint32_t ReadMessages(const uint8_t* Bytes, int32_t Size)
    {
        uint32_t Messages = 0;
        for (int32_t At = 0; At < Size;)
        {
            int32_t Count = 0;
            for (int32_t Shift = 0, Limit = At + 5; At < Size && At < Limit; Shift += Shift ? 7 : 6)
            {
                const uint8_t Byte = Bytes[At++];
                Count |= (Shift ? Byte & 0x7F : Byte & 0x3F) << Shift;
                if (!(Byte & (Shift ? 0x80 : 0x40)))
                    break;
            }
            if (Count > Size - At)
                break;
            const FEngineBlock Text{static_cast<size_t>(Count)};
            std::memcpy(Text.Data, Bytes + At, size_t(Count));
            benchmark::DoNotOptimize(Hear);
            Hear(reinterpret_cast<const char*>(Text.Data));
            At += Count;
            Messages++;
        }
        return Messages;
    }

    // A block of the engine's allocator, as a container's storage takes it and gives it back.
    struct FEngineBlock
    {
        explicit FEngineBlock(size_t Bytes)
            : Data(static_cast<uint8_t*>(GMalloc->Realloc(nullptr, static_cast<uint32_t>(Bytes), "FArray")))
        {
        }
        FEngineBlock(const FEngineBlock&) = delete;
        FEngineBlock& operator=(const FEngineBlock&) = delete;
        ~FEngineBlock() { GMalloc->Free(Data); }

        uint8_t* Data;
    };

    // The acknowledgements of the received packets, in the outgoing packet as ack items.
    struct FAckPacket
    {
        static constexpr int32_t ItemBits = 1 + 14;

        void Acknowledge(uint32_t PacketNumber)
        {
            // Room for the item and the end bit, or the packet goes and a new one starts.
            if (Bits + ItemBits + 1 > 512 * 8)
            {
                Writer.Flush();
                benchmark::DoNotOptimize(Out);
                Writer = FAccumulatorWriter(Out);
                Bits = 0;
                Count = 0;
            }
            if (Bits == 0)
            {
                Writer.Write(Sent++ % MAX_PACKETID, PeerIntBits(0, MAX_PACKETID));
                Bits = PeerIntBits(0, MAX_PACKETID);
            }
            Writer.Write(1, 1);
            Writer.Write(PacketNumber, PeerIntBits(0, MAX_PACKETID));
            Bits += ItemBits;
            Numbers[Count++] = PacketNumber;
        }

        uint8_t Out[512 + 8] = {};
        FAccumulatorWriter Writer{Out};
        int32_t Bits = 0;
        uint32_t Sent = 0;
        uint32_t Numbers[512 * 8 / ItemBits] = {};
        int32_t Count = 0;
    };

    // The driver's notify, which hears each line (and does nothing with it, as the benchmark's).
    static void HearLine(const char* Line) { benchmark::DoNotOptimize(Line); }

    FAckPacket Acks;
    void (*Hear)(const char*) = HearLine;
};

template<class TRun> double PacketRoundSeconds(TRun Run)
{
    return CpuSecondsOf([&] {
        for (int32_t i = 0; i < PEER_ROUND_PACKETS; i++)
            Run();
    });
}

void CompareWithAccumulator()
{
    for (EName Category : {NAME_DevNet, NAME_DevNetTraffic})
        FName(Category).SetFlags(RF_Suppress);
    UStandInConnection* Sender = OpenConnection("PeerSender");
    UStandInConnection* Receiver = OpenConnection("PeerReceiver");
    ComposePacket(Sender);
    const std::vector<uint8_t> Ours(Sender->Last, Sender->Last + Sender->LastCount);
    static FAccumulatorPackets Peer;
    const bool bSameFields = Peer.TakeFields(Ours);
    Peer.Write();
    if (!bSameFields || std::memcmp(Peer.Datagram.data(), Ours.data(), Ours.size()) != 0)
    {
        std::printf("the 64-bit accumulator's datagram differs from ours: no comparison\n");
        return;
    }
    const double PerPacket = 1e6 / PEER_ROUND_PACKETS;
    const char* PeerName = "64-bit accumulator";
    CompareInTurn("compose a 512-byte packet", [&] { return PacketRoundSeconds([&] { ComposePacket(Sender); }); },
                  PeerName, [&] { return PacketRoundSeconds([&] { Peer.Write(); }); }, PerPacket, "us");
    CompareInTurn("parse a 512-byte packet", [&] {
        return PacketRoundSeconds([&] {
            Receiver->ProcessRawPacket(Ours.data(), static_cast<int32_t>(Ours.size()));
            benchmark::DoNotOptimize(Receiver->HighestInPacket);
        });
    }, PeerName, [&] { return PacketRoundSeconds([&] { benchmark::DoNotOptimize(Peer.Read()); }); }, PerPacket, "us");
    CompareInTurn("parse a 512-byte packet", [&] {
        return PacketRoundSeconds([&] {
            Receiver->ProcessRawPacket(Ours.data(), static_cast<int32_t>(Ours.size()));
            benchmark::DoNotOptimize(Receiver->HighestInPacket);
        });
    }, "floor of a received packet's form", [&] {
        return PacketRoundSeconds([&] { benchmark::DoNotOptimize(Peer.ReadAsReceived()); });
    }, PerPacket, "us");
    std::vector<uint8_t> To(Ours.size());
    const FSpread Floor = CpuSpread([&] {
        for (int32_t i = 0; i < PEER_ROUND_PACKETS; i++)
        {
            std::memcpy(To.data(), Ours.data(), Ours.size());
            benchmark::DoNotOptimize(To.data());
            benchmark::ClobberMemory();
        }
    });
    std::printf("floor, not a peer: memcpy of the 512 bytes min %.3f median %.3f us\n", Floor.Min * PerPacket,
                Floor.Median * PerPacket);
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    RunRegisteredBenchmarks(argc, argv);
    CompareWithAccumulator();
    return 0;
}
