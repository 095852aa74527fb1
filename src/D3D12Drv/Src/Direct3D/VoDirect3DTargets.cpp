// The frame targets at the viewport's size, the swap chain at the window's, the descriptor
// handles, and shutdown.
#include "VoDirect3D.h"

// Keeps two separate sets of surfaces: frame targets, made and released by their own pair of
// calls, and a swap chain that CheckSwapChain creates or resizes on demand. Their views go into
// the descriptor heaps, where the small handle functions find a slot by adding slot times
// increment to the heap's start. MakeFrameTargets expects the earlier targets to be released
// already, since it overwrites the pointers and takes a new shader-resource slot. The frame size
// and flags that the base needs are written through Slots. Shutdown waits for the GPU before it
// takes everything down.
D3D12_CPU_DESCRIPTOR_HANDLE FD3D12Direct3D::RenderTargetView(UINT Slot) const
{
    return {RtvHeap->GetCPUDescriptorHandleForHeapStart().ptr + static_cast<SIZE_T>(Slot) * RtvIncrement};
}

D3D12_CPU_DESCRIPTOR_HANDLE FD3D12Direct3D::DepthView() const
{
    return DsvHeap->GetCPUDescriptorHandleForHeapStart();
}

D3D12_CPU_DESCRIPTOR_HANDLE FD3D12Direct3D::ShaderResourceCpu(UINT Slot) const
{
    // The slot is widened before the multiplication, so the product isn't formed in 32 bits. With
    // an increment of 32, slot 5 lies 160 bytes past the start.
    return {SrvHeap->GetCPUDescriptorHandleForHeapStart().ptr + static_cast<SIZE_T>(Slot) * SrvIncrement};
}

D3D12_GPU_DESCRIPTOR_HANDLE FD3D12Direct3D::ShaderResourceGpu(UINT Slot) const
{
    // The same slot as ShaderResourceCpu gives, seen from the GPU: views are written through the
    // CPU handle and bound for shaders through this one.
    return {SrvHeap->GetGPUDescriptorHandleForHeapStart().ptr + static_cast<UINT64>(Slot) * SrvIncrement};
}

D3D12_GPU_DESCRIPTOR_HANDLE FD3D12Direct3D::SamplerGpu(UINT Slot) const
{
    // Increments belong to a heap type and depend on the device, so the sampler heap needs its
    // own.
    return {SamplerHeap->GetGPUDescriptorHandleForHeapStart().ptr + static_cast<UINT64>(Slot) * SamplerIncrement};
}

int32_t FD3D12Direct3D::TakeShaderResourceSlot()
{
    const int32_t Slot = ShaderResourceSlots.Take();
    // A full list ends the program here, which is why callers cast the slot to UINT without
    // testing it. The color target takes a slot from the same list as the textures.
    if (Slot < 0)
        Fatalf("Direct3D 12: more than %i textures", static_cast<int32_t>(FD3D12SlotList::SLOT_COUNT));
    return Slot;
}

