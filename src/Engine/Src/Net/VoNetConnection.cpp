// Connections, the sending half: channels, and packets assembled from acknowledgements and
// bunches.
#include "VoNetClasses.h"

#include "CoreGlobals.h"
#include "VoNetPrivate.h"
#include "VoPackage.h"

// The writer of the last packet is reused when it has the size: no allocation per packet.
void UNetConnection::ResetOutPacket()
{
    if (Out.GetMaxBits() == MaxPacket * 8)
        FBitWriterPosition().Restore(Out);
    else
        Out = FBitWriter(MaxPacket * 8);
}

void UNetConnection::CheckValid()
{
    check(State==USOCK_Closed || State==USOCK_Pending || State==USOCK_Open);
}

UBOOL UNetConnection::IsReadyToSend(UBOOL Saturate)
{
    if (Saturate)
        QueuedByteCount = -Out.GetNumBytes();
    return Out.GetNumBytes() + QueuedByteCount <= 0;
}

UChannel* UNetConnection::CreateChannel(int32_t ChType, UBOOL bOpenedLocally, int32_t ChIndex)
{
    check(UChannel::IsKnownChannelType(ChType));
    CheckValid();
    if (ChIndex == INDEX_NONE)
    {
        // Every slot holds an open channel: a server with more relevant actors than channels
        // asks again each frame, so the answer does not scan the table.
        if (OpenChannels.Num() >= MAX_CHANNELS)
            return nullptr;
        // Slot 0 is the control channel's: once that has been used and has gone the link is
        // over, which the tick tells by the empty slot, so nothing else may take it then.
        const bool ControlUsed = OutReliable[0] || InReliable[0];
        for (ChIndex = ControlUsed ? 1 : 0; ChIndex < MAX_CHANNELS && Channels[ChIndex]; ChIndex++)
        {
        }
        if (ChIndex == MAX_CHANNELS)
            return nullptr;
    }
    check(ChIndex<MAX_CHANNELS);
    check(Channels[ChIndex]==NULL);
    auto* Channel = static_cast<UChannel*>(
        ConstructObject(UChannel::ChannelClasses[ChType], GetTransientPackage(), FName(), 0, nullptr, GError));
    // The type the kind's registration put in its defaults is gone once a package reloads them.
    Channel->ChType = ChType;
    Channel->Init(this, ChIndex, bOpenedLocally);
    Channels[ChIndex] = Channel;
    OpenChannels.AddItem(Channel);
    return Channel;
}

// The header of a bunch item, in the order of the packet format.
static void WriteBunchHeader(FBitWriter& Header, const FOutBunch& Bunch, int32_t MaxPacket)
{
    Header.WriteBit(0);
    Header.WriteBit(Bunch.bOpen || Bunch.bClose);
    if (Bunch.bOpen || Bunch.bClose)
    {
        Header.WriteBit(Bunch.bOpen);
        Header.WriteBit(Bunch.bClose);
    }
    Header.WriteBit(Bunch.bReliable);
    Header.WriteInt(Bunch.ChIndex, MAX_CHANNELS);
    if (Bunch.bReliable)
        Header.WriteInt(Bunch.ChSequence, MAX_CHSEQUENCE);
    if (Bunch.bReliable || Bunch.bOpen)
        Header.WriteInt(Bunch.ChType, CHTYPE_MAX);
    Header.WriteInt(Bunch.GetNumBits(), MaxPacket * 8);
}

int32_t UNetConnection::WriteBunch(FOutBunch& Bunch, UBOOL AllowMerge)
{
    check(!Bunch.ReceivedAck);
    check(!Bunch.IsError());
    OutBunchCount++;
    FlushThisTick = 1;
    FBitWriter Header(MAX_BUNCH_HEADER_BITS);
    WriteBunchHeader(Header, Bunch, MaxPacket);
    check(!Header.IsError());

    PreSend(Header.GetNumBits() + Bunch.GetNumBits());
    MergeAllowed = AllowMerge;
    Bunch.PacketNumber = NextOutPacket;
    Bunch.SentTime = Driver->Time;
    PositionBeforeLastBunch = FBitWriterPosition(Out);
    Out.SerializeBits(Header.GetData(), Header.GetNumBits());
    Out.SerializeBits(Bunch.GetData(), Bunch.GetNumBits());
    PostSend();
    return Bunch.PacketNumber;
}

void UNetConnection::SendAck(int32_t AckPacketId, UBOOL FirstTime)
{
    if (AcksInternal)
        return;
    if (FirstTime)
    {
        ResendQueuedAcks();
        AcksInThisPacket.AddItem(AckPacketId);
    }
    PreSend(ACK_ITEM_BITS);
    Out.WriteBit(1);
    Out.WriteInt(AckPacketId, MAX_PACKETID);
    MergeAllowed = 0;
    PostSend();
}

// A flush on the way may append to the list: those numbers are acknowledged here too.
void UNetConnection::ResendQueuedAcks()
{
    for (int32_t i = 0; i < AcksToRepeat.Num(); i++)
        SendAck(AcksToRepeat(i), 0);
    // Every received packet comes here: a list already empty with its room is left as it is,
    // where emptying it again would be a reallocation to the same size.
    if (AcksToRepeat.Num() || AcksToRepeat.Max() != 32)
        AcksToRepeat.Empty(32);
}

void UNetConnection::PreSend(int32_t Bits)
{
    if (Out.GetNumBits() + Bits + MAX_PACKET_TRAILER_BITS > MaxPacket * 8)
        FlushPacket();
    if (Out.GetNumBits() == 0)
    {
        Out.WriteInt(NextOutPacket, MAX_PACKETID);
        check(Out.GetNumBits()<=MAX_PACKET_HEADER_BITS);
    }
    if (Out.GetNumBits() + Bits + MAX_PACKET_TRAILER_BITS > MaxPacket * 8)
        appErrorf("PreSend overflowed: %i+%i>%i", Out.GetNumBits(), Bits, MaxPacket * 8);
}

void UNetConnection::PostSend()
{
    check(Out.GetNumBits()<=MaxPacket*8);
    if (Out.GetNumBits() == MaxPacket * 8)
        FlushPacket();
}

void UNetConnection::FlushPacket()
{
    check(!Out.IsError());
    PositionAfterLastBunch.Num = 0;
    FlushThisTick = 0;
    if (Out.GetNumBits() || Driver->Time - TimeLastSent > Driver->KeepAliveTime)
    {
        if (Out.GetNumBits() == 0)
            PreSend(0);
        Out.WriteBit(1);
        check(!Out.IsError());
        while (Out.GetNumBits() & 7)
            Out.WriteBit(0);
        check(!Out.IsError());
        SendWithTestSettings();

        const int32_t Slot = NextOutPacket % LAG_SLOTS;
        LagSlotPacket[Slot] = NextOutPacket;
        LagSlotTime[Slot] = Driver->Time;
        NextOutPacket++;
        OutPacketCount++;
        TimeLastSent = Driver->Time;
        QueuedByteCount += Out.GetNumBytes() + PacketOverhead;
        OutByteCount += Out.GetNumBytes() + PacketOverhead;
        ResetOutPacket();
    }
    for (int32_t i = 0; i < AcksInThisPacket.Num(); i++)
        AcksToRepeat.AddItem(AcksInThisPacket(i));
    AcksInThisPacket.Empty(32);
}
