// Frame-time statistics: how smoothly the game runs.
//
// Fed once per drawn frame with the clock, the one process-wide record `GFrameTimeStats`
// keeps two views. The rolling view publishes, every half second, frames per second, the
// average, shortest and longest frame and the 1% low rate of the last 512 frames: the
// statistics overlay reads those five figures. The per-map view runs from BeginMap to the next
// BeginMap or EndMap: a histogram of quarter-millisecond buckets, the slowest frame and the
// hitches (a frame of 250 ms or more that took at least four times the recent average), the
// first ten logged as they happen and a summary logged when the map ends. Times are in
// milliseconds unless named seconds. Nothing here allocates. Main thread only.
#pragma once

#include "CoreTypes.h"

struct FFrameTimeStats
{
    static constexpr int32_t SAMPLE_RING_SIZE = 512;
    static constexpr int32_t HISTOGRAM_SIZE = 1001;   // bucket 1000 collects 250 ms and above
    static constexpr int32_t MAP_NAME_SIZE = 64;
    static constexpr int32_t LOGGED_HITCHES = 10;

    // A frame ended at Now (seconds). The first frame after start, after BeginMap or EndMap,
    // or after the clock ran backwards only notes the time.
    void Frame(double Now);
    // Starts measuring a map (its name cut to 63 characters), summing up the one before.
    void BeginMap(const char* Name);
    // Ends the map being measured with its summary.
    void EndMap();
    // Logs the summary line of the map being measured; nothing when it has no frame.
    void LogSummary() const;

    // Published every half second.
    int32_t Frames;
    float FramesPerSecond;
    float AverageMs;
    float MinMs, MaxMs;
    float LowFramesPerSecond;      // 1000 / the 99th-percentile frame of the sample ring

    // The rolling window.
    double LastTime;               // seconds; 0 = no frame yet
    int32_t WindowFrames;
    double WindowSeconds;
    float WindowMinMs, WindowMaxMs;
    float Samples[SAMPLE_RING_SIZE];
    int32_t SampleCount;
    int32_t SampleIndex;
    float SmoothedMs;              // running average, not fed by hitches; 0 = none yet

    // The map being measured.
    char MapName[MAP_NAME_SIZE];
    UBOOL bMapActive;
    double MapStartTime;           // seconds
    int32_t MapFrames;
    double MapSeconds;
    float SlowestMs;
    float SlowestAt;               // seconds from MapStartTime
    int32_t Hitches;
    int32_t Histogram[HISTOGRAM_SIZE];

private:
    void CountInWindow(float Ms, double Seconds);
    void Publish();
    void CountInMap(float Ms, double Seconds, double Now);
    void NoteHitch(float Ms, float At) const;
    void Smooth(float Ms);
};

// Zeroed at start: no map, no frame.
extern FFrameTimeStats GFrameTimeStats;