void FD3D12Direct3D::MakeFrameTargets()
{
    int32_t Width = 0, Height = 0;
    // Each side is raised to at least 1, because a texture can't have a zero side: a 0 x 600
    // viewport gives a 1 x 600 frame.
    Base.ViewportSize(Width, Height);
    *Slots.FrameWidth = Width > 1 ? Width : 1;
    *Slots.FrameHeight = Height > 1 ? Height : 1;
    D3D12_HEAP_PROPERTIES Heap = {};
    Heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    // Reads the size back from Slots, so both sides must be stored before the first call.
    auto Make = [&](DXGI_FORMAT Format, int32_t Count, D3D12_RESOURCE_FLAGS Use, D3D12_RESOURCE_STATES State,
                    const D3D12_CLEAR_VALUE* Clear, ID3D12Resource*& Target) {
        D3D12_RESOURCE_DESC Desc = {};
        Desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        Desc.Width = static_cast<UINT64>(*Slots.FrameWidth);
        Desc.Height = static_cast<UINT>(*Slots.FrameHeight);
        Desc.DepthOrArraySize = 1;
        Desc.MipLevels = 1;
        Desc.Format = Format;
        Desc.SampleDesc.Count = static_cast<UINT>(Count);
        Desc.Flags = Use;
        if (!Check(Device->CreateCommittedResource(&Heap, D3D12_HEAP_FLAG_NONE, &Desc, State, Clear,
                                                   IID_PPV_ARGS(&Target)),
                   "CreateCommittedResource"))
            Fatalf("Direct3D 12: can't make a %ix%i frame", *Slots.FrameWidth, *Slots.FrameHeight);
    };
    // The clear value given at creation should match the later clears; clearing to another depth
    // works but is slower.
    D3D12_CLEAR_VALUE DepthClear = {};
    DepthClear.Format = DEPTH_FORMAT;
    DepthClear.DepthStencil.Depth = 1.0f;
    // Starts out readable by shaders, so it needs a transition before anything is drawn into it.
    Make(COLOR_FORMAT, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr,
         ColorTarget);
    // Depth has the sample count of the target it is drawn with, as Direct3D requires the two to
    // match.
    Make(DEPTH_FORMAT, Samples, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_STATE_DEPTH_WRITE, &DepthClear,
         DepthTarget);
    // With one sample no such target is made, and the null pointer is what skips its view below.
    if (Samples > 1)
        Make(COLOR_FORMAT, Samples, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr,
             MultisampledTarget);
    Device->CreateRenderTargetView(ColorTarget, nullptr, RenderTargetView(RTV_COLOR));
    if (MultisampledTarget)
        Device->CreateRenderTargetView(MultisampledTarget, nullptr, RenderTargetView(RTV_MULTISAMPLED));
    Device->CreateDepthStencilView(DepthTarget, nullptr, DepthView());
    ColorTargetSlot = TakeShaderResourceSlot();
    Device->CreateShaderResourceView(ColorTarget, nullptr, ShaderResourceCpu(static_cast<UINT>(ColorTargetSlot)));
    *Slots.FramePresented = 0;
}

void FD3D12Direct3D::ReleaseFrameTargets()
{
    // A slot of -1 means none is held, so a second call can't give the same slot back twice.
    if (ColorTargetSlot >= 0)
        ShaderResourceSlots.Give(static_cast<uint32_t>(ColorTargetSlot));
    ColorTargetSlot = -1;
    SafeRelease(ColorTarget);
    SafeRelease(MultisampledTarget);
    SafeRelease(DepthTarget);
    *Slots.FrameWidth = *Slots.FrameHeight = 0;
}

void FD3D12Direct3D::ReleaseSwapBuffers()
{
    for (ID3D12Resource*& Buffer : SwapBuffers)
        SafeRelease(Buffer);
}

void FD3D12Direct3D::ReleaseSwapChain()
{
    ReleaseSwapBuffers();
    SafeRelease(SwapChain);
    SwapWidth = SwapHeight = 0;
}

