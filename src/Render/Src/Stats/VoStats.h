// The statistics overlays drawn over a finished viewport frame: the metrics overlay the
// client's Metrics setting selects, and the pages the "STAT" command switches on. Every text is
// formatted into a fixed buffer on the stack; nothing is allocated per frame. The alarms and the
// network log keep their state across frames and maps (module state below). Main thread only.
#pragma once

#include <cstdint>

#include "VoClientClasses.h"

class AActor;
class UNetConnection;
class URender;
struct FSceneFrame;

// One line of the metrics overlay: its text and colour (the fourth byte stays 0).
struct FMetricsLine
{
    static constexpr int32_t TEXT_SIZE = 256;
    char Text[TEXT_SIZE];
    FColor Color;
};
inline constexpr int32_t MAX_METRICS_LINES = 8;

// The colour of a frame rate: green at 59 or more, yellow at 29 or more, red below.
FColor FrameRateColor(float FramesPerSecond);
// The overlay's scale on a canvas ClipHeight pixels high: ClipHeight / 540 rounded, at least 1.
int32_t MetricsScale(float ClipHeight);
// The metrics overlay's lines for the frame at the client's level; how many were filled.
int32_t BuildMetricsLines(URender& Render, FSceneFrame& Frame, FMetricsLine* Lines);
// The device's statistics text split at " traced: " into Before and After (each cut to 200
// characters); false when the text has no " traced: ".
bool SplitDeviceStats(const char* Text, char* Before, char* After);

// Milliseconds of a cycle counter.
float CycleMs(double Cycles);

// One performance alarm: the smoothed value, the peak shown, and the level time it shows until.
struct FStatAlarm
{
    float Average = 0.0f;
    float Peak = 0.0f;
    float Until = 0.0f;
};
// The tick alarm: the slowest script tick and the actor it belongs to.
struct FTickAlarm
{
    float Peak = 0.0f;
    float Until = 0.0f;
    AActor* WorstActor = nullptr;
};
inline constexpr int32_t NUM_STAT_ALARMS = 8;
struct FStatState
{
    FStatAlarm Alarms[NUM_STAT_ALARMS]; // actor, illum, mesh, occlusion, path, audio, render, frame
    FTickAlarm Tick;
    double NetStatsTime = 0.0; // the connection's statistics time last logged
    UBOOL NetPageWasOn = 0;    // the "Net" page of the previous frame
};
extern FStatState GStatState;

// Advances an alarm by this frame's value V against Threshold at level time T; whether it shows.
bool UpdateAlarm(FStatAlarm& Alarm, float V, float Threshold, float T);

// The pages' parts, each drawn at the canvas pen.
void DrawAlarms(URender& Render, FSceneFrame& Frame, float FrameSeconds, float RenderSeconds);
void DrawActorPage(URender& Render, FSceneFrame& Frame);
void DrawNetPage(URender& Render, FSceneFrame& Frame);
