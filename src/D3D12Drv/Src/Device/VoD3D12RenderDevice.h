// The Direct3D 12 device of package D3D12Drv: the Direct3D 12 backend of the hardware render
// device. This class is its portable half, built on every platform: the class record, the
// options (the base's), the backend's name and window flags, start-up step 1 (the window's
// handle), and the forwarding of every other backend operation to the Direct3D half
// (Seam/VoD3D12Seam.h), which only Windows builds carry.
//
// Rules of the device:
// - `Direct3D` is non-null exactly from a start that got past step 1 until BackendShutdown;
//   BackendShutdown runs safely more than once and leaves the device as constructed.
// - Log lines begin with "Direct3D 12: " and go to GLog under "Init"; the texts called fatal go
//   to GError and end the program.
// - Main thread only.
#pragma once

#include "VoClassSchema.h"
#include "VoHardwareRenderDevice.h"

class UD3D12RenderDevice;
class FD3D12Backend;
class FD3D12DeviceBase;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_D3D12DRV_CLASSES(C) C(UD3D12RenderDevice, UHardwareRenderDevice, CLASS_Config, UObject, System, Own)

// The package name text of every record of the D3D12Drv package.
extern char GD3D12DrvPackage[];

class UD3D12RenderDevice : public UHardwareRenderDevice
{
    DECLARE_CLASS(UD3D12RenderDevice, UHardwareRenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The device's whole window flag: the viewport leaves resizing to the device.
    static constexpr uint32_t WINDOW_FLAGS = 0x400;
    // The window property that holds the window's HWND on Windows.
    static constexpr const char* WINDOW_HANDLE_PROPERTY = "SDL.window.win32.hwnd";

    UD3D12RenderDevice() {}

    // Runs the hardware base's static constructor: the device adds no options of its own.
    static void StaticConstructor(UObject* DefaultObject) { UHardwareRenderDevice::StaticConstructor(DefaultObject); }

    const char* BackendName() override { return "Direct3D 12"; }
    uint32_t BackendWindowFlags() override { return WINDOW_FLAGS; }
    // Step 1 here, steps 2 to 15 in the Direct3D half.
    UBOOL BackendInit(UViewport* InViewport, int32_t NewX, int32_t NewY) override;
    void BackendShutdown() override;
    UBOOL BackendIsReady() override;
    void BackendWaitIdle() override;
    void BackendBeginFrame(FPlane ScreenClear) override;
    void BackendPresent(UBOOL Blit) override;
    void BackendClearDepth() override;
    void BackendSetState(const FHardwareState& NewState) override;
    void BackendDrawBatch(UBOOL Lines) override;
    UBOOL BackendReadPixels(TArray<uint32_t>& Pixels) override;
    FHardwareTexture* BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width, int32_t Height,
                                           int32_t MipCount) override;
    void BackendBeginTextureUpdate(FHardwareTexture* Texture) override;
    uint8_t* BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                                   int32_t& Pitch) override;
    void BackendEndTextureUpdate(FHardwareTexture* Texture) override;
    void BackendDestroyTexture(FHardwareTexture* Texture) override;

    // The Direct3D half and the base as it sees it, while started.
    FD3D12Backend* Direct3D = nullptr;
    FD3D12DeviceBase* DirectBase = nullptr;
};
VO_CLASS_SCHEMA_OF(UD3D12RenderDevice, VO_NO_PROPERTIES)