bool FD3D12Direct3D::CheckSwapChain()
{
    *Slots.SizeCheckPending = 0;
    int32_t Width = 0, Height = 0;
    Base.WindowSizeInPixels(Width, Height);
    // Use answers true with the chain as it is; a step that is neither Use nor Remake answers
    // false and also leaves the chain alone.
    const ED3D12SwapChainStep Step = D3D12SwapChainStep(SwapChain != nullptr, SwapWidth, SwapHeight, Width, Height);
    if (Step != ED3D12SwapChainStep::Remake)
        return Step == ED3D12SwapChainStep::Use;
    // ResizeBuffers fails while references to the old buffers are still held.
    ReleaseSwapBuffers();
    // Creation and resizing must pass the same tearing flag, since ResizeBuffers can't add or
    // remove it.
    const UINT Flags = TearingSupported ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
    if (SwapChain)
    {
        if (!Check(SwapChain->ResizeBuffers(SWAP_BUFFERS, static_cast<UINT>(Width), static_cast<UINT>(Height),
                                            COLOR_FORMAT, Flags),
                   "ResizeBuffers"))
        {
            // The old buffers are already gone, so the whole chain is dropped and a later check
            // starts without one.
            ReleaseSwapChain();
            return false;
        }
    }
    else
    {
        DXGI_SWAP_CHAIN_DESC1 Desc = {};
        Desc.Width = static_cast<UINT>(Width);
        Desc.Height = static_cast<UINT>(Height);
        Desc.Format = COLOR_FORMAT;
        // Flip-model swap chains can't be multisampled.
        Desc.SampleDesc.Count = 1;
        Desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        Desc.BufferCount = SWAP_BUFFERS;
        Desc.Scaling = DXGI_SCALING_STRETCH;
        Desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        Desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
        Desc.Flags = Flags;
        IDXGISwapChain1* Made = nullptr;
        if (!Check(Factory->CreateSwapChainForHwnd(Queue, Window, &Desc, nullptr, nullptr, &Made),
                   "CreateSwapChainForHwnd"))
            return false;
        // The query takes its own reference, so Made is released whether or not it succeeded.
        const HRESULT Result = Made->QueryInterface(IID_PPV_ARGS(&SwapChain));
        Made->Release();
        if (!Check(Result, "IDXGISwapChain3"))
            return false;
    }
    SwapWidth = Width;
    SwapHeight = Height;
    for (UINT Index = 0; Index < SWAP_BUFFERS; Index++)
    {
        if (!Check(SwapChain->GetBuffer(Index, IID_PPV_ARGS(&SwapBuffers[Index])), "GetBuffer"))
        {
            ReleaseSwapChain();
            return false;
        }
        // Buffer views fill render-target slots 0 to SWAP_BUFFERS - 1, so RTV_COLOR and
        // RTV_MULTISAMPLED must lie above them.
        Device->CreateRenderTargetView(SwapBuffers[Index], nullptr, RenderTargetView(Index));
    }
    Logf("Direct3D 12: swapchain %ix%i, %i buffers, %s", Width, Height, static_cast<int32_t>(SWAP_BUFFERS),
         UseVSync ? "waiting for the display" : TearingSupported ? "not waiting, with tearing" : "not waiting");
    return true;
}

void FD3D12Direct3D::Shutdown()
{
    if (Device)
    {
        // Direct3D 12 doesn't keep objects alive for work still running on the GPU, so the wait
        // comes before any release.
        WaitIdle();
        // Textures go before the heap loop below, because DestroyTexture still reads the heap a
        // texture lies in.
        Base.ReleaseAllTextures();
        ReleaseSwapChain();
        ReleaseFrameTargets();
        for (FD3D12UploadBuffer& Buffer : UploadBuffers)
            SafeRelease(Buffer.Resource);
        UploadBuffers.clear();
        UploadSpace.Clear();
        for (FD3D12TextureHeap*& Heap : TextureHeaps)
        {
            SafeRelease(Heap->Heap);
            delete Heap;
        }
        TextureHeaps.clear();
        for (auto& [Key, Pipeline] : Pipelines)
            SafeRelease(Pipeline);
        Pipelines.clear();
    }
    SafeRelease(PresentPipeline);
    SafeRelease(MainRootSignature);
    SafeRelease(PresentRootSignature);
    SafeRelease(FrameList);
    SafeRelease(UploadList);
    SafeRelease(ReadbackList);
    SafeRelease(FrameAllocator);
    SafeRelease(UploadAllocator);
    SafeRelease(ReadbackAllocator);
    SafeRelease(RtvHeap);
    SafeRelease(DsvHeap);
    SafeRelease(SrvHeap);
    SafeRelease(SamplerHeap);
    SafeRelease(Fence);
    SafeRelease(Queue);
    SafeRelease(Device);
    SafeRelease(Factory);
    if (FenceEvent)
        CloseHandle(FenceEvent);
    FenceEvent = nullptr;
    // The libraries go last, as the code behind the released interfaces lives in them.
    if (D3D12Library)
        FreeLibrary(D3D12Library);
    if (DXGILibrary)
        FreeLibrary(DXGILibrary);
    D3D12Library = DXGILibrary = nullptr;
    ShaderResourceSlots.Clear();
    CurrentPipeline = nullptr;
    *Slots.Locked = 0;
    *Slots.UploadOpen = 0;
    FrameSubmitted = false;
}
