// Connections, the receiving half: datagrams framed into packets, acknowledgements with the
// losses they reveal, and bunches handed to their channels. Packets are outside input: every
// fault ends the parsing of its packet, and what was processed before stays processed.
#include "VoNetClasses.h"

#include "CoreGlobals.h"
#include "VoNetworkNotify.h"
#include "VoPacketFraming.h"
#include "VoBunchHeader.h"

namespace
{
// A received bunch's channel (with its sequence when reliable) and its header and data in bytes.
void TraceReceivedBunch(const FInBunch& Bunch, int32_t HeaderBits, int32_t DataBits)
{
    if (Bunch.bReliable)
        GNull->Logf(NAME_DevNetTraffic, "   Reliable Bunch, Channel %i Sequence %i: Size %.1f+%.1f", Bunch.ChIndex,
                    Bunch.ChSequence, HeaderBits / 8.0, DataBits / 8.0);
    else
        GNull->Logf(NAME_DevNetTraffic, "   Unreliable Bunch, Channel %i: Size %.1f+%.1f", Bunch.ChIndex,
                    HeaderBits / 8.0, DataBits / 8.0);
}

// A datagram's sender costs nothing to forge, and a blind one knows a player's address at most:
// a packet is taken only when its number lies close after the last one received, so that such
// a sender has to guess it among the MAX_PACKETID. Behind it come packets reordered on the way;
// ahead, those after a loss of many in a row, the more the longer the peer went unheard (an
// honest peer sends a packet a frame at most, 200 a second).
constexpr int32_t PACKETS_BEHIND = 128;
constexpr int32_t PACKETS_AHEAD = 256;
constexpr double PACKETS_AHEAD_PER_SILENT_SECOND = 400.0;
constexpr int32_t MAX_PACKETS_AHEAD = MAX_PACKETID / 4;
// A reliable bunch ahead of its channel's next sequence waits for the missing ones only this
// far ahead (an honest peer has at most RELIABLE_BUFFER in flight; the queue itself holds that
// many), so that a blind sender's guess lands there for one sequence in four at most.
constexpr int32_t MAX_SEQUENCES_AHEAD = 2 * RELIABLE_BUFFER;
// A peer's close of the whole connection comes in its newest packet, after a few lost at most:
// a blind sender must guess its number this near the last one taken, not anywhere in the flow,
// as the sequence of a joined player's control channel is easy to guess. An honest close
// refused after a longer loss leaves the connection to its time-out.
constexpr int32_t CONNECTION_CLOSE_SPREAD = 8;
// A packet holds at most this many bunches (each header takes some 26 bits of its 4,096).
constexpr int32_t MAX_BUNCHES_IN_PACKET = 160;

bool IsNearTheHead(int32_t PacketId, int32_t HighestInPacket)
{
    return PacketId >= HighestInPacket - CONNECTION_CLOSE_SPREAD && PacketId <= HighestInPacket + CONNECTION_CLOSE_SPREAD;
}

// The next sequence of each channel that the packet's bunches reach, as they are delivered.
class FSequencesAhead
{
public:
    // Where the packet's reliable bunch lands on its channel whose delivered sequence is
    // Delivered: whether it is behind or the next one, or (not closing, and only when a packet
    // that could hold the ones between is missing) a little ahead.
    bool Fits(const FBunchHeader& Header, const int32_t* Delivered, bool bMayBeAhead)
    {
        int32_t& Next = NextOf(Header.ChIndex, Delivered[Header.ChIndex] + 1);
        const int32_t Sequence = WidenNumber(Header.SentSequence, Next - 1, MAX_CHSEQUENCE);
        if (Sequence < Next)
            return true;
        if (Sequence == Next)
        {
            Next++;
            return true;
        }
        return bMayBeAhead && !Header.bClose && Sequence - Next < MAX_SEQUENCES_AHEAD;
    }

private:
    int32_t& NextOf(int32_t ChIndex, int32_t Initial)
    {
        for (int32_t i = 0; i < Count; i++)
        {
            if (Channels[i] == ChIndex)
                return Nexts[i];
        }
        // A packet that parses has no more bunches than this; should one, its last ones share.
        const int32_t Slot = Count < MAX_BUNCHES_IN_PACKET ? Count++ : MAX_BUNCHES_IN_PACKET - 1;
        Channels[Slot] = ChIndex;
        Nexts[Slot] = Initial;
        return Nexts[Slot];
    }

