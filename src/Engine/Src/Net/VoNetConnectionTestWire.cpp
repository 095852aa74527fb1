// The test settings of a connection's own packets: loss and duplication in percent, reordering
// and added lag, each drawn from the reproducible generator. A packet held back keeps its own
// copy of the bytes; lag is timed by appClockSeconds, so that a harness run with its fixed
// clock releases the same packets each time.
#include "VoNetClasses.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// A fresh draw from 0 to 100.
float Percentile()
{
    return appRandFloat() * 100.0f;
}

// Keeps a copy of the packet's bytes until SendTime.
void HoldPacket(TArray<UNetConnection::FDelayedPacket>& Held, const FBitWriter& Out, double SendTime)
{
    UNetConnection::FDelayedPacket& Packet = Held(Held.AddItem(UNetConnection::FDelayedPacket()));
    Packet.Data.Add(Out.GetNumBytes());
    appMemcpy(Packet.Data.GetData(), Out.GetData(), Out.GetNumBytes());
    Packet.SendTime = SendTime;
}
} // namespace

// Without settings the packet goes as it is. A draw at or below the loss percent drops a
// packet on every path, so that a loss of 100 drops every one. With reordering, every held packet (the new one
// included) goes, from the last to the first, with an even chance; with lag, the packet waits.
void UNetConnection::SendWithTestSettings()
{
    if (PktOrder)
    {
        HoldPacket(LaggedPackets, Out, 0.0);
        for (int32_t i = LaggedPackets.Num() - 1; i >= 0; i--)
        {
            if (appRandFloat() <= 0.5f)
                continue;
            if (!PktLoss || Percentile() > PktLoss)
                SendPacketBytes(LaggedPackets(i).Data.GetData(), LaggedPackets(i).Data.Num());
            LaggedPackets.Remove(i);
        }
    }
    else if (PktLag)
    {
        if (PktLoss && Percentile() <= PktLoss)
            return;
        HoldPacket(LaggedPackets, Out, appClockSeconds() + PktLag * 0.001);
    }
    else if (!PktLoss || Percentile() > PktLoss)
    {
        SendPacketBytes(Out.GetData(), Out.GetNumBytes());
        if (PktDup && PktDup > Percentile())
            SendPacketBytes(Out.GetData(), Out.GetNumBytes());
    }
}

void UNetConnection::ReleaseLaggedPackets()
{
    const double Now = appClockSeconds();
    for (int32_t i = 0; i < LaggedPackets.Num(); i++)
    {
        if (LaggedPackets(i).SendTime >= Now)
            continue;
        SendPacketBytes(LaggedPackets(i).Data.GetData(), LaggedPackets(i).Data.Num());
        LaggedPackets.Remove(i--);
    }
}
