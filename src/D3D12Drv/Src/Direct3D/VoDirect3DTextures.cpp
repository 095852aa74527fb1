// Textures: placed in shared heaps, uploaded through the upload list, viewed from the
// shader-resource heap.
#include <algorithm>

#include "VoDirect3D.h"

namespace
{
// Asked for first, so that small textures pack closely instead of each taking a 64 KB step.
constexpr uint64_t SMALL_ALIGNMENT = D3D12_SMALL_RESOURCE_PLACEMENT_ALIGNMENT; // 4 KB
// Direct3D 12 requires the offset of texture data in an upload buffer to be a multiple of 512.
constexpr uint64_t UPLOAD_ALIGNMENT = 512;
}

FHardwareTexture* FD3D12Direct3D::CreateTexture(uint64_t CacheId, bool Compressed, int32_t Width, int32_t Height,
                                                int32_t MipCount)
{
    auto* Texture = new FD3D12Texture;
    Texture->CacheId = CacheId;
    Texture->Compressed = Compressed;
    Texture->Width = Width;
    Texture->Height = Height;
    Texture->MipCount = MipCount;
    D3D12_RESOURCE_DESC Desc = {};
    Desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    Desc.Alignment = SMALL_ALIGNMENT;
    Desc.Width = static_cast<UINT64>(Width);
    Desc.Height = static_cast<UINT>(Height);
    Desc.DepthOrArraySize = 1;
    Desc.MipLevels = static_cast<UINT16>(MipCount);
    Desc.Format = Compressed ? DXGI_FORMAT_BC1_UNORM : COLOR_FORMAT;
    Desc.SampleDesc.Count = 1;
    D3D12_RESOURCE_ALLOCATION_INFO Info = Device->GetResourceAllocationInfo(0, 1, &Desc);
    // Small alignment is granted only when the largest mip takes no more than 64 KB. A 128 x 128
    // BC1 texture takes 8 KB and qualifies; a 1024 x 1024 one takes 512 KB, so it is asked about
    // again with alignment 0, the default.
    if (Info.SizeInBytes == UINT64_MAX || Info.Alignment != SMALL_ALIGNMENT)
    {
        Desc.Alignment = 0;
        Info = Device->GetResourceAllocationInfo(0, 1, &Desc);
    }
    FD3D12TextureHeap* Last = TextureHeaps.empty() ? nullptr : TextureHeaps.back();
    // Only the last heap in the list is offered for room; otherwise Place asks for a new heap and
    // gives its size.
    const FD3D12HeapPlace Place = PlaceD3D12Texture(Last ? &Last->Space : nullptr, Info.SizeInBytes, Info.Alignment);
    if (Place.NewHeap)
    {
        D3D12_HEAP_DESC HeapDesc = {};
        HeapDesc.SizeInBytes = Place.NewHeapSize;
        HeapDesc.Properties.Type = D3D12_HEAP_TYPE_DEFAULT;
        HeapDesc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
        // Heaps limited to plain textures also work on hardware that can't mix buffers, render
        // targets and other textures in one heap.
        HeapDesc.Flags = D3D12_HEAP_FLAG_DENY_BUFFERS | D3D12_HEAP_FLAG_DENY_RT_DS_TEXTURES;
        // Heaps are allocated one by one and the list holds pointers, so a texture's Heap stays
        // valid when the list grows.
        Last = new FD3D12TextureHeap;
        Last->Space.Size = Place.NewHeapSize;
        if (!Check(Device->CreateHeap(&HeapDesc, IID_PPV_ARGS(&Last->Heap)), "CreateHeap"))
            Base.Fatal("Direct3D 12: out of memory for textures");
        TextureHeaps.push_back(Last);
    }
    if (!Check(Device->CreatePlacedResource(Last->Heap, Place.Offset, &Desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                            IID_PPV_ARGS(&Texture->Resource)),
               "CreatePlacedResource"))
        Fatalf("Direct3D 12: out of memory for a %ix%i texture", Width, Height);
    // The space is marked as taken with the same offset and size that placed the texture.
    TakeD3D12HeapSpace(Last->Space, Place.Offset, Info.SizeInBytes);
    Texture->Heap = Last;
    Texture->Slot = TakeShaderResourceSlot();
    Device->CreateShaderResourceView(Texture->Resource, nullptr, ShaderResourceCpu(static_cast<UINT>(Texture->Slot)));
    return Texture;
}

