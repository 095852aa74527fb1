// The Direct3D 12 device's decisions that need no device, as plain functions over plain data:
// the pipeline key and its blend factors, the adapter choice, samples and anisotropy, the
// sampler and root-signature descriptions, the shader-resource slots, the upload memory, the
// texture heaps, the swap chain check and the letterbox of the present pass.
//
// Rules of this header:
// - It includes no platform header and nothing of the Core: both halves of the device use it,
//   the portable one built everywhere and the Direct3D one built only for Windows.
// - Values that Direct3D 12 numbers (blend factors, filters, visibilities) are given as the
//   platform's numbers; the Direct3D half checks each against its header with static_assert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VoHardwareTypes.h"

// Bits of the 32-bit pipeline key above the state key's pipeline bits (bits 0-7).
namespace D3D12KeyBits
{
inline constexpr uint32_t PipelineMask = 0xFF;
inline constexpr uint32_t DepthWrite = 0x100;
inline constexpr int32_t CompareShift = 9; // 3 bits
inline constexpr int32_t BiasShift = 12;   // 5 bits
inline constexpr uint32_t MaxBias = 31;
}

// The pipeline key of a state key.
uint32_t D3D12PipelineKey(const FHardwareState& State);
// Direct3D 12's comparison function of a key (its numbering starts at 1 for "never").
uint32_t D3D12ComparisonOf(uint32_t Key);
int32_t D3D12DepthBiasOf(uint32_t Key);

// Direct3D 12's blend factors that the tables use (D3D12_BLEND), and 0 for none.
enum class ED3D12Blend : uint32_t
{
    None = 0,
    Zero = 1,
    One = 2,
    SourceColor = 3,
    InverseSourceColor = 4,
    SourceAlpha = 5,
    InverseSourceAlpha = 6,
    DestinationAlpha = 7,
    DestinationColor = 9,
};

// The blending of a pipeline key: enabled by the blending bit, factors from the tables.
struct FD3D12Blend
{
    bool Enable = false;
    ED3D12Blend SourceColor = ED3D12Blend::None, DestinationColor = ED3D12Blend::None;
    ED3D12Blend SourceAlpha = ED3D12Blend::None, DestinationAlpha = ED3D12Blend::None;
};
ED3D12Blend D3D12ColorFactor(uint32_t Code);
ED3D12Blend D3D12AlphaFactor(uint32_t Code);
FD3D12Blend D3D12BlendOf(uint32_t Key);

// One adapter as the factory reports it; the description is already the log's 8-bit text.
struct FD3D12AdapterReport
{
    std::string Description;
    bool Software = false;
    uint32_t VendorId = 0, DeviceId = 0;
    uint64_t DedicatedVideoMemory = 0;
};
// "Direct3D 12: <description>[ (software)], vendor ..., device ..., <n> MB of video memory: <verdict>".
std::string D3D12AdapterLine(const FD3D12AdapterReport& Adapter, bool Chosen);
// Hardware adapters first, then software ones, each in the list's order: MakeDevice is tried on
// each, every attempt is logged, and the first that makes a device is answered; -1 when none.
int32_t ChooseD3D12Adapter(const std::vector<FD3D12AdapterReport>& Adapters,
                           const std::function<bool(int32_t)>& MakeDevice,
                           const std::function<void(const std::string&)>& Log);

// The largest of 2, 4, 8, ... up to min(MultiSamples, 32) that Supported accepts, else 1.
int32_t ChooseD3D12Samples(int32_t MultiSamples, const std::function<bool(int32_t)>& Supported);
// 0 (off) below 2, else at most 16.
int32_t ChooseD3D12Anisotropy(int32_t Anisotropy);

// Direct3D 12's filters that the samplers use (D3D12_FILTER).
enum class ED3D12Filter : uint32_t
{
    Point = 0x0,             // minification, magnification and mips
    PointMipLinear = 0x1,
    LinearMipPoint = 0x14,
    Linear = 0x15,
    Anisotropic = 0x55,
};
inline constexpr float D3D12_NO_MAX_LOD = 3.402823466e+38f; // the largest float: every level
inline constexpr int32_t D3D12_SAMPLER_COUNT = 4;
// A sampler of the sampler heap; addressing is always wrapped and comparison never.
struct FD3D12SamplerDescription
{
    ED3D12Filter Filter = ED3D12Filter::Point;
    uint32_t MaxAnisotropy = 0;
    float MipBias = -0.5f;
    float MinLevel = 0.0f;
    float MaxLevel = 0.0f;
};
// Sampler Index: bit 0 point filtering, bit 1 mip-mapped.
FD3D12SamplerDescription D3D12SamplerAt(int32_t Index, int32_t Anisotropy, bool UseTrilinear);

