// Frame-time statistics: the rolling view, the per-map histogram and the hitch lines.
#include "VoFrameTimeStats.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoMath.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"
#include "VoText.h"

constinit FFrameTimeStats GFrameTimeStats{};

namespace
{
constexpr double PUBLISH_SECONDS = 0.5;
constexpr float HITCH_MS = 250.0f;
constexpr float HITCH_FACTOR = 4.0f;
constexpr float SMOOTHING_WEIGHT = 0.05f;
constexpr float BUCKETS_PER_MS = 4.0f;
constexpr int32_t LAST_BUCKET = FFrameTimeStats::HISTOGRAM_SIZE - 1;

int32_t CompareFloats(const void* A, const void* B)
{
    const float X = *static_cast<const float*>(A);
    const float Y = *static_cast<const float*>(B);
    return X < Y ? -1 : X > Y ? 1 : 0;
}

// The position of the 1% slowest frame among Count sorted frames.
int32_t LowIndex(int32_t Count)
{
    return appRoundHalfEven(Count * 0.99 - 0.5);
}

// A frame long enough, against the frames before it, to be felt as a stall.
bool IsHitchSized(float Ms, float SmoothedMs)
{
    return Ms >= HITCH_MS && Ms >= HITCH_FACTOR * SmoothedMs;
}

float RatePerSecond(float Ms)
{
    return Ms != 0.0f ? 1000.0f / Ms : 0.0f;
}
} // namespace

void FFrameTimeStats::Frame(double Now)
{
    if (LastTime <= 0.0 || Now < LastTime)
    {
        LastTime = Now;
        return;
    }
    const double Seconds = Now - LastTime;
    LastTime = Now;
    const float Ms = static_cast<float>(Seconds * 1000.0);

    CountInWindow(Ms, Seconds);
    if (WindowSeconds >= PUBLISH_SECONDS)
        Publish();
    if (bMapActive)
        CountInMap(Ms, Seconds, Now);
    Smooth(Ms);
}

void FFrameTimeStats::CountInWindow(float Ms, double Seconds)
{
    WindowMinMs = WindowFrames ? (Ms < WindowMinMs ? Ms : WindowMinMs) : Ms;
    WindowMaxMs = WindowFrames ? (Ms > WindowMaxMs ? Ms : WindowMaxMs) : Ms;
    WindowFrames++;
    WindowSeconds += Seconds;

    Samples[SampleIndex] = Ms;
    SampleIndex = (SampleIndex + 1) % SAMPLE_RING_SIZE;
    if (SampleCount < SAMPLE_RING_SIZE)
        SampleCount++;
}

// The ring holds its valid samples from index 0 until it is full, so the first SampleCount
// are the ones to sort.
void FFrameTimeStats::Publish()
{
    Frames = WindowFrames;
    MinMs = WindowMinMs;
    MaxMs = WindowMaxMs;
    FramesPerSecond = static_cast<float>(WindowFrames / WindowSeconds);
    AverageMs = static_cast<float>(WindowSeconds * 1000.0 / WindowFrames);

    float Sorted[SAMPLE_RING_SIZE];
    appMemcpy(Sorted, Samples, SampleCount * static_cast<int32_t>(sizeof(float)));
    appQsort(Sorted, SampleCount, sizeof(float), CompareFloats);
    const int32_t Index = std::clamp(LowIndex(SampleCount), 0, SampleCount - 1);
    LowFramesPerSecond = RatePerSecond(Sorted[Index]);

    WindowFrames = 0;
    WindowSeconds = 0.0;
}

void FFrameTimeStats::CountInMap(float Ms, double Seconds, double Now)
{
    MapFrames++;
    MapSeconds += Seconds;
    const float Bucket = std::min(Ms * BUCKETS_PER_MS - 0.5f, static_cast<float>(LAST_BUCKET));
    Histogram[appRoundHalfEven(Bucket)]++;
    const float At = static_cast<float>(Now - MapStartTime);
    if (Ms > SlowestMs)
    {
        SlowestMs = Ms;
        SlowestAt = At;
    }
    if (SmoothedMs > 0.0f && IsHitchSized(Ms, SmoothedMs))
    {
        NoteHitch(Ms, At);
        Hitches++;
    }
}

void FFrameTimeStats::NoteHitch(float Ms, float At) const
{
    if (Hitches < LOGGED_HITCHES)
        GLog->Logf(NAME_Log, "Hitch: a %.0f ms frame on %s, %.1f s in (frames had taken %.1f ms)", Ms, MapName, At,
                   SmoothedMs);
    else if (Hitches == LOGGED_HITCHES)
        GLog->Logf(NAME_Log, "Hitch: more on %s are counted, not logged", MapName);
}

// Hitch-sized frames stay out of the average, so that one stall does not hide the next.
void FFrameTimeStats::Smooth(float Ms)
{
    if (SmoothedMs <= 0.0f)
        SmoothedMs = Ms;
    else if (!IsHitchSized(Ms, SmoothedMs))
        SmoothedMs = SMOOTHING_WEIGHT * Ms + (1.0f - SMOOTHING_WEIGHT) * SmoothedMs;
}

void FFrameTimeStats::BeginMap(const char* Name)
{
    if (bMapActive)
    {
        LogSummary();
        bMapActive = 0;
    }
    LastTime = 0.0;
    appStrncpy(MapName, Name, MAP_NAME_SIZE);
    bMapActive = 1;
    MapStartTime = appClockSeconds();
    MapFrames = 0;
    MapSeconds = 0.0;
    SlowestMs = 0.0f;
    SlowestAt = 0.0f;
    Hitches = 0;
    appMemset(Histogram, 0, sizeof(Histogram));
}

void FFrameTimeStats::EndMap()
{
    if (bMapActive)
        LogSummary();
    bMapActive = 0;
    LastTime = 0.0;
}

// Bucket i holds frames up to (i + 1) quarter milliseconds, so frames are reported at the
// upper edge of their bucket; the last bucket reports the slowest frame itself.
void FFrameTimeStats::LogSummary() const
{
    if (!MapFrames || MapSeconds <= 0.0)
        return;
    const int32_t Half = MapFrames / 2;
    const int32_t Low = LowIndex(MapFrames);
    float MedianMs = 0.0f, LowMs = 0.0f;
    int32_t Counted = 0;
    for (int32_t i = 0; i <= LAST_BUCKET; i++)
    {
        const int32_t Before = Counted;
        Counted += Histogram[i];
        const float Value = i == LAST_BUCKET ? SlowestMs : (i + 1) / BUCKETS_PER_MS;
        if (Before <= Half && Counted > Half)
            MedianMs = Value;
        if (Before <= Low && Counted > Low)
            LowMs = Value;
    }
    GLog->Logf(NAME_Log,
               "Frames on %s: %i in %.1f s, %.1f a second on average, median %.1f ms, 1%% low %.1f a second, "
               "slowest %.0f ms at %.1f s in, %i hitches",
               MapName, MapFrames, MapSeconds, MapFrames / MapSeconds, MedianMs, RatePerSecond(LowMs), SlowestMs,
               SlowestAt, Hitches);
}
