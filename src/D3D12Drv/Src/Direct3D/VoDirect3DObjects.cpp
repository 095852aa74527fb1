// Start-up steps 10 to 14: the descriptor heaps, the samplers, the command lists, the root
// signatures and the present pipeline, with the built-in programs compiled in as bytecode.
#include "VoDirect3D.h"

#include "MainPixelBytecode.h"
#include "MainVertexBytecode.h"
#include "PresentPixelBytecode.h"
#include "PresentVertexBytecode.h"

// The plain decisions name the platform's numbers; each is checked here against its header.
static_assert(uint32_t(ED3D12Blend::Zero) == D3D12_BLEND_ZERO && uint32_t(ED3D12Blend::One) == D3D12_BLEND_ONE);
// PipelineFor casts these blend values straight to the platform's type, so a mismatch would
// silently choose another blend factor.
static_assert(uint32_t(ED3D12Blend::SourceColor) == D3D12_BLEND_SRC_COLOR);
static_assert(uint32_t(ED3D12Blend::InverseSourceColor) == D3D12_BLEND_INV_SRC_COLOR);
static_assert(uint32_t(ED3D12Blend::SourceAlpha) == D3D12_BLEND_SRC_ALPHA);
static_assert(uint32_t(ED3D12Blend::InverseSourceAlpha) == D3D12_BLEND_INV_SRC_ALPHA);
static_assert(uint32_t(ED3D12Blend::DestinationAlpha) == D3D12_BLEND_DEST_ALPHA);
static_assert(uint32_t(ED3D12Blend::DestinationColor) == D3D12_BLEND_DEST_COLOR);
// CreateSamplers casts the filter numbers in the same way.
static_assert(uint32_t(ED3D12Filter::Point) == D3D12_FILTER_MIN_MAG_MIP_POINT);
static_assert(uint32_t(ED3D12Filter::PointMipLinear) == D3D12_FILTER_MIN_MAG_POINT_MIP_LINEAR);
static_assert(uint32_t(ED3D12Filter::LinearMipPoint) == D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT);
static_assert(uint32_t(ED3D12Filter::Linear) == D3D12_FILTER_MIN_MAG_MIP_LINEAR);
static_assert(uint32_t(ED3D12Filter::Anisotropic) == D3D12_FILTER_ANISOTROPIC);
// CreateRootSignature casts the visibility and, from the line below, the flags.
static_assert(D3D12_VISIBLE_ALL == D3D12_SHADER_VISIBILITY_ALL && D3D12_VISIBLE_PIXEL == D3D12_SHADER_VISIBILITY_PIXEL);
static_assert(D3D12_ALLOW_INPUT_LAYOUT == D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
static_assert(D3D12_NO_MAX_LOD == D3D12_FLOAT32_MAX);
// CreateHeaps sizes the shader-resource heap by this count, so each slot the list can hand out has
// a descriptor behind it.
static_assert(FD3D12SlotList::SLOT_COUNT == 65536);

// Makes the four descriptor heaps and resets the slot bookkeeping that goes with them. The first
// failure stops the rest and returns false; heaps made until then stay in their members.
bool FD3D12Direct3D::CreateHeaps()
{
    // Descriptor sizes differ between devices and kinds of heap, so they are asked for at run
    // time. Handle arithmetic, such as in CreateSamplers, depends on them.
    RtvIncrement = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    DsvIncrement = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
    SrvIncrement = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    SamplerIncrement = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    auto Make = [&](D3D12_DESCRIPTOR_HEAP_TYPE Type, UINT Count, bool ShaderVisible, ID3D12DescriptorHeap*& Heap) {
        D3D12_DESCRIPTOR_HEAP_DESC Desc = {};
        Desc.Type = Type;
        Desc.NumDescriptors = Count;
        Desc.Flags = ShaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
        return Check(Device->CreateDescriptorHeap(&Desc, IID_PPV_ARGS(&Heap)), "CreateDescriptorHeap");
    };
    // Render-target and depth views are used through CPU handles, so their heaps needn't be
    // shader-visible. The other two are bound by BeginFrame and read by shaders, so they must be.
    if (!Make(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, RTV_COUNT, false, RtvHeap) ||
        !Make(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false, DsvHeap) ||
        !Make(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, FD3D12SlotList::SLOT_COUNT, true, SrvHeap) ||
        !Make(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, D3D12_SAMPLER_COUNT, true, SamplerHeap))
        return false;
    // A new heap holds no descriptors, so slots given out for an earlier one mean nothing. The -1
    // marks the color target as having no slot yet.
    ShaderResourceSlots.Clear();
    ColorTargetSlot = -1;
    return true;
}

// Fills the whole sampler heap once, so drawing needs just an index: SetState passes its sampler
// numbers to SamplerGpu and no sampler is made during a frame. Anisotropy must be chosen and the
// heap made beforehand.
void FD3D12Direct3D::CreateSamplers(const FD3D12Settings& Settings)
{
    D3D12_CPU_DESCRIPTOR_HANDLE Handle = SamplerHeap->GetCPUDescriptorHandleForHeapStart();
    for (int32_t Index = 0; Index < D3D12_SAMPLER_COUNT; Index++)
    {
        const FD3D12SamplerDescription Sampler = D3D12SamplerAt(Index, Anisotropy, Settings.UseTrilinear);
        D3D12_SAMPLER_DESC Desc = {};
        Desc.Filter = static_cast<D3D12_FILTER>(Sampler.Filter);
        Desc.AddressU = Desc.AddressV = Desc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
        Desc.MipLODBias = Sampler.MipBias;
        Desc.MaxAnisotropy = Sampler.MaxAnisotropy;
        // The filters in use are not comparison filters, so this function has no effect on
        // sampling.
        Desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        Desc.MinLOD = Sampler.MinLevel;
        Desc.MaxLOD = Sampler.MaxLevel;
        // The descriptor's place is its index times the increment: with an increment of 32,
        // sampler 3 lies 96 bytes after the heap's start.
        Device->CreateSampler(&Desc, {Handle.ptr + static_cast<SIZE_T>(Index) * SamplerIncrement});
    }
}

// Makes an allocator and a list each for frames, uploads and read-back. The two arrays run in
// parallel, so entry i of one belongs to entry i of the other.
bool FD3D12Direct3D::CreateCommandLists()
{
    // An allocator can serve just one recording list at a time. Uploads may be recorded while the
    // frame's list is open, so they can't share one.
    ID3D12CommandAllocator** Allocators[] = {&FrameAllocator, &UploadAllocator, &ReadbackAllocator};
    ID3D12GraphicsCommandList** Lists[] = {&FrameList, &UploadList, &ReadbackList};
    for (int32_t i = 0; i < 3; i++)
    {
        if (!Check(Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(Allocators[i])),
                   "CreateCommandAllocator"))
            return false;
    }
    for (int32_t i = 0; i < 3; i++)
    {
        // A new list starts out open for recording. It is closed right away because Reset, which
        // begins its later use, requires a closed list.
        if (!Check(Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, *Allocators[i], nullptr,
                                             IID_PPV_ARGS(Lists[i])),
                   "CreateCommandList"))
            return false;
        (*Lists[i])->Close();
    }
    return true;
}