// The two root signatures as plain tables.
enum class ED3D12ParameterKind : uint8_t { Constants, ShaderResource, Sampler };
inline constexpr uint32_t D3D12_VISIBLE_ALL = 0;
inline constexpr uint32_t D3D12_VISIBLE_PIXEL = 5;
inline constexpr uint32_t D3D12_ALLOW_INPUT_LAYOUT = 0x1;
struct FD3D12RootParameter
{
    ED3D12ParameterKind Kind;
    uint32_t Register;   // b, t or s by kind
    uint32_t Constants;  // 32-bit values of a constants parameter, 0 otherwise
    uint32_t Visibility;
};
struct FD3D12RootSignature
{
    std::vector<FD3D12RootParameter> Parameters;
    bool PresentSampler = false; // one static sampler at s0: linear, clamped, every level
    uint32_t Flags = 0;
};
FD3D12RootSignature D3D12MainRootSignature();
FD3D12RootSignature D3D12PresentRootSignature();

// The shader-resource heap's slots: the last one freed is used first, else the next new one.
class FD3D12SlotList
{
public:
    static constexpr uint32_t SLOT_COUNT = 65536;
    // The slot, or -1 when a new one would pass the heap's last slot.
    int32_t Take();
    void Give(uint32_t Slot);
    void Clear();
    uint32_t NextNew() const { return Next; }
    size_t FreeCount() const { return Free.size(); }

private:
    std::vector<uint32_t> Free;
    uint32_t Next = 0;
};

// The upload memory's bookkeeping: which persistent buffer takes an allocation. The Direct3D
// half keeps the buffers, in the same order as this list.
class FD3D12UploadSpace
{
public:
    static constexpr uint64_t BUFFER_GRAIN = 4u << 20; // 4 MB
    struct FPlace
    {
        int32_t Buffer = -1; // -1: no buffer fits, make one of NewBufferSize and call AddBuffer
        uint64_t Offset = 0;
    };
    // From the first buffer that may have room, the first that fits; the ones passed over are not
    // looked at again until Reset.
    FPlace Place(uint64_t Size, uint64_t Alignment);
    // A new buffer whose start the allocation of Size takes.
    FPlace AddBuffer(uint64_t Capacity, uint64_t Size);
    static uint64_t NewBufferSize(uint64_t Size);
    // The frame wait: every buffer empty again.
    void Reset();
    void Clear() { Buffers.clear(), First = 0; }
    int32_t Count() const { return static_cast<int32_t>(Buffers.size()); }
    int32_t FirstCandidate() const { return First; }

private:
    struct FBuffer
    {
        uint64_t Capacity = 0, Used = 0;
    };
    std::vector<FBuffer> Buffers;
    int32_t First = 0;
};

// A texture heap's space; a heap is released when its last texture goes.
struct FD3D12HeapSpace
{
    static constexpr uint64_t MIN_SIZE = 64u << 20; // 64 MB
    uint64_t Size = 0, Used = 0;
    int32_t Live = 0;
};
struct FD3D12HeapPlace
{
    bool NewHeap = false;
    uint64_t NewHeapSize = 0; // of the new heap
    uint64_t Offset = 0;
};
// The last heap when its used bytes, aligned, plus Size fit; else a new heap of max(64 MB, Size).
FD3D12HeapPlace PlaceD3D12Texture(const FD3D12HeapSpace* LastHeap, uint64_t Size, uint64_t Alignment);
void TakeD3D12HeapSpace(FD3D12HeapSpace& Heap, uint64_t Offset, uint64_t Size);
// One texture fewer in the heap; true when it has none left and is to be released.
bool LeaveD3D12HeapSpace(FD3D12HeapSpace& Heap);

// What a presentation does with the swap chain for the window's size in pixels.
enum class ED3D12SwapChainStep : uint8_t { Skip, Use, Remake };
ED3D12SwapChainStep D3D12SwapChainStep(bool Exists, int32_t SwapWidth, int32_t SwapHeight, int32_t WindowWidth,
                                       int32_t WindowHeight);

// The present pass's viewport: the frame scaled to fit the back buffer, centred, black around.
struct FD3D12Letterbox
{
    float X = 0, Y = 0, Width = 0, Height = 0;
};
FD3D12Letterbox D3D12Letterbox(int32_t SwapWidth, int32_t SwapHeight, int32_t FrameWidth, int32_t FrameHeight);

// A copy's row pitch (rounded up to 256 bytes) and a mip's size, rounded up to whole 4 x 4
// blocks for BC1.
uint32_t D3D12RowPitch(uint32_t BytesPerRow);
void D3D12MipSize(const FHardwareTexture& Texture, int32_t Mip, uint32_t& Width, uint32_t& Height);

uint64_t D3D12AlignUp(uint64_t Value, uint64_t Alignment);