    int32_t Count = 0;
    int32_t Channels[MAX_BUNCHES_IN_PACKET];
    int32_t Nexts[MAX_BUNCHES_IN_PACKET];
};
}

// A flow starts at packet 0, and its window widens with silence only once it has begun: a client
// whose port was a stale connection's takes none of the packets that connection still sends.
bool UNetConnection::IsInFlow(int32_t PacketId) const
{
    const double Silence = InPacketsTaken ? Driver->Time - TimeLastReceived : 0.0;
    const double Ahead = PACKETS_AHEAD + (Silence > 0.0 ? Silence * PACKETS_AHEAD_PER_SILENT_SECOND : 0.0);
    const int32_t MaxAhead = Ahead < MAX_PACKETS_AHEAD ? static_cast<int32_t>(Ahead) : MAX_PACKETS_AHEAD;
    return PacketId >= HighestInPacket - PACKETS_BEHIND && PacketId <= HighestInPacket + MaxAhead;
}

// A peer numbers its reliable bunches in the order it first sends them, each in a packet of a
// higher number: a bunch ahead of its channel's next sequence can be honest only while one of
// the packets before its own is missing, which held the ones between. On a link that lost
// nothing of late, a guess ahead is not taken at all.
bool UNetConnection::MissesPacketBefore(int32_t PacketId) const
{
    for (int32_t Before = PacketId - 1; Before >= 0 && Before >= PacketId - PACKETS_BEHIND; Before--)
    {
        if (RecentInPackets[Before & (RECENT_IN_PACKETS - 1)] != Before + 1)
            return true;
    }
    return false;
}

// A reliable bunch that closes its channel is taken only as the channel's next one, any other
// only a little ahead of it: so a blind sender has to guess the sequence too, and its guess
// ends nothing. An honest peer's early close waits: the packet is dropped unacknowledged, and
// its bunches come again once the peer learns of the loss.
bool UNetConnection::HoldsOnlyFittingBunches(FBitReader Reader, int32_t PacketId) const
{
    FSequencesAhead Sequences;
    const bool bMayBeAhead = MissesPacketBefore(PacketId);
    while (!Reader.AtEnd())
    {
        if (Reader.ReadBit())
        {
            Reader.ReadInt(MAX_PACKETID);
            continue;
        }
        FBunchHeader Header;
        ReadBunchHeader(Reader, MaxPacket, Header);
        Reader.SkipBits(Header.DataBits);
        // What does not parse is the receive's to report; it ends the packet there.
        if (Reader.IsError())
            return true;
        if (Header.bReliable && !Sequences.Fits(Header, InReliable, bMayBeAhead))
            return false;
        if (Header.bClose && Header.ChIndex == 0 && !IsNearTheHead(PacketId, HighestInPacket))
            return false;
    }
    return true;
}

void UNetConnection::ProcessRawPacket(const uint8_t* Data, int32_t Count)
{
    InByteCount += Count + PacketOverhead;
    InPacketCount++;
    // The traffic traces of every packet and bunch are asked for first: where nobody hears them
    // (the built-in null device, a suppressed category), their calls alone would cost a quiet
    // parse some 5%. The clock's milliseconds in 64 bits: in 32 they overflow once the clock
    // passes 24.8 days.
    if (appIsLogHeard(GNull, NAME_DevNetTraffic))
        GNull->Logf(NAME_DevNetTraffic, "%03i: Received %i",
                    static_cast<int32_t>(static_cast<int64_t>(Driver->Time * 1000.0) % 1000), Count);
    if (Count <= 0)
    {
        GNull->Logf(NAME_DevNet, "Received zero-size packet");
        return;
    }
    const int32_t BitSize = PacketBitSize(Data, Count);
    if (BitSize < 0)
    {
        GNull->Logf(NAME_DevNet, "Packet missing trailing 1");
        return;
    }
    FBitReader Reader(Data, BitSize);
    ProcessPacket(Reader);
}

