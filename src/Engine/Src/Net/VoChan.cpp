// Channels: reliable, in-order delivery of bunches over packets that may be lost, duplicated
// or reordered; merging, acknowledgements, resends, closing and destruction.
#include "VoNetClasses.h"

#include <cstddef>
#include <cstring>

#include "CoreGlobals.h"
#include "VoNetPrivate.h"

UClass* UChannel::ChannelClasses[CHTYPE_MAX] = {};

bool UChannel::IsKnownChannelType(int32_t Type)
{
    return Type >= 0 && Type < CHTYPE_MAX && ChannelClasses[Type];
}

// The default object is a block of values with an object header, not a built channel: the type
// goes to its place in the block.
void UChannel::RegisterChannelType(UObject* DefaultObject, EChannelType Type)
{
    ChannelClasses[Type] = DefaultObject->GetClass();
    const int32_t Value = Type;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    std::memcpy(reinterpret_cast<uint8_t*>(DefaultObject) + offsetof(UChannel, ChType), &Value, sizeof(Value));
#pragma GCC diagnostic pop
}

void UChannel::Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally)
{
    Connection = InConnection;
    ChIndex = InChIndex;
    OpenedLocally = InOpenedLocally;
    OpenPacketNumber = INDEX_NONE;
    PeerVersion = InConnection->PeerVersion;
}

void UChannel::SetClosing()
{
    Closing = 1;
}

void UChannel::Close()
{
    check(Connection->Channels[ChIndex]==this);
    if (Closing || (Connection->State != USOCK_Pending && Connection->State != USOCK_Open))
        return;
    FOutBunch CloseBunch(this, true);
    check(!CloseBunch.IsError());
    check(CloseBunch.bClose);
    CloseBunch.bReliable = 1;
    SendBunch(&CloseBunch, 0);
}

FString UChannel::Describe()
{
    return FString("State=") + (Closing ? "closing" : "open");
}

UBOOL UChannel::IsReadyToSend(UBOOL Saturate)
{
    return NumOutRec < RELIABLE_BUFFER - 1 && Connection->IsReadyToSend(Saturate);
}

int32_t UChannel::SendBunch(FOutBunch* Bunch, UBOOL Merge)
{
    check(!Closing);
    check(Connection->Channels[ChIndex]==this);
    check(!Bunch->IsError());
    UNetConnection& Conn = *Connection;

    if (OpenPacketNumber == INDEX_NONE && OpenedLocally)
    {
        Bunch->bOpen = 1;
        OpenedUnreliably = !Bunch->bReliable;
    }
    check(!OpenedUnreliably || !Bunch->bReliable);

    // A bunch that follows the last one of its channel in the same packet, with nothing written
    // between, extends it: the previous bunch is taken back and written again, longer.
    FOutBunch* OutBunch = nullptr;
    if (Merge && Conn.LastOut.ChIndex == Bunch->ChIndex && Conn.MergeAllowed &&
        Conn.PositionAfterLastBunch.Num != 0 && Conn.PositionAfterLastBunch.Num == Conn.Out.GetNumBits() &&
        Conn.Out.GetNumBytes() + Bunch->GetNumBytes() + 9 <= Conn.MaxPacket)
    {
        check(!Conn.LastOut.IsError());
        Conn.LastOut.SerializeBits(Bunch->GetData(), Bunch->GetNumBits());
        Conn.LastOut.bReliable |= Bunch->bReliable;
        Conn.LastOut.bOpen |= Bunch->bOpen;
        Conn.LastOut.bClose |= Bunch->bClose;
        OutBunch = Conn.LastOutBunch;
        Bunch = &Conn.LastOut;
        check(!Bunch->IsError());
        Conn.PositionBeforeLastBunch.Restore(Conn.Out);
        Conn.OutBunchCount--;
    }

    if (Bunch->bReliable)
    {
        if (OutBunch)
        {
            // The merged bunch keeps the sent-list entry, its place and its sequence.
            FOutBunch* Next = OutBunch->Next;
            *OutBunch = *Bunch;
            OutBunch->Next = Next;
        }
        else
        {
            check(NumOutRec<RELIABLE_BUFFER-1+Bunch->bClose);
            Bunch->Next = nullptr;
            Bunch->ChSequence = ++Conn.OutReliable[ChIndex];
            NumOutRec++;
            OutBunch = NewBunchCopy(*Bunch, "FOutBunch");
            FOutBunch** Tail = &OutRec;
            while (*Tail)
                Tail = &(*Tail)->Next;
            *Tail = OutBunch;
        }
    }
    else
        OutBunch = nullptr;

    // The sent-list entry is what goes out, so that its packet number and time are stamped.
    FOutBunch& Written = OutBunch ? *OutBunch : *Bunch;
    Conn.LastOutBunch = OutBunch;
    Written.ReceivedAck = 0;
    const int32_t PacketId = Conn.WriteBunch(Written, Merge);
    if (OpenPacketNumber == INDEX_NONE && OpenedLocally)
        OpenPacketNumber = PacketId;
    if (Written.bClose)
        SetClosing();
    Conn.LastOut = Written;
    Conn.PositionAfterLastBunch = FBitWriterPosition(Conn.Out);
    return PacketId;
}