void FD3D12Direct3D::BeginTextureUpdate(FHardwareTexture* Record)
{
    auto* Texture = static_cast<FD3D12Texture*>(Record);
    // One open list serves many updates: only the first one resets it, since a list that is still
    // recording can't be reset.
    if (!*Slots.UploadOpen)
    {
        if (!*Slots.Locked)
            FrameWait();
        UploadList->Reset(UploadAllocator, nullptr);
        *Slots.UploadOpen = 1;
    }
    // A barrier must name two different states, so a texture already waiting for copies gets none.
    if (Texture->State != D3D12_RESOURCE_STATE_COPY_DEST)
    {
        Barrier(UploadList, Texture->Resource, Texture->State, D3D12_RESOURCE_STATE_COPY_DEST);
        Texture->State = D3D12_RESOURCE_STATE_COPY_DEST;
    }
}

// Call between BeginTextureUpdate and EndTextureUpdate, once for each mip. The caller must step
// rows by Pitch, not BytesPerRow, because copies need rows at multiples of 256 bytes: a row of 400
// bytes needs 512.
uint8_t* FD3D12Direct3D::LockTextureMip(FHardwareTexture* Record, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                                        int32_t& Pitch)
{
    auto* Texture = static_cast<FD3D12Texture*>(Record);
    const uint32_t RowPitch = D3D12RowPitch(static_cast<uint32_t>(BytesPerRow));
    ID3D12Resource* Buffer = nullptr;
    uint64_t Offset = 0;
    uint8_t* Memory = AllocateUpload(uint64_t(RowPitch) * uint64_t(Rows), UPLOAD_ALIGNMENT, Buffer, Offset);
    uint32_t Width = 0, Height = 0;
    D3D12MipSize(*Texture, Mip, Width, Height);
    D3D12_TEXTURE_COPY_LOCATION From = {};
    From.pResource = Buffer;
    From.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    From.PlacedFootprint.Offset = Offset;
    From.PlacedFootprint.Footprint = {Texture->Compressed ? DXGI_FORMAT_BC1_UNORM : COLOR_FORMAT, Width, Height, 1,
                                      RowPitch};
    D3D12_TEXTURE_COPY_LOCATION To = {};
    To.pResource = Texture->Resource;
    To.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    To.SubresourceIndex = static_cast<UINT>(Mip);
    // This only records the copy. The bytes are read when the list runs, so the caller must fill
    // the returned memory before the list is submitted.
    UploadList->CopyTextureRegion(&To, 0, 0, 0, &From, nullptr);
    (*Slots.Uploads)++;
    Pitch = static_cast<int32_t>(RowPitch);
    return Memory;
}

void FD3D12Direct3D::EndTextureUpdate(FHardwareTexture* Record)
{
    auto* Texture = static_cast<FD3D12Texture*>(Record);
    // The state before is taken to be COPY_DEST, which BeginTextureUpdate ensures. The barrier
    // follows the copies in the same list, so shaders see the finished mips.
    Barrier(UploadList, Texture->Resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    Texture->State = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
}

// Nothing here waits, so the GPU must be finished with the texture before the call.
void FD3D12Direct3D::DestroyTexture(FHardwareTexture* Record)
{
    auto* Texture = static_cast<FD3D12Texture*>(Record);
    ShaderResourceSlots.Give(static_cast<uint32_t>(Texture->Slot));
    SafeRelease(Texture->Resource);
    // When LeaveD3D12HeapSpace answers true, the heap goes as well. The placed resource has been
    // released just before.
    if (FD3D12TextureHeap* Heap = Texture->Heap; Heap && LeaveD3D12HeapSpace(Heap->Space))
    {
        SafeRelease(Heap->Heap);
        TextureHeaps.erase(std::find(TextureHeaps.begin(), TextureHeaps.end(), Heap));
        delete Heap;
    }
    delete Texture;
}