// Turns the plain parameter table into a Direct3D root signature. The position in the table
// becomes the root parameter number that SetState and DrawPresentPass use. Returns null on
// failure, after Check has logged it.
ID3D12RootSignature* FD3D12Direct3D::CreateRootSignature(const FD3D12RootSignature& Table)
{
    const size_t Count = Table.Parameters.size();
    // Both vectors get their full size now. Parameters keep pointers into Ranges, which would
    // dangle if it grew later, and it must live until the signature is serialized.
    std::vector<D3D12_DESCRIPTOR_RANGE> Ranges(Count);
    std::vector<D3D12_ROOT_PARAMETER> Parameters(Count);
    for (size_t i = 0; i < Count; i++)
    {
        const FD3D12RootParameter& From = Table.Parameters[i];
        D3D12_ROOT_PARAMETER& To = Parameters[i];
        To.ShaderVisibility = static_cast<D3D12_SHADER_VISIBILITY>(From.Visibility);
        if (From.Kind == ED3D12ParameterKind::Constants)
        {
            To.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
            // The three values are the shader register, register space 0 and the number of 32-bit
            // values.
            To.Constants = {From.Register, 0, From.Constants};
            continue;
        }
        // Anything that is neither constants nor a sampler is taken as a texture, so a new
        // parameter kind would need its own case here.
        Ranges[i].RangeType = From.Kind == ED3D12ParameterKind::Sampler ? D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER
                                                                        : D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
        Ranges[i].NumDescriptors = 1;
        Ranges[i].BaseShaderRegister = From.Register;
        To.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        // Each table holds a single range with one descriptor, which lets SetState point textures
        // and samplers at separate heap places.
        To.DescriptorTable = {1, &Ranges[i]};
    }
    D3D12_STATIC_SAMPLER_DESC Present = {};
    Present.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
    // Clamping keeps filtering at the picture's border from mixing in the opposite edge. The
    // sampler sits in register 0, left so by the zeroed struct.
    Present.AddressU = Present.AddressV = Present.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    Present.MaxLOD = D3D12_FLOAT32_MAX;
    Present.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    D3D12_ROOT_SIGNATURE_DESC Desc = {};
    Desc.NumParameters = static_cast<UINT>(Count);
    Desc.pParameters = Parameters.data();
    Desc.NumStaticSamplers = Table.PresentSampler ? 1 : 0;
    Desc.pStaticSamplers = Table.PresentSampler ? &Present : nullptr;
    Desc.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(Table.Flags);
    ID3DBlob* Blob = nullptr;
    ID3DBlob* Errors = nullptr;
    ID3D12RootSignature* Signature = nullptr;
    if (Check(SerializeRootSignature(&Desc, D3D_ROOT_SIGNATURE_VERSION_1, &Blob, &Errors),
              "D3D12SerializeRootSignature"))
        Check(Device->CreateRootSignature(0, Blob->GetBufferPointer(), Blob->GetBufferSize(), IID_PPV_ARGS(&Signature)),
              "CreateRootSignature");
    // Both blobs are released whether or not the calls worked, since an error text may exist
    // without a signature.
    SafeRelease(Blob);
    SafeRelease(Errors);
    return Signature;
}