void UChannel::ProcessRawBunch(FInBunch& Bunch)
{
    check(Connection->Channels[ChIndex]==this);
    if (Bunch.bReliable && Bunch.ChSequence != Connection->InReliable[ChIndex] + 1)
    {
        QueueEarlyBunch(Bunch);
        return;
    }
    bool bDeleted = false;
    if (DropsMalformed(Bunch, bDeleted))
        return;
    if (!DeliverBunch(Bunch))
        DeliverQueued();
}

UBOOL UChannel::IsWellFormed(FInBunch&)
{
    return 1;
}

UBOOL UChannel::HasTakenNothing()
{
    return 0;
}

// Nothing in a datagram proves its sender, so a bunch whose content does not hold together may
// be a stranger's: it is dropped, and a reliable one leaves its sequence to the bunch the peer
// sent there. A channel that only such a bunch opened goes as though it had never come; the
// peer, which never opened it, hears nothing of it.
bool UChannel::DropsMalformed(FInBunch& Bunch, bool& bDeleted)
{
    bDeleted = false;
    if (Closing || IsWellFormed(Bunch))
        return false;
    if (!OpenedLocally && !InQueue && HasTakenNothing())
    {
        SetClosing();
        delete this;
        bDeleted = true;
    }
    return true;
}

namespace
{
// How many different bunches may wait for one sequence: a stranger's guess that lands first
// does not push the peer's own bunch out, nor can it take the whole queue for one sequence.
constexpr int32_t MAX_BUNCHES_OF_SEQUENCE = 4;

bool IsSameBunch(const FInBunch& A, const FInBunch& B)
{
    if (A.bOpen != B.bOpen || A.bClose != B.bClose || A.GetNumBits() != B.GetNumBits())
        return false;
    const int32_t Whole = A.GetNumBits() >> 3;
    const int32_t Rest = A.GetNumBits() & 7;
    if (std::memcmp(A.GetData(), B.GetData(), static_cast<size_t>(Whole)) != 0)
        return false;
    const int32_t Mask = (1 << Rest) - 1;
    return !Rest || ((A.GetData()[Whole] ^ B.GetData()[Whole]) & Mask) == 0;
}
} // namespace

// The connection drops outdated bunches before, so an early one lies ahead of InReliable. An
// honest peer has at most RELIABLE_BUFFER - 1 reliable bunches unacknowledged; a peer that
// sends further ahead finds the queue full and its bunch dropped. A copy of a waiting bunch is
// a resend; a different bunch that claims the same sequence waits beside it, since either may
// be the one the peer sent: the first of them that holds together is delivered.
void UChannel::QueueEarlyBunch(FInBunch& Bunch)
{
    check(Bunch.ChSequence>Connection->InReliable[ChIndex]);
    GNull->Logf(NAME_DevNetTraffic, "      Queuing bunch with unreceived dependency");
    FInBunch** Link = &InQueue;
    int32_t OfSequence = 0;
    for (; *Link && (*Link)->ChSequence <= Bunch.ChSequence; Link = &(*Link)->Next)
    {
        if ((*Link)->ChSequence != Bunch.ChSequence)
            continue;
        if (IsSameBunch(**Link, Bunch))
            return; // a duplicate
        OfSequence++;
    }
    if (NumInRec >= RELIABLE_BUFFER || OfSequence >= MAX_BUNCHES_OF_SEQUENCE)
    {
        if (Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "Channel %i dropped bunch %i: %i bunches already wait for %i", ChIndex,
                       Bunch.ChSequence, NumInRec, Connection->InReliable[ChIndex] + 1);
        return;
    }
    FInBunch* Copy = NewBunchCopy(Bunch, "FInBunch");
    Copy->Next = *Link;
    *Link = Copy;
    NumInRec++;
    check(NumInRec<=RELIABLE_BUFFER);
    CheckEarlyQueueOrder(InQueue);
}

