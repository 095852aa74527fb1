/*
 * Turns settings, packed state, sizes and adapter reports into the values a Direct3D 12 device is
 * built from. Most functions are pure; the adapter and sample choices reach the real device only
 * through the callbacks passed in. D3D12PipelineKey packs the key that the comparison, bias and
 * blend functions unpack, so their shifts and masks must change together. The slot list and upload
 * space remember what was handed out until they are cleared or reset. Texture heap placement is
 * only computed first and takes effect through a separate call.
 */
#include "VoD3D12Choices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int32_t MAX_SAMPLES = 32;
constexpr int32_t MAX_ANISOTROPY = 16;
constexpr uint32_t ROW_PITCH_ALIGNMENT = 256;
constexpr uint32_t BC1_BLOCK = 4;
constexpr size_t ADAPTER_LINE_BYTES = 512;

// Indexed by the 3-bit blend code of the pipeline bits. All eight entries exist, so a masked code
// cannot run past the end; code 7 gives None.
constexpr ED3D12Blend ColorFactors[8] = {
    ED3D12Blend::Zero,        ED3D12Blend::One,          ED3D12Blend::SourceColor,
    ED3D12Blend::InverseSourceColor, ED3D12Blend::SourceAlpha, ED3D12Blend::InverseSourceAlpha,
    ED3D12Blend::DestinationColor, ED3D12Blend::None,
};
// Alpha takes no colour factors: source and destination colour become their alphas.
constexpr ED3D12Blend AlphaFactors[8] = {
    ED3D12Blend::Zero,        ED3D12Blend::One,          ED3D12Blend::SourceAlpha,
    ED3D12Blend::InverseSourceAlpha, ED3D12Blend::SourceAlpha, ED3D12Blend::InverseSourceAlpha,
    ED3D12Blend::DestinationAlpha, ED3D12Blend::None,
};
constexpr uint32_t BLEND_CODE_MASK = 7;
}

// Divides instead of masking, so the alignment need not be a power of two: 300 at 256 gives 555 /
// 256 = 2, times 256 = 512. Alignment 0 returns the value unchanged.
uint64_t D3D12AlignUp(uint64_t Value, uint64_t Alignment)
{
    return Alignment ? (Value + Alignment - 1) / Alignment * Alignment : Value;
}

uint32_t D3D12PipelineKey(const FHardwareState& State)
{
    // Clamped before the shift, as the key has 5 bits for it: a bias of 40 is stored as 31 and not
    // wrapped to 8.
    const uint32_t Bias = std::min(State.DepthBias, D3D12KeyBits::MaxBias);
    // Pipeline bits 0x03 with depth write, compare 3 and bias 2 give 0x03 + 0x100 + 0x600 + 0x2000
    // = 0x2703. States that differ only in pipeline bits above bit 7 share a key.
    return (State.PipelineBits & D3D12KeyBits::PipelineMask) | (State.DepthWrite ? D3D12KeyBits::DepthWrite : 0u) |
           ((State.DepthCompare & 7u) << D3D12KeyBits::CompareShift) | (Bias << D3D12KeyBits::BiasShift);
}

uint32_t D3D12ComparisonOf(uint32_t Key)
{
    // The stored 0 to 7 becomes 1 to 8: key 0x2703 holds 3 and gives 4.
    return ((Key >> D3D12KeyBits::CompareShift) & 7u) + 1;
}

int32_t D3D12DepthBiasOf(uint32_t Key)
{
    return static_cast<int32_t>((Key >> D3D12KeyBits::BiasShift) & D3D12KeyBits::MaxBias);
}

ED3D12Blend D3D12ColorFactor(uint32_t Code)
{
    return ColorFactors[Code & BLEND_CODE_MASK];
}

ED3D12Blend D3D12AlphaFactor(uint32_t Code)
{
    return AlphaFactors[Code & BLEND_CODE_MASK];
}

