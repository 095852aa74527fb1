// The layer's global state, shared by its files: whether the output is open, the miniaudio
// engine, the context of the backend a test chose, and the last error.
#pragma once

#include "VoAudioLayer.h"
#include "VoOutputDevice.h"

struct FLayerState
{
    bool Opened = false;
    ma_engine Engine{};
    bool HasContext = false;
    ma_context Context{};
    bool HasDeviceBackend = false;
    ma_backend DeviceBackend = ma_backend_null;
    char LastError[256] = "";
};

FLayerState& LayerState();

// Formats the reason of a failure into the last error.
void SetLastError(const char* Fmt, ...) VO_PRINTF(1, 2);

// Volume 0 ... 127 as a gain; pan (pan AND 127) 0 hard left, 64 centre, 127 hard right.
float LayerVolume(int32_t Volume);
float LayerPan(int32_t Pan);

// Loads file bytes into a sample, releasing what it held.
bool LoadLowSample(FLowSample* Sample, const void* Data, uint32_t Size);
// Releases the sample's filter, sound, buffer and samples; the sample stays.
void ReleaseLowSampleData(FLowSample* Sample);
// Stops, seeks to the start, clears the pause.
void StopLowSample(FLowSample* Sample);
void SeekLowSample(FLowSample* Sample, uint64_t Frame);
void SetLowSampleRate(FLowSample* Sample, int32_t Hz);
