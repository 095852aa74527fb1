// A connection's statistics: at the end of each interval of driver time, the interval's rates,
// loss and lag, and the pawn's poor-connection flag that the game shows.
#include <algorithm>

#include "VoNetClasses.h"
#include "VoPawnClasses.h"

namespace
{
// Loss and lag together past this many seconds, or a speed left below this many bytes a second
// after loss, or fewer packets a second than this, make a poor connection.
constexpr float POOR_LAG = 0.8f;
constexpr float POOR_SPEED = 2000.0f;
constexpr float POOR_PACKET_RATE = 2.0f;
constexpr float LOSS_LAG_WEIGHT = 1.2f;
} // namespace

void UNetConnection::UpdateStatistics()
{
    const float Seconds = static_cast<float>(Driver->Time - StatPeriodBegin);
    InBytesPerSecond = InByteCount / Seconds;
    OutBytesPerSecond = OutByteCount / Seconds;
    InPacketsPerSecond = InPacketCount / Seconds;
    OutPacketsPerSecond = OutPacketCount / Seconds;
    InBunchesPerSecond = InBunchCount / Seconds;
    OutBunchesPerSecond = OutBunchCount / Seconds;
    InOrderPerSecond = InOrderCount / Seconds;
    OutOrderPerSecond = OutOrderCount / Seconds;
    OutLossPercent = OutLostCount * 100.0f / std::max(OutPacketsPerSecond, 1.0f);
    InLossPercent = InLostCount * 100.0f / std::max(InLostCount + InPacketsPerSecond, 1.0f);
    // Lag and its reference keep their value through an interval without samples.
    if (LagSampleCount > 0)
        LagReference = LagSum / LagSampleCount;
    AverageLag = LagReference;

    if (Actor)
    {
        const float Loss = std::max(InLossPercent, OutLossPercent) * 0.01f;
        const bool Slow = Loss * LOSS_LAG_WEIGHT + AverageLag > POOR_LAG || CurrentNetSpeed * (1.0f - Loss) < POOR_SPEED;
        Actor->bPoorConnection = (!AcksInternal && Slow && ActorChannelMap.Find(Actor)) ||
                                 InPacketsPerSecond < POOR_PACKET_RATE;
    }

    LagSum = 0.0f;
    LagSampleCount = 0;
    InLostCount = OutLostCount = 0;
    InPacketCount = OutPacketCount = 0;
    InBunchCount = OutBunchCount = 0;
    InByteCount = OutByteCount = 0;
    InOrderCount = OutOrderCount = 0;
    StatPeriodBegin = Driver->Time;
}