// One pair of codes serves both colour and alpha. The factors are filled in even when the blending
// bit is clear, so Enable has to be read before them.
FD3D12Blend D3D12BlendOf(uint32_t Key)
{
    const uint32_t Source = (Key >> PipelineBits::SourceShift) & BLEND_CODE_MASK;
    const uint32_t Destination = (Key >> PipelineBits::DestinationShift) & BLEND_CODE_MASK;
    FD3D12Blend Blend;
    Blend.Enable = (Key & PipelineBits::Blending) != 0;
    Blend.SourceColor = D3D12ColorFactor(Source);
    Blend.DestinationColor = D3D12ColorFactor(Destination);
    Blend.SourceAlpha = D3D12AlphaFactor(Source);
    Blend.DestinationAlpha = D3D12AlphaFactor(Destination);
    return Blend;
}

std::string D3D12AdapterLine(const FD3D12AdapterReport& Adapter, bool Chosen)
{
    // The description is at most 256 characters: the line always fits.
    char Line[ADAPTER_LINE_BYTES];
    // The shift turns bytes into whole megabytes, so 8589934592 prints as 8192; the cast matches
    // the %i.
    std::snprintf(Line, sizeof(Line), "Direct3D 12: %s%s, vendor %04x device %04x, %i MB of video memory: %s",
                  Adapter.Description.c_str(), Adapter.Software ? " (software)" : "", Adapter.VendorId,
                  Adapter.DeviceId, static_cast<int32_t>(Adapter.DedicatedVideoMemory >> 20),
                  Chosen ? "chosen" : "no feature level 11.0");
    return Line;
}

int32_t ChooseD3D12Adapter(const std::vector<FD3D12AdapterReport>& Adapters,
                           const std::function<bool(int32_t)>& MakeDevice,
                           const std::function<void(const std::string&)>& Log)
{
    // Two passes over the same list: with a software adapter at 0 and hardware at 1 and 2, the
    // order tried is 1, 2, 0. The answer is the index in the full list.
    for (const bool SoftwareRound : {false, true})
    {
        for (int32_t Index = 0; Index < static_cast<int32_t>(Adapters.size()); Index++)
        {
            if (Adapters[Index].Software != SoftwareRound)
                continue;
            const bool Made = MakeDevice(Index);
            // Logged before the return, so the chosen adapter gets its line too; adapters after it
            // are neither tried nor logged.
            Log(D3D12AdapterLine(Adapters[Index], Made));
            if (Made)
                return Index;
        }
    }
    return -1;
}

int32_t ChooseD3D12Samples(int32_t MultiSamples, const std::function<bool(int32_t)>& Supported)
{
    int32_t Samples = 1;
    const int32_t Limit = std::min(MultiSamples, MAX_SAMPLES);
    // A refused count does not end the search: if 2 is refused and 4 accepted, the answer is 4. A
    // setting of 6 asks for 2 and 4 only, and one below 2 asks nothing and gives 1.
    for (int32_t Count = 2; Count <= Limit; Count *= 2)
    {
        if (Supported(Count))
            Samples = Count;
    }
    return Samples;
}

int32_t ChooseD3D12Anisotropy(int32_t Anisotropy)
{
    // The 0 doubles as the off flag that D3D12SamplerAt tests.
    return Anisotropy < 2 ? 0 : std::min(Anisotropy, MAX_ANISOTROPY);
}

FD3D12SamplerDescription D3D12SamplerAt(int32_t Index, int32_t Anisotropy, bool UseTrilinear)
{
    const bool Point = Index & 1;
    const bool MipMapped = Index & 2;
    FD3D12SamplerDescription Sampler;
    // Point filtering wins over anisotropy. Here trilinear changes only the blending between mips,
    // and the anisotropic filter ignores it.
    if (Point)
        Sampler.Filter = UseTrilinear ? ED3D12Filter::PointMipLinear : ED3D12Filter::Point;
    else if (Anisotropy)
    {
        Sampler.Filter = ED3D12Filter::Anisotropic;
        Sampler.MaxAnisotropy = static_cast<uint32_t>(Anisotropy);
    }
    else
        Sampler.Filter = UseTrilinear ? ED3D12Filter::Linear : ED3D12Filter::LinearMipPoint;
    // With MinLevel also 0, a maximum of 0 holds sampling to the largest mip.
    Sampler.MaxLevel = MipMapped ? D3D12_NO_MAX_LOD : 0.0f;
    return Sampler;
}

