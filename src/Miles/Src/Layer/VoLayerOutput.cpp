// The layer's output, master volume, providers, memory and last error.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "VoLayerState.h"

#include "CoreGlobals.h"
#include "VoText.h"

namespace
{
// These tables outlive every caller, so the enumerators hand out bare pointers to them. The counts
// they return are literals and have to change with the tables.
constexpr FLayerProvider POSITIONAL_PROVIDERS[] = {{POSITIONAL_PROVIDER, "Tessarc Positional Audio"}};
constexpr FLayerProvider FILTER_PROVIDERS[] = {{FILTER_LowPass, "LowPass Filter"}, {FILTER_HighPass, "HighPass Filter"}};
constexpr int32_t DEVICE_NAME_SIZE = 256;

void LogOpenedDevice(ma_engine& Engine)
{
    ma_device* Device = ma_engine_get_device(&Engine);
    if (!Device)
    {
        GLog->Logf(NAME_Init, "Audio: mixing without a device, %i Hz, %i channels",
                   static_cast<int32_t>(ma_engine_get_sample_rate(&Engine)),
                   static_cast<int32_t>(ma_engine_get_channels(&Engine)));
        return;
    }
    ma_device_info Info{};
    // Starts empty so that the log line still prints when the device information can't be had.
    char Name[DEVICE_NAME_SIZE] = "";
    if (ma_device_get_info(Device, ma_device_type_playback, &Info) == MA_SUCCESS)
        appUtf8ToAnsi(Info.name, Name, DEVICE_NAME_SIZE);
    GLog->Logf(NAME_Init, "Audio: %s through %s, %i Hz, %i channels", Name,
               ma_get_backend_name(Device->pContext->backend), static_cast<int32_t>(Device->sampleRate),
               static_cast<int32_t>(Device->playback.channels));
}

// Opens the engine with the configuration given; the channel count is the subsystem's.
bool OpenEngine(ma_engine_config Config, uint32_t Channels)
{
    FLayerState& State = LayerState();
    // With the output already open, the configuration and channel count asked for are ignored and
    // the call succeeds.
    if (State.Opened)
        return true;
    Config.channels = Channels > 1 ? 2 : 1;
    const ma_result Result = ma_engine_init(&Config, &State.Engine);
    if (Result != MA_SUCCESS)
    {
        SetLastError("Can't open the audio device (%s)", ma_result_description(Result));
        return false;
    }
    State.Opened = true;
    LogOpenedDevice(State.Engine);
    return true;
}

// Opens the engine on a context of the one backend given.
bool OpenOnBackend(ma_backend Backend, uint32_t Channels)
{
    FLayerState& State = LayerState();
    // Checked before the context is made: an open engine may be running on State.Context, which a
    // second ma_context_init would overwrite.
    if (State.Opened)
        return true;
    const ma_result Result = ma_context_init(&Backend, 1, nullptr, &State.Context);
    if (Result != MA_SUCCESS)
    {
        SetLastError("Can't open the audio device (%s)", ma_result_description(Result));
        return false;
    }
    State.HasContext = true;
    ma_engine_config Config = ma_engine_config_init();
    Config.pContext = &State.Context;
    if (OpenEngine(Config, Channels))
        return true;
    // The engine only borrows the context, so a failed open has to release it here.
    ma_context_uninit(&State.Context);
    State.HasContext = false;
    return false;
}
}

FLayerState& LayerState()
{
    // Built on first use, so callers don't depend on the initialisation order of other files. The
    // engine lives inside it and must stay at its address while open.
    static FLayerState State;
    return State;
}

void SetLastError(const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    // Longer messages are cut to 255 characters and a terminator. An argument must not point into
    // LastError itself, as source and target would overlap.
    std::vsnprintf(LayerState().LastError, sizeof(LayerState().LastError), Fmt, Args);
    va_end(Args);
}

const char* AIL_last_error()
{
    // Points into the shared buffer: the next failure overwrites the text, and nothing here clears
    // it on success.
    return LayerState().LastError;
}

