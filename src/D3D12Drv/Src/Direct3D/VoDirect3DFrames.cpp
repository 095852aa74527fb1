// Frames: the frame wait, the fence, upload memory, the frame's start, state, drawing, the
// depth clear, the present pass and read-back.
#include <cstring>

#include "VoDirect3D.h"

namespace
{
// These are the byte alignments DrawBatch asks of AllocateUpload. An index buffer's address must
// be a multiple of its index size, here 4 bytes for R32_UINT.
constexpr uint64_t VERTEX_ALIGNMENT = 16, INDEX_ALIGNMENT = 4;
}

// Records a transition of the whole resource on the given list. Nothing tracks states here, so
// Before must be the state the resource is really in when the list runs, and each caller has to
// leave it where the next user expects it.
void FD3D12Direct3D::Barrier(ID3D12GraphicsCommandList* List, ID3D12Resource* Resource, D3D12_RESOURCE_STATES Before,
                             D3D12_RESOURCE_STATES After)
{
    D3D12_RESOURCE_BARRIER Barrier = {};
    Barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    Barrier.Transition.pResource = Resource;
    Barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    Barrier.Transition.StateBefore = Before;
    Barrier.Transition.StateAfter = After;
    List->ResourceBarrier(1, &Barrier);
}

// Blocks until the queue has passed the given fence value. If the GPU gets there between the test
// and SetEventOnCompletion, the event is signalled at once, so the wait can't hang on that race.
// The event resets itself after one wait, so no ResetEvent is needed.
void FD3D12Direct3D::WaitForFence(UINT64 Value)
{
    if (Fence->GetCompletedValue() < Value)
    {
        Fence->SetEventOnCompletion(Value, FenceEvent);
        WaitForSingleObject(FenceEvent, INFINITE);
    }
}

// Waits for the last submitted frame and then recycles what it used. BeginFrame, ReadPixels and
// WaitIdle call it, and a second call before the next Present returns at once, so allocators
// already being recorded into are not reset again.
void FD3D12Direct3D::FrameWait()
{
    if (!FrameSubmitted)
        return;
    // The wait has to come first: resetting an allocator, reusing upload memory or destroying a
    // texture while the GPU still reads it is not allowed.
    WaitForFence(FenceValue);
    FrameAllocator->Reset();
    UploadAllocator->Reset();
    FrameSubmitted = false;
    // This frees the space but keeps the mapped buffers in UploadBuffers, so later frames can fill
    // them again without new allocations.
    UploadSpace.Reset();
    Base.DestroyPendingTextures();
}

// Puts a new, higher value on the queue, reached once the work submitted before it is done. With
// the fence at 0 after CreateQueue, the first call signals 1. Call it after ExecuteCommandLists,
// or the value won't cover that work.
void FD3D12Direct3D::Signal()
{
    FenceValue++;
    if (!Check(Queue->Signal(Fence, FenceValue), "Signal"))
        DeviceLost();
}

// Drains the queue completely. FrameWait handles the frame and its recycling; the extra signal
// also covers work submitted outside a frame, such as the copy in ReadPixels. The null tests let
// it be called when start-up stopped before the queue, fence and event existed.
void FD3D12Direct3D::WaitIdle()
{
    if (!Queue || !Fence || !FenceEvent)
        return;
    FrameWait();
    Signal();
    WaitForFence(FenceValue);
}