FD3D12RootSignature D3D12MainRootSignature()
{
    // Root constants are counted in 32-bit values, not bytes. Direct3D 12 limits a whole root
    // signature to 64 of them, which bounds the growth of SceneConstants.
    constexpr uint32_t SCENE_CONSTANTS = sizeof(SceneConstants) / 4;
    FD3D12RootSignature Signature;
    Signature.Parameters = {
        {ED3D12ParameterKind::Constants, 0, SCENE_CONSTANTS, D3D12_VISIBLE_ALL},
        {ED3D12ParameterKind::ShaderResource, 0, 0, D3D12_VISIBLE_PIXEL},
        {ED3D12ParameterKind::Sampler, 0, 0, D3D12_VISIBLE_PIXEL},
        {ED3D12ParameterKind::ShaderResource, 1, 0, D3D12_VISIBLE_PIXEL},
        {ED3D12ParameterKind::Sampler, 1, 0, D3D12_VISIBLE_PIXEL},
    };
    Signature.Flags = D3D12_ALLOW_INPUT_LAYOUT;
    return Signature;
}

FD3D12RootSignature D3D12PresentRootSignature()
{
    // Flags stays 0, so pipelines with this signature cannot use an input layout: the vertex
    // shader has to make its vertices without vertex buffers.
    FD3D12RootSignature Signature;
    Signature.Parameters = {
        {ED3D12ParameterKind::Constants, 0, 1, D3D12_VISIBLE_PIXEL},
        {ED3D12ParameterKind::ShaderResource, 0, 0, D3D12_VISIBLE_PIXEL},
    };
    Signature.PresentSampler = true;
    return Signature;
}

int32_t FD3D12SlotList::Take()
{
    if (!Free.empty())
    {
        const uint32_t Slot = Free.back();
        Free.pop_back();
        return static_cast<int32_t>(Slot);
    }
    // Tested only when no freed slot is left, so a full heap still serves returned slots. The last
    // new slot is 65535.
    if (Next >= SLOT_COUNT)
        return -1;
    return static_cast<int32_t>(Next++);
}

// Each taken slot may be given back once: a second Give would let two later Takes return the same
// slot.
void FD3D12SlotList::Give(uint32_t Slot)
{
    Free.push_back(Slot);
}

void FD3D12SlotList::Clear()
{
    Free.clear();
    Next = 0;
}

FD3D12UploadSpace::FPlace FD3D12UploadSpace::Place(uint64_t Size, uint64_t Alignment)
{
    // First is a member, so a buffer that fails one large request is also skipped for later small
    // ones.
    for (; First < Count(); First++)
    {
        FBuffer& Buffer = Buffers[static_cast<size_t>(First)];
        // With 100 bytes used and alignment 256, a 1000-byte request lands at 256 and leaves Used
        // at 1256; the padding is lost until Reset.
        const uint64_t Offset = D3D12AlignUp(Buffer.Used, Alignment);
        if (Offset + Size <= Buffer.Capacity)
        {
            Buffer.Used = Offset + Size;
            return {First, Offset};
        }
    }
    return {};
}

// Capacity must be at least Size. The rest of the new buffer serves the next Place calls, which
// start at it.
FD3D12UploadSpace::FPlace FD3D12UploadSpace::AddBuffer(uint64_t Capacity, uint64_t Size)
{
    Buffers.push_back({Capacity, Size});
    First = Count() - 1;
    return {First, 0};
}

uint64_t FD3D12UploadSpace::NewBufferSize(uint64_t Size)
{
    // 5 MB becomes 8 MB; the maximum matters for size 0, which aligns to 0.
    return std::max(D3D12AlignUp(Size, BUFFER_GRAIN), BUFFER_GRAIN);
}

