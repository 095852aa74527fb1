// The device's start and shutdown: step 1, the window's handle, is taken here; the Direct3D half
// does the rest.
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include "CoreGlobals.h"
#include "VoD3D12DeviceBase.h"
#include "VoOutputDevice.h"

UBOOL UD3D12RenderDevice::BackendInit(UViewport*, int32_t, int32_t)
{
    void* Handle = SDL_GetPointerProperty(SDL_GetWindowProperties(Window), WINDOW_HANDLE_PROPERTY, nullptr);
    if (!Handle)
    {
        GLog->Log(NAME_Init, "Direct3D 12: the window has no handle");
        return 0;
    }
    DirectBase = new FD3D12DeviceBase(*this);
    Direct3D = MakeD3D12Backend(*DirectBase);
    return Direct3D && Direct3D->Init(D3D12SettingsOf(*this, Handle));
}

void UD3D12RenderDevice::BackendShutdown()
{
    // Without the Direct3D half there is no device, so no texture was ever made.
    if (Direct3D)
        Direct3D->Shutdown();
    delete Direct3D;
    Direct3D = nullptr;
    delete DirectBase;
    DirectBase = nullptr;
    Locked = 0;
    UploadOpen = 0;
}

UBOOL UD3D12RenderDevice::BackendIsReady()
{
    return Direct3D && Direct3D->IsReady();
}
