// A connection's tick, once per driver flush: packets held back by the test settings, the
// acknowledgements of a demo link, the statistics, the net-speed budget, the time-out, the
// channels' resends, repeated acknowledgements and the packet.
#include "CoreGlobals.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"

void UNetConnection::Tick()
{
    CheckValid();
    if (PktLag)
        ReleaseLaggedPackets();
    if (AcksInternal)
        AcknowledgeAllInternally();
    if (Driver->Time - StatPeriodBegin > StatInterval)
        UpdateStatistics();
    ReplenishNetSpeedBudget();
    if (!TimedOut())
    {
        for (int32_t i = OpenChannels.Num() - 1; i >= 0; i--)
            OpenChannels(i)->Tick();
        // The control channel was used and has gone: the link is over.
        if (!Channels[0] && (OutReliable[0] || InReliable[0]) && State != USOCK_Closed)
        {
            CloseReason = Driver->ServerConnection == this ? "The server closed the connection"
                                                           : "The client closed the connection";
            State = USOCK_Closed;
        }
    }
    ResendQueuedAcks();
    if (FlushThisTick || Driver->Time - TimeLastSent > Driver->KeepAliveTime)
        FlushPacket();
}

void UNetConnection::AcknowledgeAllInternally()
{
    TimeLastReceived = Driver->Time;
    for (int32_t i = OpenChannels.Num() - 1; i >= 0; i--)
    {
        UChannel* Channel = OpenChannels(i);
        for (FOutBunch* Bunch = Channel->OutRec; Bunch; Bunch = Bunch->Next)
            Bunch->ReceivedAck = 1;
        Channel->OpenAcknowledged = 1;
        Channel->ProcessAcks();
    }
}

// A link with a pawn in play has the long limit; one still logging in, or without a pawn, the
// initial one.
bool UNetConnection::TimedOut()
{
    const float Limit = State != USOCK_Pending && Actor ? Driver->ConnectionTimeout : Driver->InitialConnectTimeout;
    const double Elapsed = Driver->Time - TimeLastReceived;
    if (Elapsed <= Limit)
        return false;
    if (State != USOCK_Closed)
    {
        GLog->Logf(NAME_DevNet, "Connection timed out after %f seconds (%f)", Limit, Elapsed);
        CloseReason = InPacketsRefused
                          ? FString::Printf("Only datagrams of no connection of ours heard from %s for %g seconds",
                                            *GetRemoteAddressText(), static_cast<double>(Limit))
                          : FString::Printf("Nothing heard from %s for %g seconds", *GetRemoteAddressText(),
                                            static_cast<double>(Limit));
        State = USOCK_Closed;
    }
    return true;
}

namespace
{
// No link is this fast. The cap keeps a tick's allowance, and the credit of twice it, inside
// 32 bits after a long stall (a day at 25,000 bytes a second is past them); the floor keeps a
// negative or undefined allowance out of the conversion.
constexpr float MAX_TICK_ALLOWANCE = 1 << 29;
}

void UNetConnection::ReplenishNetSpeedBudget()
{
    const float DeltaSeconds = static_cast<float>(Driver->Time - TimeLastTicked);
    TimeLastTicked = Driver->Time;
    float Allowance = CurrentNetSpeed * DeltaSeconds;
    Allowance = Allowance < MAX_TICK_ALLOWANCE ? Allowance : MAX_TICK_ALLOWANCE;
    Allowance = Allowance > 0.0f ? Allowance : 0.0f;
    QueuedByteCount -= static_cast<int32_t>(Allowance);
    if (QueuedByteCount < -2.0f * Allowance)
        QueuedByteCount = static_cast<int32_t>(-2.0f * Allowance);
}