void UNetConnection::ProcessPacket(FBitReader& Reader)
{
    CheckValid();
    // A number cut off would acknowledge a packet the peer may never have had delivered.
    const uint32_t SentId = Reader.ReadInt(MAX_PACKETID);
    if (Reader.IsError())
    {
        GNull->Logf(NAME_DevNet, "Packet number overflowed");
        return;
    }
    const int32_t PacketId = WidenNumber(static_cast<int32_t>(SentId), HighestInPacket, MAX_PACKETID);
    // What is not taken is not heard either: a stranger's datagrams keep no link alive.
    if (!IsInFlow(PacketId) || !HoldsOnlyFittingBunches(Reader, PacketId))
    {
        Driver->PacketsOutOfFlow++;
        InPacketsRefused++;
        GNull->Logf(NAME_DevNetTraffic, "Packet %i not taken (highest %i)", PacketId, HighestInPacket);
        return;
    }
    TimeLastReceived = Driver->Time;
    InPacketsTaken++;
    RecentInPackets[PacketId & (RECENT_IN_PACKETS - 1)] = PacketId + 1;
    InPacketsRefused = 0;
    if (PacketId > HighestInPacket)
    {
        InLostCount += PacketId - HighestInPacket - 1;
        HighestInPacket = PacketId;
    }
    else
        InOrderCount++;
    SendAck(PacketId, 1);

    while (!Reader.AtEnd() && State != USOCK_Closed)
    {
        if (!Reader.ReadBit())
        {
            if (!ReceiveBunch(Reader, PacketId))
                return;
            continue;
        }
        const uint32_t SentAck = Reader.ReadInt(MAX_PACKETID);
        if (Reader.IsError())
        {
            GNull->Logf(NAME_DevNet, "Bunch missing ack");
            return;
        }
        const int32_t AckPacketId = WidenNumber(static_cast<int32_t>(SentAck), HighestAckedPacket, MAX_PACKETID);
        // An honest peer acknowledges only packets it received. One below 0 or of a packet not
        // sent yet would claim up to 8191 losses, each a resend on every channel.
        if (AckPacketId < 0 || AckPacketId >= NextOutPacket)
            continue;
        ReceiveAck(AckPacketId);
    }
}

// Packets between the highest acknowledged one and this one were lost (the peer acknowledges
// every packet it receives); their reliable bunches go again at once.
void UNetConnection::ProcessLostPackets(int32_t AckPacketId)
{
    for (int32_t Lost = HighestAckedPacket + 1; Lost < AckPacketId; Lost++)
    {
        GNull->Logf(NAME_DevNetTraffic, "   Received virtual nak %i (%.1f)", Lost, Driver->Time);
        OutLostCount++;
        for (int32_t i = OpenChannels.Num() - 1; i >= 0; i--)
        {
            UChannel* Channel = OpenChannels(i);
            Channel->ProcessNak(Lost);
            if (Channel->OpenPacketNumber == Lost)
                Channel->ProcessAcks();
        }
    }
    HighestAckedPacket = AckPacketId;
}

// The acknowledged packet's bunches are delivered; its round trip is a lag sample unless it
// strays far above the last interval's mean.
void UNetConnection::ReceiveAck(int32_t AckPacketId)
{
    // A packet holds hundreds of acknowledgements: they are traced by none, not even to the
    // null device, whose call alone would be a fifth of their parsing.
    if (AckPacketId > HighestAckedPacket)
        ProcessLostPackets(AckPacketId);
    const int32_t Slot = AckPacketId % LAG_SLOTS;
    if (LagSlotPacket[Slot] == AckPacketId)
    {
        const double Lag = Driver->Time - LagSlotTime[Slot];
        if (Lag < LagReference * 1.25)
        {
            LagSum += static_cast<float>(Lag);
            LagSampleCount++;
        }
    }
    for (int32_t i = OpenChannels.Num() - 1; i >= 0; i--)
    {
        UChannel* Channel = OpenChannels(i);
        for (FOutBunch* Out = Channel->OutRec; Out; Out = Out->Next)
        {
            if (Out->PacketNumber != AckPacketId)
                continue;
            Out->ReceivedAck = 1;
            if (Out->bOpen)
                Channel->OpenAcknowledged = 1;
        }
        if (Channel->OpenPacketNumber == AckPacketId)
            Channel->OpenAcknowledged = 1;
        Channel->ProcessAcks();
    }
}