float LayerVolume(int32_t Volume)
{
    // Values outside the range are clamped first: 127 gives 1.0, 64 about 0.504, and -5 gives 0.
    return static_cast<float>(std::clamp(Volume, 0, 127)) / 127.f;
}

float LayerPan(int32_t Pan)
{
    // Dividing by 63 makes 127 exactly 1, but 0 gives -64/63, hence the clamp. The mask wraps, so
    // 128 pans like 0.
    return std::clamp(static_cast<float>((Pan & 127) - 64) / 63.f, -1.f, 1.f);
}

bool AIL_open_digital_driver(uint32_t Channels)
{
    const FLayerState& State = LayerState();
    // The flag is needed because DeviceBackend holds ma_backend_null by default, which is also a
    // valid choice.
    if (State.HasDeviceBackend)
        return OpenOnBackend(State.DeviceBackend, Channels);
    return OpenEngine(ma_engine_config_init(), Channels);
}

void AIL_set_device_backend(ma_backend Backend)
{
    // Takes effect at the next open; an engine already open keeps its device.
    LayerState().DeviceBackend = Backend;
    LayerState().HasDeviceBackend = true;
}

bool AIL_open_digital_driver_offline(uint32_t Channels, uint32_t SampleRate)
{
    ma_engine_config Config = ma_engine_config_init();
    // Without a device nothing pulls the sound, so the caller reads the frames from the engine.
    // There is no native rate to fall back on either, so SampleRate has to be given.
    Config.noDevice = MA_TRUE;
    Config.sampleRate = SampleRate;
    return OpenEngine(Config, Channels);
}

bool AIL_open_digital_driver_null(uint32_t Channels)
{
    return OpenOnBackend(ma_backend_null, Channels);
}

ma_engine* AIL_engine()
{
    return LayerState().Opened ? &LayerState().Engine : nullptr;
}

void AIL_close_digital_driver()
{
    FLayerState& State = LayerState();
    if (!State.Opened)
        return;
    // The engine goes before the context its device runs on. Samples and streams are not released
    // here; their sounds are nodes of this engine's graph, so callers release them first.
    ma_engine_uninit(&State.Engine);
    State.Opened = false;
    if (State.HasContext)
        ma_context_uninit(&State.Context);
    State.HasContext = false;
}

void AIL_set_digital_master_volume(int32_t Volume)
{
    // A volume set while the output is closed is dropped, not kept for the next open.
    if (LayerState().Opened)
        ma_engine_set_volume(&LayerState().Engine, LayerVolume(Volume));
}

void* AIL_mem_alloc_lock(size_t Size)
{
    // An empty request still gets a byte, so null means only that memory ran out.
    return std::malloc(Size ? Size : 1);
}

void AIL_mem_free_lock(void* Memory)
{
    std::free(Memory);
}

int32_t AIL_enumerate_3D_providers(const FLayerProvider*& Providers)
{
    Providers = POSITIONAL_PROVIDERS;
    return 1;
}

bool AIL_open_3D_provider(uint32_t Id)
{
    // Opening keeps no state of its own, which is why closing the provider has nothing to undo.
    if (Id == POSITIONAL_PROVIDER && LayerState().Opened)
        return true;
    SetLastError("No such 3D provider");
    return false;
}

void AIL_close_3D_provider(uint32_t)
{
}

int32_t AIL_3D_room_type(uint32_t)
{
    return -1;
}

void AIL_set_3D_room_type(uint32_t, int32_t)
{
}

int32_t AIL_enumerate_filters(const FLayerProvider*& Filters)
{
    Filters = FILTER_PROVIDERS;
    return 2;
}

bool AIL_open_filter(uint32_t Id)
{
    // Unlike AIL_open_3D_provider, a refusal here leaves the last error as it was.
    return (Id == FILTER_LowPass || Id == FILTER_HighPass) && LayerState().Opened;
}
