// The hardware base as the Direct3D half sees it (Seam/VoD3D12Seam.h), over one device.
#pragma once

#include "Seam/VoD3D12Seam.h"
#include "VoD3D12RenderDevice.h"

class FD3D12DeviceBase final : public FD3D12Base
{
public:
    explicit FD3D12DeviceBase(UD3D12RenderDevice& InDevice);
    void Log(const char* Text) override;
    [[noreturn]] void Fatal(const char* Text) override;
    void ViewportSize(int32_t& Width, int32_t& Height) override;
    void WindowSizeInPixels(int32_t& Width, int32_t& Height) override;
    void DestroyPendingTextures() override { Device.DestroyPendingTextures(); }
    void ReleaseAllTextures() override { Device.ReleaseAllTextures(); }
    const FD3D12BaseSlots& Slots() override { return BaseSlots; }

private:
    UD3D12RenderDevice& Device;
    FD3D12BaseSlots BaseSlots;
};

// The device's options and switches as start-up reads them.
FD3D12Settings D3D12SettingsOf(const UD3D12RenderDevice& Device, void* WindowHandle);