// Builds the one pipeline DrawPresentPass uses. The zeroed description leaves blending, depth and
// the input layout off, so the fields set below are those where zero would be wrong or invalid.
bool FD3D12Direct3D::CreatePresentPipeline()
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Desc = {};
    Desc.pRootSignature = PresentRootSignature;
    Desc.VS = {PresentVertexBytecode, sizeof(PresentVertexBytecode)};
    Desc.PS = {PresentPixelBytecode, sizeof(PresentPixelBytecode)};
    Desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    // A mask of zero would discard each sample and draw nothing, as would a zero color write mask.
    Desc.SampleMask = UINT_MAX;
    Desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    Desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    Desc.RasterizerState.DepthClipEnable = TRUE;
    Desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    Desc.NumRenderTargets = 1;
    Desc.RTVFormats[0] = COLOR_FORMAT;
    // The back buffer has one sample even when the scene is multisampled, because Present has
    // resolved the picture by then.
    Desc.SampleDesc.Count = 1;
    return Check(Device->CreateGraphicsPipelineState(&Desc, IID_PPV_ARGS(&PresentPipeline)),
                 "CreateGraphicsPipelineState");
}

// Returns the pipeline for a state key, building it on first use and keeping it in Pipelines. The
// sample count goes into the pipeline but not into the key, so cached entries fit only while
// Samples stays unchanged.
ID3D12PipelineState* FD3D12Direct3D::PipelineFor(uint32_t Key)
{
    if (auto Found = Pipelines.find(Key); Found != Pipelines.end())
        return Found->second;
    // Names and indices must match the vertex shader's inputs, and the offsets follow
    // FHardwareVertex. The colors are stored blue first: the 32-bit value 0xFF102030 reads as red
    // 0x10, green 0x20, blue 0x30 and full alpha.
    static const D3D12_INPUT_ELEMENT_DESC Layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(FHardwareVertex, Position),
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(FHardwareVertex, TexCoord),
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, offsetof(FHardwareVertex, Diffuse),
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 1, DXGI_FORMAT_B8G8R8A8_UNORM, 0, offsetof(FHardwareVertex, Specular),
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 2, DXGI_FORMAT_B8G8R8A8_UNORM, 0, offsetof(FHardwareVertex, Over),
         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    const FD3D12Blend Blend = D3D12BlendOf(Key);
    const bool Lines = Key & PipelineBits::Lines;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Desc = {};
    Desc.pRootSignature = MainRootSignature;
    Desc.VS = {MainVertexBytecode, sizeof(MainVertexBytecode)};
    Desc.PS = {MainPixelBytecode, sizeof(MainPixelBytecode)};
    D3D12_RENDER_TARGET_BLEND_DESC& Target = Desc.BlendState.RenderTarget[0];
    // The casts rely on the assertions at the top, which tie the plain blend numbers to the
    // platform's.
    Target.BlendEnable = Blend.Enable;
    Target.SrcBlend = static_cast<D3D12_BLEND>(Blend.SourceColor);
    Target.DestBlend = static_cast<D3D12_BLEND>(Blend.DestinationColor);
    Target.SrcBlendAlpha = static_cast<D3D12_BLEND>(Blend.SourceAlpha);
    Target.DestBlendAlpha = static_cast<D3D12_BLEND>(Blend.DestinationAlpha);
    Target.BlendOp = Target.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    Target.LogicOp = D3D12_LOGIC_OP_NOOP;
    Target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    Desc.SampleMask = UINT_MAX;
    Desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    Desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    // The sign is turned around, so a larger bias in the key gives a smaller depth, nearer than
    // the cleared 1.0. A bias of 2 becomes -2 here and -2.0 for the slope.
    Desc.RasterizerState.DepthBias = -D3D12DepthBiasOf(Key);
    Desc.RasterizerState.SlopeScaledDepthBias = -static_cast<float>(D3D12DepthBiasOf(Key));
    Desc.RasterizerState.DepthClipEnable = TRUE;
    // Depth testing stays on even for states that only write, because Direct3D writes no depth
    // with the test off. The comparison and write mask from the key do the varying.
    Desc.DepthStencilState.DepthEnable = TRUE;
    Desc.DepthStencilState.DepthFunc = static_cast<D3D12_COMPARISON_FUNC>(D3D12ComparisonOf(Key));
    Desc.DepthStencilState.DepthWriteMask =
        (Key & D3D12KeyBits::DepthWrite) ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    Desc.InputLayout = {Layout, sizeof(Layout) / sizeof(Layout[0])};
    // This class must agree with the topology SetState puts on the list. Both are taken from the
    // same Lines bit.
    Desc.PrimitiveTopologyType = Lines ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE : D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    Desc.NumRenderTargets = 1;
    Desc.RTVFormats[0] = COLOR_FORMAT;
    Desc.DSVFormat = DEPTH_FORMAT;
    // The count must equal that of the bound color and depth targets, or the draw is invalid.
    Desc.SampleDesc.Count = static_cast<UINT>(Samples);
    ID3D12PipelineState* Pipeline = nullptr;
    // Failure goes to Fatal, since SetState has no way to draw without a pipeline.
    if (!Check(Device->CreateGraphicsPipelineState(&Desc, IID_PPV_ARGS(&Pipeline)), "CreateGraphicsPipelineState"))
        Base.Fatal("Direct3D 12: can't make a pipeline state");
    Pipelines.emplace(Key, Pipeline);
    return Pipeline;
}