// Hands out a piece of CPU-writable memory that stays valid until FrameWait recycles it. The
// return value is where the CPU writes, while Buffer and Offset tell the GPU where the same bytes
// lie. Both are overwritten by each call, so use them before calling again.
uint8_t* FD3D12Direct3D::AllocateUpload(uint64_t Size, uint64_t Alignment, ID3D12Resource*& Buffer, uint64_t& Offset)
{
    FD3D12UploadSpace::FPlace Place = UploadSpace.Place(Size, Alignment);
    // A negative index means that none of the present buffers has room, so a new one is made,
    // large enough for at least this request.
    if (Place.Buffer < 0)
    {
        const uint64_t Capacity = FD3D12UploadSpace::NewBufferSize(Size);
        D3D12_HEAP_PROPERTIES Heap = {};
        Heap.Type = D3D12_HEAP_TYPE_UPLOAD;
        D3D12_RESOURCE_DESC Desc = {};
        Desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        Desc.Width = Capacity;
        Desc.Height = Desc.DepthOrArraySize = Desc.MipLevels = 1;
        Desc.SampleDesc.Count = 1;
        // Direct3D 12 demands row-major layout for buffers, and the generic-read state below for
        // resources on an upload heap.
        Desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        FD3D12UploadBuffer Made;
        void* Mapped = nullptr;
        // The steps below need a mapped buffer, so failure ends in Fatal rather than in a result
        // that callers would have to test. The buffer stays mapped, which Direct3D 12 allows for
        // upload heaps.
        if (!Check(Device->CreateCommittedResource(&Heap, D3D12_HEAP_FLAG_NONE, &Desc,
                                                   D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                   IID_PPV_ARGS(&Made.Resource)),
                   "CreateCommittedResource") ||
            !Check(Made.Resource->Map(0, nullptr, &Mapped), "Map"))
            Base.Fatal("Direct3D 12: out of memory for a frame");
        Made.Mapped = static_cast<uint8_t*>(Mapped);
        // UploadBuffers and UploadSpace must grow together, because Place.Buffer is used as an
        // index into this vector.
        UploadBuffers.push_back(Made);
        Place = UploadSpace.AddBuffer(Capacity, Size);
    }
    const FD3D12UploadBuffer& Chosen = UploadBuffers[static_cast<size_t>(Place.Buffer)];
    Buffer = Chosen.Resource;
    Offset = Place.Offset;
    return Chosen.Mapped + Place.Offset;
}

