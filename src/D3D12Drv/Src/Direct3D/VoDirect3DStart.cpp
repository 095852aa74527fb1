// Start-up steps 2 to 9: the libraries and their entry points, the debug layer, the factory, the
// adapter, the queue and fence, the window association, samples and anisotropy.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "VoDirect3D.h"

namespace
{
// Longer log and error texts are cut to 1023 characters and a terminator.
constexpr int32_t TEXT_BYTES = 1024;
constexpr int32_t DESCRIPTION_CHARACTERS = 256;

// The adapter's UTF-16 description as UTF-8, then as the log's 8-bit text, at most 256 characters.
std::string DescriptionOf(const DXGI_ADAPTER_DESC1& Desc)
{
    // Each buffer is zero-filled and one element larger than the size passed on, so the text stays
    // terminated even if a conversion runs out of room. Four bytes a character is more than UTF-8
    // needs for one UTF-16 unit.
    char Utf8[DESCRIPTION_CHARACTERS * 4 + 1] = {};
    WideCharToMultiByte(CP_UTF8, 0, Desc.Description, -1, Utf8, sizeof(Utf8) - 1, nullptr, nullptr);
    wchar_t Wide[DESCRIPTION_CHARACTERS + 1] = {};
    MultiByteToWideChar(CP_UTF8, 0, Utf8, -1, Wide, DESCRIPTION_CHARACTERS);
    char Ansi[DESCRIPTION_CHARACTERS + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, Wide, -1, Ansi, DESCRIPTION_CHARACTERS, nullptr, nullptr);
    return Ansi;
}
}

// The object comes from new and is handed over as a plain pointer, so deleting it is up to the
// caller.
FD3D12Backend* MakeD3D12Backend(FD3D12Base& Base)
{
    return new FD3D12Direct3D(Base);
}

void FD3D12Direct3D::Logf(const char* Format, ...)
{
    char Text[TEXT_BYTES];
    va_list Args;
    va_start(Args, Format);
    std::vsnprintf(Text, sizeof(Text), Format, Args);
    va_end(Args);
    Base.Log(Text);
}

void FD3D12Direct3D::Fatalf(const char* Format, ...)
{
    char Text[TEXT_BYTES];
    va_list Args;
    va_start(Args, Format);
    std::vsnprintf(Text, sizeof(Text), Format, Args);
    va_end(Args);
    Base.Fatal(Text);
}

// Passes on whether a call succeeded and logs its name and code if not. It doesn't stop anything
// itself, so callers must act on false. Success codes other than S_OK count as success too.
bool FD3D12Direct3D::Check(HRESULT Result, const char* Call)
{
    if (SUCCEEDED(Result))
        return true;
    Logf("Direct3D 12: %s failed (0x%08x)", Call, static_cast<unsigned>(Result));
    return false;
}

// Reports the device's own reason for its removal, which says more than the error of the call that
// noticed it. Device must exist.
void FD3D12Direct3D::DeviceLost()
{
    Fatalf("Direct3D 12: the device was lost (0x%08x)", static_cast<unsigned>(Device->GetDeviceRemovedReason()));
}

