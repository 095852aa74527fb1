// The test harness's options, its recordings and shot lists, the fixed step and the input it
// records or replays.
#include "VoTestHarness.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoHarnessText.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoText.h"

FTestHarness GTestHarness;

namespace
{
constexpr const char* RECORDING_TAG = "VX3HARNESS";
constexpr int32_t RECORDING_VERSION = 1;
// Real-time pacing starts again from the wall clock when it falls this far behind or ahead.
constexpr double MAX_BEHIND_SECONDS = 0.25;
constexpr double MAX_AHEAD_SECONDS = 1.0;
constexpr int32_t HELD_KEYS = 255;

float BitsFloat(uint32_t Bits)
{
    float Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value;
}

bool IsSkipped(const FString& Line)
{
    return Line.Len() == 0 || (*Line)[0] == '#';
}

// One line of a recording after its first: a setting or an event; false when it is neither.
bool ReadRecordingLine(const char* Line, FTestHarness& Harness)
{
    int32_t Value = 0;
    if (std::sscanf(Line, "rate %i", &Value) == 1)
    {
        // The step divides by the rate: a recording cannot make it 0 or less.
        if (Value > 0)
            Harness.Rate = static_cast<float>(Value);
        return true;
    }
    if (std::sscanf(Line, "seed %i", &Value) == 1)
    {
        Harness.Seed = Value;
        return true;
    }
    if (std::sscanf(Line, "end %i", &Value) == 1)
    {
        Harness.EndFrame = Value;
        return true;
    }
    FHarnessInputEvent Event;
    uint32_t DeltaBits = 0;
    if (std::sscanf(Line, "e %i %c %c %i %i %x", &Event.Frame, &Event.Phase, &Event.Kind, &Event.Key, &Event.Action,
                    &DeltaBits) != 6)
        return false;
    Event.Delta = BitsFloat(DeltaBits);
    Harness.Events.AddItem(Event);
    return true;
}
}

