/*
 * Lets the Direct3D half reach the engine's log, fatal error, viewport and window without
 * including engine headers. Shared fields are exposed as pointers into the render device, so both
 * sides work on the same values, while the options are copied once into a settings struct.
 */
#include "VoD3D12DeviceBase.h"

#include <SDL3/SDL_video.h>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoOutputDevice.h"
#include "VoParse.h"

// The slots are filled by position, so their order must match FD3D12BaseSlots. Device has to stay
// declared before BaseSlots, whose initialisers read it.
FD3D12DeviceBase::FD3D12DeviceBase(UD3D12RenderDevice& InDevice)
    : Device(InDevice),
      BaseSlots{&Device.SizeCheckPending, &Device.FrameWidth,  &Device.FrameHeight,  &Device.FramePresented,
                &Device.Locked,           &Device.UploadOpen,  &Device.CompressedSupported, &Device.LockFlags,
                &Device.Stats.Uploads,    &Device.Gamma,       &Device.CurrentState, &Device.StateValid}
{
}

void FD3D12DeviceBase::Log(const char* Text)
{
    GLog->Log(NAME_Init, Text);
}

void FD3D12DeviceBase::Fatal(const char* Text)
{
    appError(Text);
}

void FD3D12DeviceBase::ViewportSize(int32_t& Width, int32_t& Height)
{
    Width = Device.Viewport->SizeX;
    Height = Device.Viewport->SizeY;
}

void FD3D12DeviceBase::WindowSizeInPixels(int32_t& Width, int32_t& Height)
{
    Width = Height = 0;
    if (!SDL_GetWindowSizeInPixels(Device.Window, &Width, &Height))
        Width = Height = 0;
}

FD3D12Settings D3D12SettingsOf(const UD3D12RenderDevice& Device, void* WindowHandle)
{
    FD3D12Settings Settings;
    Settings.WindowHandle = WindowHandle;
    Settings.MultiSamples = Device.MultiSamples;
    Settings.Anisotropy = Device.Anisotropy;
    Settings.UseTrilinear = Device.UseTrilinear;
    Settings.UseVSync = Device.UseVSync;
    // Any one of the three options is enough.
    Settings.RayTraced = Device.RayTracedShadows || Device.RayTracedAO || Device.RayTracedSoftShadows;
    Settings.DebugSwitch = ParseParam(appCmdLine(), "d3d12debug");
    return Settings;
}