void FD3D12UploadSpace::Reset()
{
    for (FBuffer& Buffer : Buffers)
        Buffer.Used = 0;
    First = 0;
}

// Changes nothing itself: the caller records the result with TakeD3D12HeapSpace.
FD3D12HeapPlace PlaceD3D12Texture(const FD3D12HeapSpace* LastHeap, uint64_t Size, uint64_t Alignment)
{
    if (LastHeap)
    {
        const uint64_t Offset = D3D12AlignUp(LastHeap->Used, Alignment);
        if (Offset + Size <= LastHeap->Size)
            return {false, 0, Offset};
    }
    // A 100 MB texture gets a heap of exactly 100 MB. Offset 0 suits every alignment.
    return {true, std::max(FD3D12HeapSpace::MIN_SIZE, Size), 0};
}

void TakeD3D12HeapSpace(FD3D12HeapSpace& Heap, uint64_t Offset, uint64_t Size)
{
    // Used is a high-water mark that also covers alignment padding. LeaveD3D12HeapSpace does not
    // lower it, so a gap left by one texture is not filled again.
    Heap.Used = Offset + Size;
    Heap.Live++;
}

bool LeaveD3D12HeapSpace(FD3D12HeapSpace& Heap)
{
    return --Heap.Live == 0;
}

ED3D12SwapChainStep D3D12SwapChainStep(bool Exists, int32_t SwapWidth, int32_t SwapHeight, int32_t WindowWidth,
                                       int32_t WindowHeight)
{
    // Tested first, so an empty window never leads to a swap chain of size zero.
    if (WindowWidth <= 0 || WindowHeight <= 0)
        return ED3D12SwapChainStep::Skip;
    if (Exists && SwapWidth == WindowWidth && SwapHeight == WindowHeight)
        return ED3D12SwapChainStep::Use;
    return ED3D12SwapChainStep::Remake;
}

FD3D12Letterbox D3D12Letterbox(int32_t SwapWidth, int32_t SwapHeight, int32_t FrameWidth, int32_t FrameHeight)
{
    // The smaller ratio keeps the whole frame visible. A 1024 x 768 frame in 1920 x 1080 has
    // ratios 1.875 and 1.40625, so the box is 1440 x 1080 with X = 240 and Y = 0. Both frame sizes
    // must be above zero.
    const float Scale = std::min(static_cast<float>(SwapWidth) / static_cast<float>(FrameWidth),
                                 static_cast<float>(SwapHeight) / static_cast<float>(FrameHeight));
    FD3D12Letterbox Box;
    Box.Width = static_cast<float>(FrameWidth) * Scale;
    Box.Height = static_cast<float>(FrameHeight) * Scale;
    // nearbyint rounds halves to even in the default rounding mode.
    Box.X = std::nearbyint((static_cast<float>(SwapWidth) - Box.Width) * 0.5f - 0.5f);
    Box.Y = std::nearbyint((static_cast<float>(SwapHeight) - Box.Height) * 0.5f - 0.5f);
    return Box;
}

uint32_t D3D12RowPitch(uint32_t BytesPerRow)
{
    return static_cast<uint32_t>(D3D12AlignUp(BytesPerRow, ROW_PITCH_ALIGNMENT));
}

void D3D12MipSize(const FHardwareTexture& Texture, int32_t Mip, uint32_t& Width, uint32_t& Height)
{
    // Small mips stop at 1 before the block rounding: a compressed 256 x 16 texture at mip 6 gives
    // 4 x 1, then 4 x 4.
    Width = static_cast<uint32_t>(std::max(1, Texture.Width >> Mip));
    Height = static_cast<uint32_t>(std::max(1, Texture.Height >> Mip));
    if (Texture.Compressed)
    {
        Width = static_cast<uint32_t>(D3D12AlignUp(Width, BC1_BLOCK));
        Height = static_cast<uint32_t>(D3D12AlignUp(Height, BC1_BLOCK));
    }
}