void ArchivePrintf(FArchive& Ar, const char* Fmt, ...)
{
    char Text[HARNESS_LINE_SIZE];
    va_list Args;
    va_start(Args, Fmt);
    const int32_t Length = std::vsnprintf(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    Ar.Serialize(Text, Length < 0 ? 0 : Length < HARNESS_LINE_SIZE ? Length : HARNESS_LINE_SIZE - 1);
}

FTestHarness::FTestHarness() = default;

FTestHarness::~FTestHarness()
{
    delete RecordFile;
    delete StateFile;
    delete VideoFile;
    if (VideoBuffer)
        appFree(VideoBuffer);
}

void FTestHarness::ParseOptions(const char* CmdLine)
{
    bActive = ParseParam(CmdLine, "HARNESS");
    bRealTime = ParseParam(CmdLine, "HARNESSREALTIME");
    // A rate or frame count that is no number at all is refused: the run would not be the one
    // asked for. A rate of 0 or less has no meaning and leaves the default; a frame count of 0
    // means no limit, and one below 0 ends the run at its first frame.
    constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
    int32_t Value = 0;
    if (ParseWholeNumber(CmdLine, "HARNESSRATE=", Min, Max, "the tick rate", Value))
    {
        if (Value > 0)
            Rate = static_cast<float>(Value);
        else
            appTerminalWarnf("HARNESSRATE=%i: a tick rate of 0 or less is ignored, the harness runs at %i", Value,
                             static_cast<int32_t>(Rate));
        bActive = 1;
    }
    bActive |= ParseNumberOrWarn(CmdLine, "HARNESSSEED=", Min, "the random seed", Seed);
    bActive |= ParseWholeNumber(CmdLine, "HARNESSFRAMES=", Min, Max, "the frame count", MaxFrames);
    FString Path;
    if (Parse(CmdLine, "HARNESSREPLAY=", Path))
    {
        ReadRecording(*Path);
        bReplaying = bActive = 1;
    }
    else if (Parse(CmdLine, "HARNESSRECORD=", Path))
    {
        RecordFile = OpenWriter(*Path);
        bRealTime = bRecording = bActive = 1;
    }
    if (Parse(CmdLine, "HARNESSSTATE=", Path))
    {
        StateFile = OpenWriter(*Path);
        bActive = 1;
    }
    if (Parse(CmdLine, "HARNESSVIDEO=", Path))
    {
        VideoFile = OpenWriter(*Path);
        bActive = 1;
    }
    if (Parse(CmdLine, "HARNESSSHOTS=", ShotListPath))
    {
        Parse(CmdLine, "HARNESSSHOTDIR=", ShotDir);
        ParseNumberOrWarn(CmdLine, "HARNESSSHOTCOUNT=", 0, "the number of cameras to choose", ShotCount);
        ReadShotList(*ShotListPath);
        bActive = 1;
    }
    if (!bActive)
        return;
    appRandSeed(Seed);
    GFixedClock = CLOCK_START;
    GFixedClockOn = 1;
    if (bRecording)
    {
        ArchivePrintf(*RecordFile, "%s %i\r\n", RECORDING_TAG, RECORDING_VERSION);
        ArchivePrintf(*RecordFile, "rate %i\r\n", static_cast<int32_t>(Rate));
        ArchivePrintf(*RecordFile, "seed %i\r\n", Seed);
    }
    GLog->Logf(NAME_Init, "Harness: %i ticks a second, seed %i%s%s%s%s%s", static_cast<int32_t>(Rate), Seed,
               bRecording ? ", recording" : "", bReplaying ? ", replaying" : "", StateFile ? ", state log" : "",
               VideoFile ? ", video" : "", ShotListPath.Len() ? ", screenshots" : "");
}

// The system's reason is the one the failed open left; a file refused as read-only left none.
FArchive* FTestHarness::OpenWriter(const char* Path)
{
    errno = 0;
    FArchive* Writer = GFileManager->CreateFileWriter(Path, 0, GNull);
    if (!Writer)
        appErrorf("Harness: can't write %s (%s)", Path, errno ? std::strerror(errno) : "it is read-only");
    return Writer;
}

void FTestHarness::ReadRecording(const char* Path)
{
    FString Text;
    if (!appLoadFileToString(Text, Path, GFileManager))
        appErrorf("Harness: can't read %s", Path);
    const char* Stream = *Text;
    FString Line;
    char Tag[32] = {};
    int32_t Version = 0;
    if (!ParseLine(Stream, Line, 0) || std::sscanf(*Line, "%31s %i", Tag, &Version) != 2 ||
        appStrcmp(Tag, RECORDING_TAG) != 0 || Version != RECORDING_VERSION)
        appErrorf("Harness: %s is not a recording of version %i", Path, RECORDING_VERSION);
    for (int32_t LineNumber = 2; ParseLine(Stream, Line, 0); LineNumber++)
    {
        if (!IsSkipped(Line) && !ReadRecordingLine(*Line, *this))
            appErrorf("Harness: %s line %i: can't read \"%s\"", Path, LineNumber, *Line);
    }
    GLog->Logf(NAME_Init, "Harness: %i input events over %i frames from %s", Events.Num(), EndFrame, Path);
}

void FTestHarness::ReadShotList(const char* Path)
{
    FString Text;
    if (!appLoadFileToString(Text, Path, GFileManager))
    {
        bChooseCameras = 1;
        return;
    }
    const char* Stream = *Text;
    FString Line;
    while (ParseLine(Stream, Line, 0))
    {
        if (IsSkipped(Line))
            continue;
        FHarnessShot Shot;
        if (std::sscanf(*Line, "shot %i %63s %f %f %f %i %i %i", &Shot.Frame, Shot.Name, &Shot.Location.X,
                        &Shot.Location.Y, &Shot.Location.Z, &Shot.Rotation.Pitch, &Shot.Rotation.Yaw,
                        &Shot.Rotation.Roll) != 8)
            appErrorf("Harness: %s: can't read \"%s\"", Path, *Line);
        Shots.AddItem(Shot);
    }
    GLog->Logf(NAME_Init, "Harness: %i cameras from %s", Shots.Num(), Path);
}

float FTestHarness::Step()
{
    Frame++;
    const double StepSeconds = 1.0 / Rate;
    GFixedClock += StepSeconds;
    if (bRealTime)
    {
        NextFrameTime += StepSeconds;
        const double Now = appSeconds();
        if (NextFrameTime < Now - MAX_BEHIND_SECONDS || NextFrameTime > Now + MAX_AHEAD_SECONDS)
            NextFrameTime = Now;
    }
    while (NextEvent < Events.Num() && Events(NextEvent).bDelivered && Events(NextEvent).Frame < Frame)
        NextEvent++;
    return static_cast<float>(StepSeconds);
}

void FTestHarness::WaitRealTime()
{
    if (!bRealTime)
        return;
    const double Wait = NextFrameTime + 1.0 / Rate - appSeconds();
    if (Wait > 0.0)
        appSleep(static_cast<float>(Wait));
}

void FTestHarness::Deliver(FHarnessView& View, FHarnessInputEvent& Event)
{
    Event.bDelivered = 1;
    if (Event.Kind == 'K')
        View.Key(Event.Key);
    else
        View.InputEvent(Event.Key, Event.Action, Event.Delta);
}

void FTestHarness::ReplayFrame(FHarnessView& View)
{
    Phase = 'P';
    if (!bReplaying || !View.HasViewport())
        return;
    for (int32_t i = NextEvent; i < Events.Num(); i++)
    {
        if (!Events(i).bDelivered && Events(i).Frame <= Frame)
            Deliver(View, Events(i));
    }
}

UBOOL FTestHarness::PollViewportInput(FHarnessView& View)
{
    if (!bActive)
        return 0;
    if (bRecording)
    {
        Phase = 'T';
        View.PollPlatformInput();
        Phase = 'P';
    }
    else if (bReplaying)
    {
        for (int32_t i = NextEvent; i < Events.Num() && Events(i).Frame <= Frame; i++)
        {
            FHarnessInputEvent& Event = Events(i);
            if (!Event.bDelivered && (Event.Frame < Frame || Event.Phase == 'T'))
                Deliver(View, Event);
        }
    }
    return 1;
}

void FTestHarness::WriteRecordingLine(char Kind, int32_t Key, int32_t Action, float Delta)
{
    ArchivePrintf(*RecordFile, "e %i %c %c %i %i %08x\r\n", Frame, Phase, Kind, Key, Action, FloatBits(Delta));
}

UBOOL FTestHarness::RecordInputEvent(int32_t Key, int32_t Action, float Delta)
{
    if (bRecording)
        WriteRecordingLine('I', Key, Action, Delta);
    return !RefusesLiveInput();
}

UBOOL FTestHarness::RecordKey(int32_t Character)
{
    if (bRecording)
        WriteRecordingLine('K', Character, 0, 0.0f);
    return !RefusesLiveInput();
}

void FTestHarness::ReleaseHeldKeys(FHarnessView& View)
{
    if (!bRecording)
        return;
    for (int32_t Key = 0; Key < HELD_KEYS; Key++)
    {
        if (!View.IsKeyDown(Key))
            continue;
        WriteRecordingLine('I', Key, ACTION_RELEASE, 0.0f);
        View.InputEvent(Key, ACTION_RELEASE, 0.0f);
    }
}

void FTestHarness::Stop()
{
    if (bRecording)
    {
        ArchivePrintf(*RecordFile, "end %i\r\n", Frame);
        delete RecordFile;
        RecordFile = nullptr;
    }
    delete StateFile;
    StateFile = nullptr;
    delete VideoFile;
    VideoFile = nullptr;
    if (VideoBuffer)
        appFree(VideoBuffer);
    VideoBuffer = nullptr;
    if (bActive)
        GLog->Logf(NAME_Exit, "Harness: stopped after frame %i", Frame);
    if (ShotsFailed)
        GLog->Logf(NAME_Exit, "Harness: %i of %i screenshots were not written", ShotsFailed, ShotsTaken);
    GFixedClockOn = 0;
}