bool UNetConnection::ReceiveBunch(FBitReader& Reader, int32_t PacketId)
{
    const int32_t StartPos = Reader.GetPosBits();
    FInBunch Bunch(this);
    Bunch.PacketNumber = PacketId;
    FBunchHeader Header;
    ReadBunchHeader(Reader, MaxPacket, Header);
    Bunch.bOpen = Header.bOpen;
    Bunch.bClose = Header.bClose;
    Bunch.bReliable = Header.bReliable;
    Bunch.ChIndex = Header.ChIndex;
    if (Header.bReliable)
        Bunch.ChSequence = WidenNumber(Header.SentSequence, InReliable[Bunch.ChIndex], MAX_CHSEQUENCE);
    Bunch.ChType = Header.ChType;
    const int32_t DataBits = Header.DataBits;
    const int32_t HeaderPos = Reader.GetPosBits();
    if (Reader.IsError())
    {
        GNull->Logf(NAME_DevNet, "Bunch header overflowed");
        return false;
    }
    Bunch.SetData(Reader, DataBits);
    if (Reader.IsError())
    {
        GNull->Logf(NAME_DevNet, "Bunch data overflowed (%i %i+%i/%i)", StartPos, HeaderPos, DataBits,
                    Reader.GetNumBits());
        return false;
    }
    if (appIsLogHeard(GNull, NAME_DevNetTraffic))
        TraceReceivedBunch(Bunch, HeaderPos - StartPos, DataBits);

    UChannel* Channel = Channels[Bunch.ChIndex];
    if (!Channel && !Channels[0] && (Bunch.ChIndex != 0 || Bunch.ChType != CHTYPE_Control))
    {
        GNull->Logf(NAME_DevNetTraffic, "Received bunch before connected");
        return false;
    }
    if (Bunch.bReliable && Bunch.ChSequence <= InReliable[Bunch.ChIndex])
    {
        GNull->Logf(NAME_DevNetTraffic, "      Received outdated bunch (Current Sequence %i)",
                    InReliable[Bunch.ChIndex]);
        return true;
    }
    if (!Bunch.bReliable && !(Bunch.bOpen && Bunch.bClose) && (!Channel || Channel->OpenPacketNumber == INDEX_NONE))
    {
        GNull->Logf(NAME_DevNetTraffic, "      Received unreliable bunch before open (Current Sequence %i)",
                    InReliable[Bunch.ChIndex]);
        return true;
    }
    // A channel is closed reliably, at its next sequence; only a temporary one goes with its one
    // unreliable bunch, which opens it too. An unreliable close of a channel already here is no
    // honest peer's: it would end the channel (on a client, its actor) at a stranger's word.
    if (Channel && Bunch.bClose && !Bunch.bReliable)
    {
        Driver->MalformedBunches++;
        GNull->Logf(NAME_DevNetTraffic, "      Unreliable close of open channel %i dropped", Bunch.ChIndex);
        return true;
    }
    // Every line is sent reliably, so that it has to come at the control channel's next
    // sequence: an unreliable one needs none, and a stranger's FAILURE would send the player away.
    if (Channel && Bunch.ChIndex == 0 && !Bunch.bReliable)
    {
        Driver->MalformedBunches++;
        if (MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "Control channel: an unreliable bunch from %s is dropped",
                       *GetRemoteAddressText());
        return true;
    }
    if (!Channel)
    {
        if (!UChannel::IsKnownChannelType(Bunch.ChType))
        {
            GNull->Logf(NAME_DevNetTraffic, "Connection unknown channel type (%i)", Bunch.ChType);
            return false;
        }
        Channel = AcceptChannel(Bunch);
        if (!Channel)
            return true;
    }
    if (Bunch.bOpen)
    {
        Channel->OpenAcknowledged = 1;
        Channel->OpenPacketNumber = PacketId;
    }
    Channel->ProcessRawBunch(Bunch);
    InBunchCount++;
    return true;
}

// The channel the peer opened, when the driver's owner keeps it; a refused one is closed
// reliably at once, and a refused control channel ends the connection.
UChannel* UNetConnection::AcceptChannel(const FInBunch& Bunch)
{
    UChannel* Channel = CreateChannel(Bunch.ChType, 0, Bunch.ChIndex);
    GNull->Logf(NAME_DevNetTraffic, "      Bunch Create %i: ChType %i", Bunch.ChIndex, Bunch.ChType);
    if (Driver->Notify->NotifyAcceptingChannel(Channel))
        return Channel;
    FOutBunch CloseBunch(Channel, true);
    check(!CloseBunch.IsError());
    check(CloseBunch.bClose);
    CloseBunch.bReliable = 1;
    Channel->SendBunch(&CloseBunch, 0);
    FlushPacket();
    delete Channel;
    if (Bunch.ChIndex == 0)
    {
        GNull->Logf(NAME_DevNetTraffic, "Channel 0 create failed");
        State = USOCK_Closed;
    }
    return nullptr;
}
