// The player's choice of render device before the engine starts ("changevideo").
//
// One message box asks which of the offered devices to draw with, naming the current choice
// (the key "GameRenderDevice" of section "Engine.Engine" in the main ini). A chosen device
// is written to "GameRenderDevice" and "WindowedRenderDevice"; Cancel, Escape or a box that
// cannot be shown (no display) change nothing. Devices are offered only where they can
// exist: Direct3D 12 on Windows, Vulkan everywhere. Main thread; needs `GConfig`.
#pragma once

#include "CoreTypes.h"
#include "VoTemplate.h"

// The question as it is put: the message, and per offered device, in order, its caption.
// DefaultDevice is the offered device that is the current choice (without case), or
// INDEX_NONE.
struct FRenderDeviceQuestion
{
    FString Message;
    TArray<FString> Captions;
    int32_t DefaultDevice;
};
FRenderDeviceQuestion MakeRenderDeviceQuestion();

// Records an answer: the index of an offered device, or -1 for none.
void ApplyRenderDeviceAnswer(int32_t Chosen);

// Asks and records the answer.
void AskForRenderDevice();