bool UChannel::DeliverBunch(FInBunch& Bunch)
{
    if (Bunch.bReliable)
        Connection->InReliable[ChIndex] = Bunch.ChSequence;
    if (!Closing)
        ProcessBunch(Bunch);
    if (!Bunch.bClose)
        return false;
    if (InQueue)
        GNull->Logf("Close Anomaly %i / %i", Bunch.ChSequence, InQueue->ChSequence);
    GNull->Logf(NAME_DevNetTraffic, "      Channel %i got close-notify", ChIndex);
    SetClosing(); // closed by the peer: nothing goes back
    delete this;
    return true;
}

// The bunches that wait for the next sequence are tried in their order of arrival: the first
// that holds together is delivered, and the others of its sequence are outdated then.
void UChannel::DeliverQueued()
{
    while (InQueue && InQueue->ChSequence <= Connection->InReliable[ChIndex] + 1)
    {
        FInBunch* Release = InQueue;
        InQueue = Release->Next;
        NumInRec--;
        bool bDeleted = false;
        bool Closed = false;
        if (Release->ChSequence <= Connection->InReliable[ChIndex])
            GNull->Logf(NAME_DevNetTraffic, "      Forgetting queued bunch of a delivered sequence");
        else if (!DropsMalformed(*Release, bDeleted))
        {
            GNull->Logf(NAME_DevNetTraffic, "      Unleashing queued bunch");
            Closed = DeliverBunch(*Release);
        }
        DeleteBunchCopy(Release);
        if (Closed || bDeleted)
            return;
        CheckEarlyQueueOrder(InQueue);
    }
}

void UChannel::ProcessAcks()
{
    check(Connection->Channels[ChIndex]==this);
    CheckQueueOrder(OutRec);
    bool ClosingAcked = false;
    while (OutRec && OutRec->ReceivedAck)
    {
        FOutBunch* Release = OutRec;
        OutRec = Release->Next;
        ClosingAcked |= Release->bClose != 0;
        ForgetOutBunch(Release);
        NumOutRec--;
    }
    if (ClosingAcked || (OpenedUnreliably && OpenAcknowledged))
    {
        check(!OutRec);
        delete this;
    }
}

void UChannel::ProcessNak(int32_t PacketNumber)
{
    for (FOutBunch* Out = OutRec; Out; Out = Out->Next)
    {
        if (Out->PacketNumber != PacketNumber || Out->ReceivedAck)
            continue;
        check(Out->bReliable);
        GNull->Logf(NAME_DevNetTraffic, "      Channel %i nak; resending %i...", ChIndex, Out->ChSequence);
        Connection->WriteBunch(*Out, 0);
    }
}

// Only the login's lines go again on a timer: until the welcome, the other side may keep no
// connection that could tell of a loss (a server's gate answers the greeting and forgets it), so
// a lost LOGIN would otherwise wait for an acknowledgement that never comes.
void UChannel::Tick()
{
    check(Connection->Channels[ChIndex]==this);
    if (ChIndex != 0 || (OpenAcknowledged && Connection->bWelcomed))
        return;
    for (FOutBunch* Out = OutRec; Out; Out = Out->Next)
    {
        if (Out->ReceivedAck || Connection->Driver->Time - Out->SentTime <= 1.0)
            continue;
        GNull->Logf(NAME_DevNetTraffic, "Channel %i ack timeout; resending %i...", ChIndex, Out->ChSequence);
        check(Out->bReliable);
        Connection->WriteBunch(*Out, 0);
    }
}

void UChannel::Destroy()
{
    check(Connection);
    check(Connection->Channels[ChIndex]==this);
    // The shutdown's purge destroys objects in no set order: when it takes the control channel
    // before its connection, whose own Destroy would have closed it, the peer still hears that
    // the link is over, not silence until its time-out.
    if (ChIndex == 0 && !Closing && (Connection->State == USOCK_Open || Connection->State == USOCK_Pending))
    {
        Close();
        Connection->FlushPacket();
    }
    while (FOutBunch* Release = OutRec)
    {
        OutRec = Release->Next;
        ForgetOutBunch(Release);
    }
    while (FInBunch* Release = InQueue)
    {
        InQueue = Release->Next;
        DeleteBunchCopy(Release);
    }
    check(Connection->OpenChannels.RemoveItem(this)==1);
    Connection->Channels[ChIndex] = nullptr;
    Connection = nullptr;
    Super::Destroy();
}

// The connection may still hold the entry as the one to merge into.
void UChannel::ForgetOutBunch(FOutBunch* Bunch)
{
    if (Connection->LastOutBunch == Bunch)
        Connection->LastOutBunch = nullptr;
    DeleteBunchCopy(Bunch);
}