// Opens FrameList and sets everything a draw needs except the per-batch state, which SetState
// adds. Present closes and submits the list, so each call here must be paired with one to Present
// before the next.
void FD3D12Direct3D::BeginFrame(const float ClearColor[4])
{
    FrameWait();
    int32_t Width = 0, Height = 0;
    Base.ViewportSize(Width, Height);
    if (!ColorTarget || Width != *Slots.FrameWidth || Height != *Slots.FrameHeight)
    {
        // The targets may still be in use by submitted work, so the queue is drained before they
        // are released and made again at the current viewport size.
        WaitIdle();
        ReleaseFrameTargets();
        MakeFrameTargets();
    }
    FrameList->Reset(FrameAllocator, nullptr);
    const UINT Target = MultisampledTarget ? RTV_MULTISAMPLED : RTV_COLOR;
    // Between frames the multisampled target rests in the render-target state, and the plain color
    // target in the shader-resource state. Only the latter needs a transition here; with
    // multisampling, Present moves it for the resolve.
    if (!MultisampledTarget)
        Barrier(FrameList, ColorTarget, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
    const D3D12_CPU_DESCRIPTOR_HANDLE TargetView = RenderTargetView(Target), Depth = DepthView();
    // Color is cleared when bit 0 of the lock flags is set or when no Present came since the last
    // start. Otherwise the new frame draws over the old picture. Depth is cleared in both cases.
    if ((*Slots.LockFlags & 1) || !*Slots.FramePresented)
        FrameList->ClearRenderTargetView(TargetView, ClearColor, 0, nullptr);
    *Slots.FramePresented = 0;
    FrameList->ClearDepthStencilView(Depth, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    FrameList->OMSetRenderTargets(1, &TargetView, FALSE, &Depth);
    // The origin of 0.5, 0.5 moves everything drawn half a pixel right and down, while the scissor
    // keeps to the whole-pixel frame: at 640 by 480 the viewport ends at 640.5 and the scissor
    // cuts at 640.
    const D3D12_VIEWPORT Viewport = {0.5f, 0.5f, static_cast<float>(*Slots.FrameWidth),
                                     static_cast<float>(*Slots.FrameHeight), 0.0f, 1.0f};
    const D3D12_RECT Scissor = {0, 0, *Slots.FrameWidth, *Slots.FrameHeight};
    FrameList->RSSetViewports(1, &Viewport);
    FrameList->RSSetScissorRects(1, &Scissor);
    ID3D12DescriptorHeap* Heaps[] = {SrvHeap, SamplerHeap};
    // The heaps must be bound before SetState points root tables into them. A list can have one
    // heap of each of these two kinds bound at a time, so textures share one heap and samplers the
    // other.
    FrameList->SetDescriptorHeaps(2, Heaps);
    FrameList->SetGraphicsRootSignature(MainRootSignature);
    // A freshly reset list has no pipeline. Forgetting the old pointer makes the first SetState
    // set one, even if it equals the last frame's.
    CurrentPipeline = nullptr;
}

// Records only what differs from Slots.CurrentState, which it reads but doesn't update. The caller
// has to store NewState there afterwards for the next comparison to hold.
void FD3D12Direct3D::SetState(const FHardwareState& NewState)
{
    ID3D12PipelineState* Pipeline = PipelineFor(D3D12PipelineKey(NewState));
    if (Pipeline != CurrentPipeline)
    {
        FrameList->SetPipelineState(Pipeline);
        CurrentPipeline = Pipeline;
    }
    const FHardwareState& Current = *Slots.CurrentState;
    // When this is false, topology, tables and constants are all set without comparing. It has to
    // be false for the first state after BeginFrame, since a reset list keeps no root arguments.
    const bool Valid = *Slots.StateValid;
    const bool Lines = NewState.PipelineBits & PipelineBits::Lines;
    if (!Valid || (Current.PipelineBits & PipelineBits::Lines) != (NewState.PipelineBits & PipelineBits::Lines))
        FrameList->IASetPrimitiveTopology(Lines ? D3D_PRIMITIVE_TOPOLOGY_LINELIST : D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    auto SlotOf = [](const FHardwareTexture* Texture) {
        // The slot is the texture's index in the shader-resource heap. Both stages are looked up
        // this way, so both texture pointers must be non-null and point to FD3D12Texture objects.
        return static_cast<UINT>(static_cast<const FD3D12Texture*>(Texture)->Slot);
    };
    if (!Valid || Current.Stage0Texture != NewState.Stage0Texture || Current.Stage0Sampler != NewState.Stage0Sampler ||
        Current.Stage1Texture != NewState.Stage1Texture || Current.Stage1Sampler != NewState.Stage1Sampler)
    {
        // Root parameters 1 to 4 are texture and sampler for stage 0, then the same for stage 1.
        // The numbers follow the order of the parameter table behind MainRootSignature and must
        // change with it.
        FrameList->SetGraphicsRootDescriptorTable(1, ShaderResourceGpu(SlotOf(NewState.Stage0Texture)));
        FrameList->SetGraphicsRootDescriptorTable(2, SamplerGpu(NewState.Stage0Sampler));
        FrameList->SetGraphicsRootDescriptorTable(3, ShaderResourceGpu(SlotOf(NewState.Stage1Texture)));
        FrameList->SetGraphicsRootDescriptorTable(4, SamplerGpu(NewState.Stage1Sampler));
    }
    // The comparison is bytewise over the whole struct. The count is in 32-bit values, so 64 bytes
    // of constants would be passed as 16.
    if (!Valid || std::memcmp(&Current.Scene, &NewState.Scene, sizeof(SceneConstants)) != 0)
        FrameList->SetGraphicsRoot32BitConstants(0, sizeof(SceneConstants) / 4, &NewState.Scene, 0);
}

// Copies the batch into upload memory and draws it from there, so the caller may reuse its arrays
// on return. SetState must have run first, since it chose the topology; the unnamed flag is
// ignored.
void FD3D12Direct3D::DrawBatch(bool, const FHardwareVertex* Vertices, uint32_t VertexCount, const uint32_t* Indices,
                               uint32_t IndexCount)
{
    const uint64_t VertexBytes = uint64_t(VertexCount) * sizeof(FHardwareVertex);
    const uint64_t IndexBytes = uint64_t(IndexCount) * sizeof(uint32_t);
    ID3D12Resource* Buffer = nullptr;
    uint64_t Offset = 0;
    std::memcpy(AllocateUpload(VertexBytes, VERTEX_ALIGNMENT, Buffer, Offset), Vertices, VertexBytes);
    // This view must be built before the index allocation below, which overwrites Buffer and
    // Offset and may even land in another buffer.
    const D3D12_VERTEX_BUFFER_VIEW VertexView = {Buffer->GetGPUVirtualAddress() + Offset,
                                                 static_cast<UINT>(VertexBytes), sizeof(FHardwareVertex)};
    std::memcpy(AllocateUpload(IndexBytes, INDEX_ALIGNMENT, Buffer, Offset), Indices, IndexBytes);
    const D3D12_INDEX_BUFFER_VIEW IndexView = {Buffer->GetGPUVirtualAddress() + Offset, static_cast<UINT>(IndexBytes),
                                               DXGI_FORMAT_R32_UINT};
    FrameList->IASetVertexBuffers(0, 1, &VertexView);
    FrameList->IASetIndexBuffer(&IndexView);
    // The vertex view starts at the batch's first vertex, so indices count from 0 within the batch
    // and the base vertex stays 0.
    FrameList->DrawIndexedInstanced(IndexCount, 1, 0, 0, 0);
}

// Resets depth to the far value 1.0 in the middle of a frame, leaving color alone. It records into
// FrameList, so it belongs between BeginFrame and Present.
void FD3D12Direct3D::ClearDepth()
{
    FrameList->ClearDepthStencilView(DepthView(), D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
}

// Draws the finished picture from ColorTarget into the current back buffer. Present calls it once
// ColorTarget is in the shader-resource state and the swap chain has been checked.
void FD3D12Direct3D::DrawPresentPass()
{
    const UINT Index = SwapChain->GetCurrentBackBufferIndex();
    ID3D12Resource* BackBuffer = SwapBuffers[Index];
    Barrier(FrameList, BackBuffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    const float Black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The back buffer's index is also its index in the render-target heap, so the swap chain's
    // views come first there.
    const D3D12_CPU_DESCRIPTOR_HANDLE View = RenderTargetView(Index);
    FrameList->ClearRenderTargetView(View, Black, 0, nullptr);
    FrameList->OMSetRenderTargets(1, &View, FALSE, nullptr);
    const FD3D12Letterbox Box = D3D12Letterbox(SwapWidth, SwapHeight, *Slots.FrameWidth, *Slots.FrameHeight);
    // The viewport places the picture inside the window, and the black clear above shows wherever
    // it doesn't reach.
    const D3D12_VIEWPORT Viewport = {Box.X, Box.Y, Box.Width, Box.Height, 0.0f, 1.0f};
    const D3D12_RECT Scissor = {0, 0, SwapWidth, SwapHeight};
    FrameList->RSSetViewports(1, &Viewport);
    FrameList->RSSetScissorRects(1, &Scissor);
    // Changing the root signature drops the frame's root arguments, so constants and table are set
    // anew. Game drawing can't go on in this list afterwards.
    FrameList->SetGraphicsRootSignature(PresentRootSignature);
    FrameList->SetPipelineState(PresentPipeline);
    // The shader gets the exponent ready to use: a gamma of 2.0 becomes 0.5. Gamma must not be
    // zero.
    const float InvGamma = 1.0f / *Slots.Gamma;
    FrameList->SetGraphicsRoot32BitConstants(0, 1, &InvGamma, 0);
    FrameList->SetGraphicsRootDescriptorTable(1, ShaderResourceGpu(static_cast<UINT>(ColorTargetSlot)));
    FrameList->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // One triangle is drawn with no vertex buffer. The present pipeline has no input layout, so
    // the vertex shader has to work from the vertex number alone.
    FrameList->DrawInstanced(3, 1, 0, 0);
    Barrier(FrameList, BackBuffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
}

// Ends the frame: brings the picture into ColorTarget, optionally draws it to the window, submits
// the lists and flips. Without Blit the work is still submitted, so ReadPixels can fetch the
// picture.
void FD3D12Direct3D::Present(bool Blit)
{
    if (MultisampledTarget)
    {
        // A resolve needs its own source and destination states. Afterwards both targets return to
        // their resting states, so either branch leaves ColorTarget readable by shaders, as
        // DrawPresentPass, ReadPixels and the next BeginFrame expect.
        Barrier(FrameList, MultisampledTarget, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        Barrier(FrameList, ColorTarget, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        FrameList->ResolveSubresource(ColorTarget, 0, MultisampledTarget, 0, COLOR_FORMAT);
        Barrier(FrameList, MultisampledTarget, D3D12_RESOURCE_STATE_RESOLVE_SOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
        Barrier(FrameList, ColorTarget, D3D12_RESOURCE_STATE_RESOLVE_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    else
        Barrier(FrameList, ColorTarget, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    *Slots.FramePresented = 1;
    const bool Shown = Blit && CheckSwapChain();
    if (Shown)
        DrawPresentPass();
    FrameList->Close();
    ID3D12CommandList* Lists[2];
    UINT Count = 0;
    if (*Slots.UploadOpen)
    {
        UploadList->Close();
        *Slots.UploadOpen = 0;
        // The upload list goes first in the array, because lists run in order and the frame's
        // draws may sample what it copies.
        Lists[Count++] = UploadList;
    }
    Lists[Count++] = FrameList;
    Queue->ExecuteCommandLists(Count, Lists);
    Signal();
    // From here on FrameWait knows that FenceValue stands for a frame whose allocators and upload
    // memory it must recycle.
    FrameSubmitted = true;
    if (!Shown)
        return;
    // An interval of 1 waits for the vertical blank. DXGI accepts the tearing flag only with
    // interval 0, so it is left out when vsync is on.
    const HRESULT Result = UseVSync ? SwapChain->Present(1, 0)
                                    : SwapChain->Present(0, TearingSupported ? DXGI_PRESENT_ALLOW_TEARING : 0);
    // A lost device can't be used further and goes to DeviceLost. Other failures are just logged
    // by Check.
    if (Result == DXGI_ERROR_DEVICE_REMOVED || Result == DXGI_ERROR_DEVICE_RESET)
        DeviceLost();
    Check(Result, "Present");
}

// Copies ColorTarget into a temporary readback buffer and from there into Pixels, row by row from
// the top. The frame must have been ended by Present, which leaves the target in the state the
// first barrier names. On failure Pixels is left untouched.
bool FD3D12Direct3D::ReadPixels(std::vector<uint32_t>& Pixels)
{
    FrameWait();
    const int32_t Width = *Slots.FrameWidth, Height = *Slots.FrameHeight;
    // A texture copy needs buffer rows at multiples of 256 bytes. A width of 800 takes 3200 bytes
    // a row, for which the smallest legal pitch is 3328.
    const uint32_t Pitch = D3D12RowPitch(static_cast<uint32_t>(Width) * 4);
    D3D12_HEAP_PROPERTIES Heap = {};
    Heap.Type = D3D12_HEAP_TYPE_READBACK;
    D3D12_RESOURCE_DESC Desc = {};
    Desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    Desc.Width = uint64_t(Height) * Pitch;
    Desc.Height = Desc.DepthOrArraySize = Desc.MipLevels = 1;
    Desc.SampleDesc.Count = 1;
    Desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    ID3D12Resource* Buffer = nullptr;
    if (!Check(Device->CreateCommittedResource(&Heap, D3D12_HEAP_FLAG_NONE, &Desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                               nullptr, IID_PPV_ARGS(&Buffer)),
               "CreateCommittedResource"))
        return false;
    ReadbackAllocator->Reset();
    ReadbackList->Reset(ReadbackAllocator, nullptr);
    Barrier(ReadbackList, ColorTarget, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_SOURCE);
    D3D12_TEXTURE_COPY_LOCATION From = {};
    From.pResource = ColorTarget;
    From.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION To = {};
    To.pResource = Buffer;
    To.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    To.PlacedFootprint.Footprint = {COLOR_FORMAT, static_cast<UINT>(Width), static_cast<UINT>(Height), 1, Pitch};
    ReadbackList->CopyTextureRegion(&To, 0, 0, 0, &From, nullptr);
    Barrier(ReadbackList, ColorTarget, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    ReadbackList->Close();
    ID3D12CommandList* Lists[] = {ReadbackList};
    Queue->ExecuteCommandLists(1, Lists);
    // The GPU must have finished the copy before the buffer is mapped and later released, and
    // before ReadbackAllocator is reset by the next call.
    WaitIdle();
    void* Mapped = nullptr;
    const bool Read = Check(Buffer->Map(0, nullptr, &Mapped), "Map");
    if (Read)
    {
        Pixels.resize(size_t(Width) * size_t(Height));
        // Rows are copied singly to drop the padding: source rows lie Pitch bytes apart, while
        // those in Pixels follow each other directly.
        for (int32_t Row = 0; Row < Height; Row++)
            std::memcpy(&Pixels[size_t(Row) * size_t(Width)], static_cast<uint8_t*>(Mapped) + size_t(Row) * Pitch,
                        size_t(Width) * 4);
        Buffer->Unmap(0, nullptr);
    }
    Buffer->Release();
    return Read;
}
