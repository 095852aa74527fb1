// The seam between the Direct3D 12 device's two halves. The portable half (the class, its
// registration and options, start-up step 1) is built everywhere; the Direct3D half (the
// device, swap chain, frames, textures and read-back over Direct3D 12 and DXGI) only in Windows
// builds, in translation units that include the platform's headers, this one and the base's
// records (VoHardwareTypes.h) and nothing else of ours.
//
// Rules of the seam:
// - FD3D12Base is the hardware base as the Direct3D half sees it: the base's fields that a
//   backend keeps (its slots) and the few calls a backend makes back.
// - FD3D12Backend is the Direct3D half: one per started device, made by MakeD3D12Backend and
//   deleted after its Shutdown. Its operations are the backend contract's, one for one.
// - Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "VoHardwareTypes.h"

// What start-up reads from the device's options and the command line.
struct FD3D12Settings
{
    void* WindowHandle = nullptr; // the window's HWND
    int32_t MultiSamples = 1;
    int32_t Anisotropy = 0;
    bool UseTrilinear = false;
    bool UseVSync = false;
    bool RayTraced = false;   // any of the three ray-traced options
    bool DebugSwitch = false; // "d3d12debug" on the command line
};

// The base's fields a backend keeps, as the base holds them.
struct FD3D12BaseSlots
{
    uint32_t* SizeCheckPending;
    int32_t* FrameWidth;
    int32_t* FrameHeight;
    uint32_t* FramePresented;
    uint32_t* Locked;
    uint32_t* UploadOpen;
    uint32_t* CompressedSupported;
    const uint32_t* LockFlags;
    int32_t* Uploads; // the statistics' count of uploaded mips
    const float* Gamma;
    const FHardwareState* CurrentState;
    const uint32_t* StateValid;
};

class FD3D12Base
{
public:
    virtual ~FD3D12Base() = default;
    // A line of the log under "Init".
    virtual void Log(const char* Text) = 0;
    [[noreturn]] virtual void Fatal(const char* Text) = 0;
    virtual void ViewportSize(int32_t& Width, int32_t& Height) = 0;
    // 0 x 0 for a minimised window.
    virtual void WindowSizeInPixels(int32_t& Width, int32_t& Height) = 0;
    virtual void DestroyPendingTextures() = 0;
    virtual void ReleaseAllTextures() = 0;
    virtual const FD3D12BaseSlots& Slots() = 0;
};

class FD3D12Backend
{
public:
    virtual ~FD3D12Backend() = default;
    // Start-up steps 2 to 15; logs its reason and answers false on failure.
    virtual bool Init(const FD3D12Settings& Settings) = 0;
    // Safe at any time and more than once.
    virtual void Shutdown() = 0;
    virtual bool IsReady() = 0;
    virtual void WaitIdle() = 0;
    // ClearColor: red, green, blue, alpha, each 0..1.
    virtual void BeginFrame(const float ClearColor[4]) = 0;
    virtual void Present(bool Blit) = 0;
    virtual void ClearDepth() = 0;
    virtual void SetState(const FHardwareState& NewState) = 0;
    virtual void DrawBatch(bool Lines, const FHardwareVertex* Vertices, uint32_t VertexCount, const uint32_t* Indices,
                           uint32_t IndexCount) = 0;
    virtual bool ReadPixels(std::vector<uint32_t>& Pixels) = 0;
    virtual FHardwareTexture* CreateTexture(uint64_t CacheId, bool Compressed, int32_t Width, int32_t Height,
                                            int32_t MipCount) = 0;
    virtual void BeginTextureUpdate(FHardwareTexture* Texture) = 0;
    virtual uint8_t* LockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                                    int32_t& Pitch) = 0;
    virtual void EndTextureUpdate(FHardwareTexture* Texture) = 0;
    virtual void DestroyTexture(FHardwareTexture* Texture) = 0;
};

// The Direct3D half over Base; where Direct3D 12 is not built, logs why and answers null.
FD3D12Backend* MakeD3D12Backend(FD3D12Base& Base);
