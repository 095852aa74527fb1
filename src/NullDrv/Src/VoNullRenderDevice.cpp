#include "VoNullRenderDevice.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoText.h"

UBOOL UNullRenderDevice::Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                              UBOOL Fullscreen)
{
    Viewport = InViewport;
    GLog->Logf(NAME_Init, "Null render device: nothing is drawn");
    return SetRes(NewX, NewY, NewColorBytes, Fullscreen);
}

// A temporary viewport (a pixel buffer without a window) keeps its flag: without it the resize
// would drop the buffer and the client would delete the viewport as windowless.
UBOOL UNullRenderDevice::SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen)
{
    const uint32_t Flags =
        (Fullscreen ? UViewport::BLIT_Fullscreen : 0u) | (Viewport->BlitFlags & UViewport::BLIT_Temporary);
    return Viewport->ResizeViewport(Flags, NewX, NewY, NewColorBytes);
}

void UNullRenderDevice::Lock(FPlane, FPlane, FPlane, uint32_t, uint8_t*, int32_t* HitSize)
{
    if (HitSize)
        *HitSize = 0;
}

void UNullRenderDevice::ReadPixels(FColor* Pixels)
{
    const size_t Count = static_cast<size_t>(Viewport->SizeX) * static_cast<size_t>(Viewport->SizeY);
    std::fill(Pixels, Pixels + Count, FColor(0, 0, 0, 0));
}
