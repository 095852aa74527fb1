// The Direct3D half of the Direct3D 12 device (Windows builds only): start-up steps 2 to 15, the
// frame targets and swap chain, frames, state, drawing, textures, read-back and shutdown, over
// Direct3D 12 and DXGI. The libraries are loaded at start-up, never linked.
//
// Rules of the half:
// - It includes the platform's headers, the seam (Seam/VoD3D12Seam.h) and the device's plain
//   decisions (Choices/VoD3D12Choices.h), nothing else of ours.
// - `Device` is non-null exactly while started; Shutdown releases whatever exists, runs any
//   number of times and leaves the half as constructed.
// - One frame is in flight at a time: every frame start waits for the last frame's fence.
#pragma once

#include <windows.h>

#include <d3d12.h>
#include <d3d12sdklayers.h>
#include <dxgi1_6.h>

#include <unordered_map>
#include <vector>

#include "Choices/VoD3D12Choices.h"
#include "Seam/VoD3D12Seam.h"

// The platform's header declares D3D12SerializeRootSignature but no type for a pointer to it.
using FSerializeRootSignature = HRESULT(WINAPI*)(const D3D12_ROOT_SIGNATURE_DESC*, D3D_ROOT_SIGNATURE_VERSION,
                                                 ID3DBlob**, ID3DBlob**);
using FCreateDXGIFactory2 = HRESULT(WINAPI*)(UINT, REFIID, void**);

// A texture record: the base's part, then the resource, its heap, slot and state.
struct FD3D12Texture : FHardwareTexture
{
    ID3D12Resource* Resource = nullptr;
    struct FD3D12TextureHeap* Heap = nullptr;
    int32_t Slot = -1;
    D3D12_RESOURCE_STATES State = D3D12_RESOURCE_STATE_COPY_DEST;
};

struct FD3D12TextureHeap
{
    ID3D12Heap* Heap = nullptr;
    FD3D12HeapSpace Space;
};

struct FD3D12UploadBuffer
{
    ID3D12Resource* Resource = nullptr;
    uint8_t* Mapped = nullptr;
};

class FD3D12Direct3D final : public FD3D12Backend
{
public:
    static constexpr UINT SWAP_BUFFERS = 3;
    static constexpr DXGI_FORMAT COLOR_FORMAT = DXGI_FORMAT_B8G8R8A8_UNORM;
    static constexpr DXGI_FORMAT DEPTH_FORMAT = DXGI_FORMAT_D32_FLOAT;
    // Render-target heap slots: the swap chain's buffers, the colour target, the multisampled one.
    static constexpr UINT RTV_COLOR = 3, RTV_MULTISAMPLED = 4, RTV_COUNT = 5;

    explicit FD3D12Direct3D(FD3D12Base& InBase) : Base(InBase), Slots(InBase.Slots()) {}
    ~FD3D12Direct3D() override { Shutdown(); }

    bool Init(const FD3D12Settings& Settings) override;
    void Shutdown() override;
    bool IsReady() override { return Device != nullptr; }
    void WaitIdle() override;
    void BeginFrame(const float ClearColor[4]) override;
    void Present(bool Blit) override;
    void ClearDepth() override;
    void SetState(const FHardwareState& NewState) override;
    void DrawBatch(bool Lines, const FHardwareVertex* Vertices, uint32_t VertexCount, const uint32_t* Indices,
                   uint32_t IndexCount) override;
    bool ReadPixels(std::vector<uint32_t>& Pixels) override;
    FHardwareTexture* CreateTexture(uint64_t CacheId, bool Compressed, int32_t Width, int32_t Height,
                                    int32_t MipCount) override;
    void BeginTextureUpdate(FHardwareTexture* Texture) override;
    uint8_t* LockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                            int32_t& Pitch) override;
    void EndTextureUpdate(FHardwareTexture* Texture) override;
    void DestroyTexture(FHardwareTexture* Texture) override;

