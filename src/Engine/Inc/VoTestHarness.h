// The test harness: a reproducible, observable run of the game.
//
// Switched on from the command line, it replaces the real clock by a fixed step (Rate ticks a
// second on a clock that starts at 100 seconds), seeds the random generator, records the
// player's input to a text file or replays such a file in place of live input, places the
// camera at listed spots and takes screenshots there, writes every frame to a raw video file,
// writes a per-frame log of every actor's state, and ends the run after a number of frames, at
// the end of a recording or after the last screenshot. main reads its options and stops it;
// the main loop calls Step, WaitRealTime, ReplayFrame and Capture each frame.
//
// Text files end their lines with CR LF. Recording: "VX3HARNESS 1", "rate %i", "seed %i", one
// "e %i %c %c %i %i %08x" line per input event (frame, phase, kind, key, action, the bits of the
// float delta) and "end %i" with the last frame. Shot list: "shot %i %63s %f %f %f %i %i %i"
// lines (frame, name, location, pitch, yaw, roll). Lines beginning with '#' are skipped.
// Main thread only.
#pragma once

#include "CoreTypes.h"
#include "VoMath.h"
#include "VoTemplate.h"

class FArchive;
class UEngine;
class ULevel;

// An input event of a recording. Phase 'P' arrived from the main loop's event pump, 'T' from
// the input poll inside the tick; kind 'I' is a key or axis event, 'K' a typed character.
struct FHarnessInputEvent
{
    int32_t Frame = 0;
    char Phase = 'P';
    char Kind = 'I';
    uint8_t bDelivered = 0;
    int32_t Key = 0;
    int32_t Action = 0;
    float Delta = 0.0f;
};

// A camera spot and the frame drawn from it.
struct FHarnessShot
{
    int32_t Frame = 0;
    char Name[64] = {};
    FVector Location;
    FRotator Rotation;
};

// What the harness reaches of the running game: the game engine's current level and the
// client's first viewport, with its render device and the engine's input handlers. The
// defaults are a game with neither.
class FHarnessView
{
public:
    virtual ULevel* GetLevel() { return nullptr; }
    // Whether there is a first viewport; the calls below need one.
    virtual UBOOL HasViewport() { return 0; }
    virtual void GetViewportSize(int32_t& SizeX, int32_t& SizeY) { SizeX = SizeY = 0; }
    // Whether the viewport has a render device to read frames back from.
    virtual UBOOL CanReadPixels() { return 0; }
    virtual void ReadPixels(FColor* /*Pixels*/) {}
    // Whether the whole file was written.
    virtual UBOOL SaveScreenShot(const char* /*Filename*/) { return 0; }
    // The engine's handlers of a typed character and of an input event.
    virtual void Key(int32_t /*Character*/) {}
    virtual void InputEvent(int32_t /*Key*/, int32_t /*Action*/, float /*Delta*/) {}
    // The viewport's own platform poll, and whether it holds a key down.
    virtual void PollPlatformInput() {}
    virtual UBOOL IsKeyDown(int32_t /*Key*/) { return 0; }

protected:
    ~FHarnessView() = default;
};

class FTestHarness
{
public:
    // Input actions.
    static constexpr int32_t ACTION_RELEASE = 3;
    // Frames a second unless an option or a recording says otherwise.
    static constexpr float DEFAULT_RATE = 30.0f;
    // The fixed clock's start, in seconds.
    static constexpr double CLOCK_START = 100.0;

    FTestHarness();
    ~FTestHarness();
    FTestHarness(const FTestHarness&) = delete;
    FTestHarness& operator=(const FTestHarness&) = delete;

    // Reads the options of the command line (after the Core's start-up); when any is given the
    // harness starts: the fixed clock, the seed, the files. A file that cannot be opened or read
    // is fatal; a missing shot list makes the harness choose cameras.
    void ParseOptions(const char* CmdLine);
    // Begins a frame on the fixed clock; the frame's delta time, 1 / Rate.
    float Step();
    // With real-time pacing, sleeps until the frame is due.
    void WaitRealTime();
    // After the tick: delivers the recorded events of the event pump that are due.
    void ReplayFrame(UEngine* Engine);
    void ReplayFrame(FHarnessView& View);
    // At the end of a frame: state log, video, screenshot, and the end of the run.
    void Capture(UEngine* Engine);
    void Capture(FHarnessView& View);
    // Writes the recording's end and closes every file.
    void Stop();
    // The run's exit code as far as the harness goes: 1 when a screenshot was not written.
    int32_t ExitCode() const { return ShotsFailed ? 1 : 0; }

    // The viewport's input poll: 1 when the harness supplies the input (recording runs the
    // platform poll itself, in phase 'T'; replaying injects the events of phase 'T').
    UBOOL PollViewportInput(FHarnessView& View);
    // Live input: recorded when recording (1 keeps it), dropped while replaying or otherwise
    // active (0), kept when the harness is off (1).
    UBOOL RecordInputEvent(int32_t Key, int32_t Action, float Delta);
    UBOOL RecordKey(int32_t Character);
    // Whether live input is dropped: the harness runs without recording (a replay owns the input).
    UBOOL RefusesLiveInput() const { return bActive && !bRecording; }
    // The window lost focus while recording: every held key is released and recorded.
    void ReleaseHeldKeys(FHarnessView& View);
    // The camera of the current shot, when there is one.
    UBOOL GetCameraOverride(FVector& Location, FRotator& Rotation) const;

    double NextFrameTime = 0.0;
    UBOOL bActive = 0;
    UBOOL bRecording = 0;
    UBOOL bReplaying = 0;
    UBOOL bRealTime = 0;
    float Rate = DEFAULT_RATE;
    int32_t Seed = 1;
    int32_t Frame = 0;
    int32_t MaxFrames = 0;
    char Phase = 'P';
    FArchive* RecordFile = nullptr;
    TArray<FHarnessInputEvent> Events;
    int32_t NextEvent = 0;
    int32_t EndFrame = 0;
    FArchive* StateFile = nullptr;
    FArchive* VideoFile = nullptr;
    FColor* VideoBuffer = nullptr;
    int32_t VideoWidth = 0;
    int32_t VideoHeight = 0;
    TArray<uint32_t> LineCrcs;
    TArray<uint8_t> LineLogged;
    TArray<FHarnessShot> Shots;
    FString ShotListPath;
    FString ShotDir;
    UBOOL bChooseCameras = 0;
    int32_t ChooseFrame = 60;
    int32_t ShotCount = 6;
    int32_t HoldFrames = 3;
    int32_t ShotsTaken = 0;  // attempted, written or not
    int32_t ShotsFailed = 0; // not written
    UBOOL bCamerasChosen = 0; // the chooser ran: its list, however short, is the run's

private:
    void ReadRecording(const char* Path);
    void ReadShotList(const char* Path);
    FArchive* OpenWriter(const char* Path);
    void WriteRecordingLine(char Kind, int32_t Key, int32_t Action, float Delta);
    void Deliver(FHarnessView& View, FHarnessInputEvent& Event);
    const FHarnessShot* CurrentShot() const;
    void WriteStateLog(ULevel* Level);
    void WriteVideoFrame(FHarnessView& View);
    void ChooseCameras(ULevel* Level);
    UBOOL IsRunComplete() const;
};

// The process's harness.
extern FTestHarness GTestHarness;