// Runs the start-up steps in the order they depend on each other and returns false at the first
// that fails. The main pipelines are not built here; PipelineFor makes them when first needed.
bool FD3D12Direct3D::Init(const FD3D12Settings& Settings)
{
    Window = static_cast<HWND>(Settings.WindowHandle);
    UseVSync = Settings.UseVSync;
    if (!LoadLibraries())
        return false;
    // GetDebugInterface is optional, so its absence just leaves the debug layer off.
    const bool Debug = Settings.DebugSwitch && GetDebugInterface;
    if (Debug)
    {
        ID3D12Debug* DebugLayer = nullptr;
        if (SUCCEEDED(GetDebugInterface(IID_PPV_ARGS(&DebugLayer))))
        {
            // The layer must be on before a device is created, and ChooseAdapter below creates it.
            // Turning it on later would remove the device.
            DebugLayer->EnableDebugLayer();
            DebugLayer->Release();
            Base.Log("Direct3D 12: debug layer on");
        }
    }
    if (!CreateFactory(Debug) || !ChooseAdapter() || !CreateQueue())
        return false;
    // Stops DXGI from switching to full screen by itself on Alt+Enter.
    Factory->MakeWindowAssociation(Window, DXGI_MWA_NO_ALT_ENTER);
    // This needs the device, and must come before CreateSamplers, which reads the Anisotropy it
    // sets.
    ChooseSamples(Settings);
    *Slots.CompressedSupported = 1;
    if (Settings.RayTraced)
        Base.Log("Direct3D 12: no ray-traced shadows (only VulkanDrv traces them)");
    if (!CreateHeaps())
        return false;
    CreateSamplers(Settings);
    if (!CreateCommandLists())
        return false;
    MainRootSignature = CreateRootSignature(D3D12MainRootSignature());
    // If the first signature failed, the second isn't tried, so the single test below covers both.
    PresentRootSignature = MainRootSignature ? CreateRootSignature(D3D12PresentRootSignature()) : nullptr;
    return PresentRootSignature && CreatePresentPipeline();
}

// Loads the DLLs at run time, so that a system without Direct3D 12 gets a log line and a false
// result instead of a program that can't start. The entry points are valid only while the
// libraries stay loaded.
bool FD3D12Direct3D::LoadLibraries()
{
    D3D12Library = LoadLibraryA("d3d12.dll");
    DXGILibrary = LoadLibraryA("dxgi.dll");
    if (!D3D12Library || !DXGILibrary)
    {
        Base.Log("Direct3D 12: not available on this system");
        return false;
    }
    // The step through void* keeps compilers from warning about a cast between unlike function
    // types.
    CreateDevice = reinterpret_cast<PFN_D3D12_CREATE_DEVICE>(
        reinterpret_cast<void*>(GetProcAddress(D3D12Library, "D3D12CreateDevice")));
    GetDebugInterface = reinterpret_cast<PFN_D3D12_GET_DEBUG_INTERFACE>(
        reinterpret_cast<void*>(GetProcAddress(D3D12Library, "D3D12GetDebugInterface")));
    SerializeRootSignature = reinterpret_cast<FSerializeRootSignature>(
        reinterpret_cast<void*>(GetProcAddress(D3D12Library, "D3D12SerializeRootSignature")));
    CreateFactory2 = reinterpret_cast<FCreateDXGIFactory2>(
        reinterpret_cast<void*>(GetProcAddress(DXGILibrary, "CreateDXGIFactory2")));
    // GetDebugInterface isn't tested here, because Init can do without it.
    if (!CreateDevice || !SerializeRootSignature || !CreateFactory2)
    {
        Base.Log("Direct3D 12: the system's DLLs lack its functions");
        return false;
    }
    return true;
}

bool FD3D12Direct3D::CreateFactory(bool Debug)
{
    return Check(CreateFactory2(Debug ? DXGI_CREATE_FACTORY_DEBUG : 0, IID_PPV_ARGS(&Factory)), "CreateDXGIFactory2");
}