private:
    // Start-up (VoDirect3DStart.cpp, VoDirect3DObjects.cpp).
    bool LoadLibraries();
    bool CreateFactory(bool Debug);
    bool ChooseAdapter();
    bool CreateQueue();
    void ChooseSamples(const FD3D12Settings& Settings);
    bool CreateHeaps();
    void CreateSamplers(const FD3D12Settings& Settings);
    bool CreateCommandLists();
    ID3D12RootSignature* CreateRootSignature(const FD3D12RootSignature& Table);
    bool CreatePresentPipeline();
    // Logs "Direct3D 12: <Call> failed (0x...)" unless Result succeeded; answers whether it did.
    bool Check(HRESULT Result, const char* Call);
    // The fatal error of a lost device, with its removed reason.
    [[noreturn]] void DeviceLost();
    [[noreturn]] void Fatalf(const char* Format, ...);
    void Logf(const char* Format, ...);

    // Frame targets and swap chain (VoDirect3DTargets.cpp).
    void MakeFrameTargets();
    void ReleaseFrameTargets();
    bool CheckSwapChain();
    void ReleaseSwapChain();
    void ReleaseSwapBuffers();
    D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView(UINT Slot) const;
    D3D12_CPU_DESCRIPTOR_HANDLE DepthView() const;
    D3D12_CPU_DESCRIPTOR_HANDLE ShaderResourceCpu(UINT Slot) const;
    D3D12_GPU_DESCRIPTOR_HANDLE ShaderResourceGpu(UINT Slot) const;
    D3D12_GPU_DESCRIPTOR_HANDLE SamplerGpu(UINT Slot) const;
    int32_t TakeShaderResourceSlot();

    // Frames (VoDirect3DFrames.cpp).
    void FrameWait();
    void Signal();
    void WaitForFence(UINT64 Value);
    // Upload memory for Size bytes at Alignment: the CPU address, the buffer and its offset.
    uint8_t* AllocateUpload(uint64_t Size, uint64_t Alignment, ID3D12Resource*& Buffer, uint64_t& Offset);
    ID3D12PipelineState* PipelineFor(uint32_t Key);
    static void Barrier(ID3D12GraphicsCommandList* List, ID3D12Resource* Resource, D3D12_RESOURCE_STATES Before,
                        D3D12_RESOURCE_STATES After);
    void DrawPresentPass();

    FD3D12Base& Base;
    const FD3D12BaseSlots& Slots;
    HMODULE D3D12Library = nullptr, DXGILibrary = nullptr;
    PFN_D3D12_CREATE_DEVICE CreateDevice = nullptr;
    PFN_D3D12_GET_DEBUG_INTERFACE GetDebugInterface = nullptr;
    FSerializeRootSignature SerializeRootSignature = nullptr;
    FCreateDXGIFactory2 CreateFactory2 = nullptr;
    HWND Window = nullptr;
    bool UseVSync = false;
    IDXGIFactory4* Factory = nullptr;
    ID3D12Device* Device = nullptr;
    ID3D12CommandQueue* Queue = nullptr;
    ID3D12Fence* Fence = nullptr;
    HANDLE FenceEvent = nullptr;
    UINT64 FenceValue = 0;
    bool TearingSupported = false;
    int32_t Samples = 1;
    int32_t Anisotropy = 0;
    UINT RtvIncrement = 0, DsvIncrement = 0, SrvIncrement = 0, SamplerIncrement = 0;
    IDXGISwapChain3* SwapChain = nullptr;
    int32_t SwapWidth = 0, SwapHeight = 0;
    ID3D12Resource* SwapBuffers[SWAP_BUFFERS] = {};
    ID3D12Resource* ColorTarget = nullptr;
    ID3D12Resource* MultisampledTarget = nullptr;
    ID3D12Resource* DepthTarget = nullptr;
    ID3D12DescriptorHeap* RtvHeap = nullptr;
    ID3D12DescriptorHeap* DsvHeap = nullptr;
    ID3D12DescriptorHeap* SrvHeap = nullptr;
    ID3D12DescriptorHeap* SamplerHeap = nullptr;
    ID3D12CommandAllocator* FrameAllocator = nullptr;
    ID3D12CommandAllocator* UploadAllocator = nullptr;
    ID3D12CommandAllocator* ReadbackAllocator = nullptr;
    ID3D12GraphicsCommandList* FrameList = nullptr;
    ID3D12GraphicsCommandList* UploadList = nullptr;
    ID3D12GraphicsCommandList* ReadbackList = nullptr;
    bool FrameSubmitted = false;
    std::vector<FD3D12UploadBuffer> UploadBuffers;
    FD3D12UploadSpace UploadSpace;
    std::vector<FD3D12TextureHeap*> TextureHeaps;
    FD3D12SlotList ShaderResourceSlots;
    int32_t ColorTargetSlot = -1;
    ID3D12RootSignature* MainRootSignature = nullptr;
    ID3D12RootSignature* PresentRootSignature = nullptr;
    std::unordered_map<uint32_t, ID3D12PipelineState*> Pipelines;
    ID3D12PipelineState* PresentPipeline = nullptr;
    ID3D12PipelineState* CurrentPipeline = nullptr;
};

// Releases a COM object when there is one and forgets it.
template<class T> void SafeRelease(T*& Object)
{
    if (Object)
        Object->Release();
    Object = nullptr;
}