// Lists the adapters, lets ChooseD3D12Adapter pick one and leaves the created device in Device.
// Adapters and Reports are filled together, so an index means the same adapter in both.
bool FD3D12Direct3D::ChooseAdapter()
{
    IDXGIFactory6* Factory6 = nullptr;
    // Older systems lack this interface, and the pointer then stays null. The loop falls back to
    // EnumAdapters1, which lists adapters in the system's order instead of fastest first.
    Factory->QueryInterface(IID_PPV_ARGS(&Factory6));
    std::vector<IDXGIAdapter1*> Adapters;
    std::vector<FD3D12AdapterReport> Reports;
    for (UINT Index = 0;; Index++)
    {
        IDXGIAdapter1* Adapter = nullptr;
        const HRESULT Result = Factory6 ? Factory6->EnumAdapterByGpuPreference(
                                              Index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&Adapter))
                                        : Factory->EnumAdapters1(Index, &Adapter);
        // Running past the last adapter is reported as a failure, which is the normal way out of
        // this loop.
        if (FAILED(Result))
            break;
        DXGI_ADAPTER_DESC1 Desc = {};
        Adapter->GetDesc1(&Desc);
        Adapters.push_back(Adapter);
        Reports.push_back({DescriptionOf(Desc), (Desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0, Desc.VendorId,
                           Desc.DeviceId, static_cast<uint64_t>(Desc.DedicatedVideoMemory)});
    }
    SafeRelease(Factory6);
    const int32_t Chosen = ChooseD3D12Adapter(
        Reports,
        [&](int32_t Index) {
            // Creating the device is itself the test for feature level 11.0, so a successful try
            // already fills Device.
            return SUCCEEDED(CreateDevice(Adapters[static_cast<size_t>(Index)], D3D_FEATURE_LEVEL_11_0,
                                          IID_PPV_ARGS(&Device)));
        },
        [&](const std::string& Line) { Base.Log(Line.c_str()); });
    // Enumeration gave a reference for each adapter, and these are dropped whether or not one was
    // chosen. The device doesn't need them.
    for (IDXGIAdapter1*& Adapter : Adapters)
        SafeRelease(Adapter);
    if (Chosen < 0)
    {
        Base.Log("Direct3D 12: no adapter has feature level 11.0");
        return false;
    }
    return true;
}

// Makes the queue, its fence and the event WaitForFence sleeps on, then asks whether presenting
// with tearing is possible. A missing tearing feature is no failure.
bool FD3D12Direct3D::CreateQueue()
{
    D3D12_COMMAND_QUEUE_DESC Desc = {};
    Desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    if (!Check(Device->CreateCommandQueue(&Desc, IID_PPV_ARGS(&Queue)), "CreateCommandQueue") ||
        !Check(Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&Fence)), "CreateFence"))
        return false;
    // This matches the fence's initial value, so a wait before the first Signal returns at once.
    FenceValue = 0;
    // The first FALSE makes the event reset itself after each wait, as WaitForFence expects.
    FenceEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    IDXGIFactory5* Factory5 = nullptr;
    BOOL AllowTearing = FALSE;
    if (SUCCEEDED(Factory->QueryInterface(IID_PPV_ARGS(&Factory5))) &&
        SUCCEEDED(Factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &AllowTearing, sizeof(AllowTearing))))
        TearingSupported = AllowTearing != FALSE;
    SafeRelease(Factory5);
    return true;
}

// Settles the sample count and anisotropy from the settings. Later steps take both from the
// members, so it has to run before samplers, targets and pipelines are made.
void FD3D12Direct3D::ChooseSamples(const FD3D12Settings& Settings)
{
    auto HasQuality = [&](DXGI_FORMAT Format, int32_t Count) {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS Levels = {};
        Levels.Format = Format;
        Levels.SampleCount = static_cast<UINT>(Count);
        return SUCCEEDED(Device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &Levels,
                                                     sizeof(Levels))) &&
               Levels.NumQualityLevels > 0;
    };
    Samples = ChooseD3D12Samples(Settings.MultiSamples, [&](int32_t Count) {
        // Color and depth targets are bound together and must have the same sample count, so a
        // count is accepted only if both formats support it.
        return HasQuality(COLOR_FORMAT, Count) && HasQuality(DEPTH_FORMAT, Count);
    });
    Anisotropy = ChooseD3D12Anisotropy(Settings.Anisotropy);
    // The plain case of one sample and no anisotropy is not logged. Four samples with anisotropy 0
    // would be logged as 4 and 0x.
    if (Samples != 1 || Anisotropy)
        Logf("Direct3D 12: %i samples a pixel, anisotropic filtering %ix", Samples, Anisotropy);
}
