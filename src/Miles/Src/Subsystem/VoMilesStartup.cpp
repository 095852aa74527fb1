// Start-up of the audio subsystem: the output device, the 3-D provider and its voices, the
// filters; settings edits, provider switching, the listener viewport, the zone environment and
// shutdown.
#include <algorithm>
#include <cctype>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoMilesAudioSubsystem.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// Name of entry 0 in the provider list. CleanProviderName turns it into
// Not_Using_3D_Hardware_Provider, which is the form the ini and the enum hold.
constexpr const char* NO_PROVIDER = "Not Using 3D Hardware Provider";
constexpr int32_t OUTPUT_RATE = 22050;
// These are provider ids, not positions in the list. OpenFirstProvider tries them in this order
// once the user's own choice has not opened.
constexpr uint32_t PREFERRED_PROVIDERS[] = {19, 12};
constexpr int32_t WATER_ROOM_TYPE = 22;
constexpr float WATER_ROOM_FACTOR = 0.5f;

const char* TrueFalse(UBOOL Value)
{
    return Value ? "True" : "False";
}

// The enum must already have been declared on the class by StaticConstructor, under exactly this
// name.
UEnum* ProviderEnum(UClass* Class)
{
    return static_cast<UEnum*>(UObject::FindObjectOrFail(UEnum::StaticClass(), Class, "ThreeDAudioProviders"));
}

// The game's player pawn hears in its camera's region, as the scene is seen from the camera
// (which may be away from the pawn's head); any other listener hears in its head's.
AZoneInfo* ListenerZone(APlayerPawn& Listener)
{
    if (auto* GamePlayer = Cast<AZETH_PlayerPawn>(&Listener))
        return GamePlayer->CameraRegion.Zone;
    return Listener.HeadRegion.Zone;
}
}

// Makes a provider name fit for the ini and for an enum name: spaces become underscores, letters
// and digits stay, everything else is dropped. "Fast 3D (v1.2)" gives "Fast_3D_v12". Names are
// compared in this form, so a change to the rule stops choices already saved from matching.
FString CleanProviderName(const char* Name)
{
    char Clean[256];
    int32_t Length = 0;
    // The limit of 255 characters keeps one byte of the buffer for the closing zero; a longer name
    // is cut.
    for (const char* C = Name; *C && Length < static_cast<int32_t>(sizeof(Clean)) - 1; C++)
    {
        // The cast in the next test matters: a char with its top bit set may be negative, and
        // isalnum is undefined for such values.
        if (*C == ' ')
            Clean[Length++] = '_';
        else if (std::isalnum(static_cast<unsigned char>(*C)))
            Clean[Length++] = *C;
    }
    Clean[Length] = 0;
    return FString(Clean);
}

void LogLayerError()
{
    GLog->Logf(NAME_Init, "Miles: AIL_last_error '%s'", AIL_last_error());
}

// The driver comes first, then the provider list, then a provider picked from that list. Only a
// missing output device makes this return 0; a failed 3-D provider merely clears Use3DHardware.
// GAudio and Initialized are set on success alone, so Destroy skips Shutdown after a failed start.
UBOOL UMilesAudioSubsystem::Init()
{
    if (ParseParam(appCmdLine(), "no3dsound"))
        Use3DHardware = 0;
    // Bit 1 selects 16-bit output and bit 4 stereo; those two are read back below. With filter and
    // stereo both on the value is 1 + 2 + 4 + 8 = 15, giving 2 channels of 16 bits.
    const uint32_t Flags = 1 | (UseFilter ? 2 : 0) | (UseStereo ? 4 : 0) | 8;
    const int32_t OutputChannels = (Flags & 4) ? 2 : 1;
    const int32_t Bits = (Flags & 1) ? 16 : 8;
    GLog->Logf(NAME_Init, "Miles: Startup - Hz:%i - Bits:%i - Channels:%i - Voices:%i", OUTPUT_RATE, Bits,
               OutputChannels, Channels);
    if (!AIL_open_digital_driver(OutputChannels))
    {
        LogLayerError();
        GLog->Log(NAME_Init, "Miles: Couldn't open a digital output device.");
        return 0;
    }
    ListProviders();
    if (Use3DHardware)
        OpenFirstProvider();
    // Tested afresh instead of with an else, as OpenFirstProvider clears the setting when no
    // provider opens.
    if (!Use3DHardware)
        GLog->Log(NAME_Init, "Miles: Not using 3D Hardware Provider.");
    // The provider that really opened may differ from the one chosen, so the setting and the ini
    // are both brought into line with it. PostEditChange compares these two values to detect a
    // change.
    SelectedProvider = static_cast<uint8_t>(ProviderInUse);
    GConfig->SetString(MILES_SECTION, "AudioProvider", *CleanProviderName(*Providers[ProviderInUse].Name));
    FindFilters();
    GAudio = this;
    Initialized = 1;
    ApplyMasterVolume();
    GLog->Log(NAME_Init, "Miles: Audio subsystem initialized.");
    return 1;
}

// Entry 0 and the layer's providers, logged; the ini's choice by its cleaned name.
void UMilesAudioSubsystem::ListProviders()
{
    // Entry 0 stands for no provider and has id 0. The layer's own entries start at 1, so the list
    // is not empty even when the layer reports none.
    Providers[0].Name = NO_PROVIDER;
    Providers[0].Id = 0;
    ProviderCount = 1;
    const FLayerProvider* Listed = nullptr;
    const int32_t Count = AIL_enumerate_3D_providers(Listed);
    GLog->Log(NAME_Init, "Miles: **** Available 3D Providers ****");
    // Entry 0 takes one place, so at most MAX_PROVIDERS - 1 of the layer's providers are kept; the
    // rest are neither logged nor offered.
    for (int32_t i = 0; i < Count && ProviderCount < MAX_PROVIDERS; i++)
    {
        GLog->Logf(NAME_Init, "Miles: %d - ID:%d - NAME:%s", i, Listed[i].Id, Listed[i].Name);
        Providers[ProviderCount].Name = Listed[i].Name;
        Providers[ProviderCount].Id = Listed[i].Id;
        ProviderCount++;
    }
    GLog->Log(NAME_Init, "Miles: ********************************");
    FString Chosen;
    GConfig->GetString(MILES_SECTION, "AudioProvider", Chosen);
    UEnum* Names = ProviderEnum(GetClass());
    // Emptied and refilled in list order, so that a position in the enum equals a position in
    // Providers. SelectedProvider serves as the index into both.
    Names->Names.Empty();
    for (int32_t i = 0; i < ProviderCount; i++)
    {
        const FString Clean = CleanProviderName(*Providers[i].Name);
        // With no name saved, or none that matches, SelectedProvider keeps its earlier value. If
        // two names clean to the same text, the later entry wins.
        if (Chosen.Len() && std::strcmp(*Clean, *Chosen) == 0)
            SelectedProvider = static_cast<uint8_t>(i);
        Names->Names.AddItem(FName(*Clean));
    }
}

// Tries the user's choice, then the preferred ids, then the whole list, and stops at the first
// that opens. Needs ListProviders to have run.
void UMilesAudioSubsystem::OpenFirstProvider()
{
    // The range tests stand before the call so that an index past the list is not used to read
    // Providers.
    bool Opened = SelectedProvider != 0 && SelectedProvider < ProviderCount && OpenProvider(Providers[SelectedProvider].Id);
    for (uint32_t Id : PREFERRED_PROVIDERS)
        Opened = Opened || OpenProvider(Id);
    for (int32_t i = 0; i < ProviderCount && !Opened; i++)
        Opened = OpenProvider(Providers[i].Id);
    if (!Opened)
    {
        GLog->Log(NAME_Init, "Miles: Couldn't Initialize a 3D Hardware Provider.");
        Use3DHardware = 0;
    }
}

// Succeeds only when the provider opened and gave at least one voice. It does not close a provider
// that is already open, so SwitchProvider calls CloseProvider first.
bool UMilesAudioSubsystem::OpenProvider(uint32_t Id)
{
    int32_t Index = -1;
    for (int32_t i = 0; i < ProviderCount && Index < 0; i++)
        Index = Providers[i].Id == Id ? i : -1;
    if (Index < 0)
    {
        GLog->Logf(NAME_Init, "Miles: Unrecognized Provider %d", Id);
        return false;
    }
    GLog->Logf(NAME_Init, "Miles: Trying 3D Hardware Provider - %s", *Providers[Index].Name);
    if (!AIL_open_3D_provider(Id))
        return false;
    // Set before the voices are allocated, because CloseProvider looks at it to decide whether
    // there is a provider to close when the first voice fails.
    Provider3D = Id;
    for (int32_t i = 0; i < MAX_VOICES; i++)
    {
        Voices[i].Sample3D = AIL_allocate_3D_sample_handle(Id);
        if (Voices[i].Sample3D)
            continue;
        if (i == 0)
        {
            GLog->Log(NAME_Init, "Miles: Can't allocate any voices");
            LogLayerError();
            CloseProvider();
            return false;
        }
        // A shortage matters only below the channel count. With Channels at 16 and the ninth
        // handle refused, i is 8 and Channels drops to 8; a refusal at i = 20 changes nothing.
        if (i < Channels)
        {
            GLog->Logf(NAME_Init, "Miles: Only %i voices available", i);
            Channels = i;
            break;
        }
    }
    ProviderInUse = Index;
    // A negative room type is taken to mean that the provider has no room reverb. PostEditChange
    // applies the same test.
    RoomReverb = AIL_3D_room_type(Id) >= 0;
    RoomType = 0;
    RoomFactor = 0.f;
    GLog->Logf(NAME_Init, "Miles: Using 3D Hardware Provider - %s [Voices:%d] [RoomReverb:%s]", *Providers[Index].Name,
               Channels, RoomReverb ? "On" : "Off");
    return true;
}

// The sample handles were allocated from the provider, so they are given back before it closes.
// Afterwards Provider3D and ProviderInUse are both 0, which the rest of the code reads as no
// provider open.
void UMilesAudioSubsystem::CloseProvider()
{
    for (FVoice& Voice : Voices)
    {
        AIL_release_3D_sample_handle(Voice.Sample3D);
        Voice.Sample3D = nullptr;
    }
    if (Provider3D)
        AIL_close_3D_provider(Provider3D);
    Provider3D = 0;
    ProviderInUse = 0;
}

void UMilesAudioSubsystem::FindFilters()
{
    const FLayerProvider* Filters = nullptr;
    const int32_t Count = AIL_enumerate_filters(Filters);
    for (int32_t i = 0; i < Count; i++)
    {
        const bool Low = std::strcmp(Filters[i].Name, "LowPass Filter") == 0;
        const bool High = std::strcmp(Filters[i].Name, "HighPass Filter") == 0;
        if (!Low && !High)
            continue;
        // A filter's id is stored only once it has opened, so a failed one leaves its member as it
        // was.
        if (!AIL_open_filter(Filters[i].Id))
            GLog->Log(NAME_Init, Low ? "Miles: fail to initialize LowPass" : "Miles: fail to initialize HighPass");
        else
            (Low ? LowPassProvider : HighPassProvider) = Filters[i].Id;
    }
}

// Scales 0 ... 255 to the driver's 0 ... 127 in whole numbers, rounding down: 255 gives 127 and
// 128 gives 63. The multiplication comes first, since dividing first would leave 0 for every value
// below 255.
void UMilesAudioSubsystem::ApplyMasterVolume()
{
    const int32_t Volume = std::clamp(MasterVolume * 127 / 255, 0, 127);
    AIL_set_digital_master_volume(Volume);
}

// The provider index is limited by the size of the array, not by the number of entries found. Code
// that uses it must therefore still compare it with ProviderCount.
void UMilesAudioSubsystem::ClampSettings()
{
    Latency = std::clamp(Latency, 10, 250);
    OutputRate = std::min<uint8_t>(OutputRate, 1);
    Channels = std::clamp(Channels, 4, MAX_VOICES);
    AmbientFactor = std::clamp(AmbientFactor, 0.f, 10.f);
    DopplerSpeed = std::clamp(DopplerSpeed, 1.f, 100000.f);
    SelectedProvider = std::min<uint8_t>(SelectedProvider, MAX_PROVIDERS - 1);
}

// Settings are clamped before anything acts on them. The provider is dealt with ahead of the
// reverb, because whether reverb is possible depends on the provider then open.
void UMilesAudioSubsystem::PostEditChange()
{
    UAudioSubsystem::PostEditChange();
    GLog->Logf("PostEditChange: Master:%d Speech:%d SFX:%d Music:%d UseReverb:%d", MasterVolume, SpeechVolume,
               SFXVolume, MusicVolume, UseReverb);
    ClampSettings();
    ApplyMasterVolume();
    const UBOOL ProviderOpen = Provider3D != 0;
    if (SelectedProvider != ProviderInUse || (Use3DHardware != 0) != (ProviderOpen != 0))
    {
        GLog->Logf("CHANGE AUDIO: (%d:%d) (%d:%d)", SelectedProvider, ProviderInUse, Use3DHardware, ProviderOpen);
        // ProviderInUse is passed by value, so SwitchProvider still knows the old provider after
        // CloseProvider has set the member to 0.
        SwitchProvider(SelectedProvider, ProviderInUse);
        // An entry past the list (a hand-edited index) names no provider.
        const char* Name = SelectedProvider < ProviderCount ? *Providers[SelectedProvider].Name : "";
        // Saved after the switch, which may have put the previous provider back into
        // SelectedProvider.
        GConfig->SetString(MILES_SECTION, "AudioProvider", *CleanProviderName(Name));
        GConfig->SetString(MILES_SECTION, "Use3DHardware", TrueFalse(Use3DHardware));
    }
    // Reverb stays on only with an open provider that reports a room type. If the user turns it on
    // with no provider open, 1 differs from 0, both flags end at 0 and "False" is saved.
    if ((UseReverb != 0) != (RoomReverb != 0))
    {
        UseReverb = RoomReverb = UseReverb && Provider3D && AIL_3D_room_type(Provider3D) >= 0;
        GConfig->SetString(MILES_SECTION, "UseReverb", TrueFalse(UseReverb));
    }
}

void UMilesAudioSubsystem::SwitchProvider(int32_t Wanted, int32_t Previous)
{
    // Playing voices use the provider's sample handles, so they are released before CloseProvider
    // frees those.
    ReleaseAllPlayData();
    CloseProvider();
    const bool Opened = Use3DHardware && Wanted > 0 && Wanted < ProviderCount && OpenProvider(Providers[Wanted].Id);
    // Goes back to the provider that worked before. If entry 3 is wanted but will not open and
    // entry 2 was in use, entry 2 is selected and opened again.
    if (Use3DHardware && Wanted > 0 && !Opened && Previous > 0)
    {
        SelectedProvider = static_cast<uint8_t>(Previous);
        Use3DHardware = Previous != 0;
        OpenProvider(Providers[Previous].Id);
    }
    if (!Provider3D && Wanted >= 1)
    {
        SelectedProvider = static_cast<uint8_t>(Previous);
        Use3DHardware = Previous != 0;
        GLog->Log(NAME_Init, "Miles: Not using 3D Hardware Provider.");
    }
}

// Playing sounds are released even when the viewport stays the same. LastTime is taken from the
// new level's clock, so the next Update does not measure its step from another level's time.
void UMilesAudioSubsystem::SetViewport(UViewport* InViewport)
{
    if (InViewport && InViewport->Actor)
        LastTime = InViewport->Actor->Level->TimeSeconds;
    ReleaseAllPlayData();
    if (InViewport == Viewport)
        return;
    Viewport = InViewport;
    if (!Viewport)
        return;
    // Sounds that were loaded before this viewport was set get their records here.
    for (TObjectIterator<USound> It; It; ++It)
        RegisterSound(*It);
}

// Both values are cleared first, so that every early return leaves no room effect behind from the
// zone before.
void UMilesAudioSubsystem::UpdateZoneEnvironment(FSceneFrame*)
{
    RoomType = 0;
    RoomFactor = 0.f;
    APlayerPawn* Listener = Viewport ? Viewport->Actor : nullptr;
    if (!Listener)
        return;
    AZoneInfo* Zone = ListenerZone(*Listener);
    if (!Zone)
        return;
    // Water overrides whatever room the zone itself asks for.
    if (Zone->bZoneIsWater)
    {
        RoomType = WATER_ROOM_TYPE;
        RoomFactor = WATER_ROOM_FACTOR;
        return;
    }
    RoomType = Zone->ZoneRoomType;
    RoomFactor = RoomType ? Zone->ZoneRoomFactor : 0.f;
}

// Goes from the inside out: voices, then the provider they belong to, then the driver. It leaves
// Initialized and GAudio to its callers.
void UMilesAudioSubsystem::Shutdown()
{
    ReleaseAllPlayData();
    if (Provider3D)
        CloseProvider();
    AIL_close_digital_driver();
    GLog->Log(NAME_Init, "Miles: Shutdown Successful");
}

// GAudio is cleared before the teardown begins, so code that goes through it no longer finds a
// subsystem that is half shut down.
void UMilesAudioSubsystem::Destroy()
{
    if (Initialized)
    {
        GAudio = nullptr;
        SetViewport(nullptr);
        Shutdown();
        Initialized = 0;
        GLog->Log(NAME_Init, "Miles: Audio subsystem destroyed.");
    }
    // Stands outside the Initialized test, so records are also dropped after a failed start or an
    // error shutdown. The loop ends only because UnregisterSound removes the record it is given.
    while (Samples.Num())
        UnregisterSound(Samples.Last()->Sound);
    UAudioSubsystem::Destroy();
}

// Clearing Initialized keeps a later Destroy from running Shutdown a second time. The sample
// records stay until Destroy.
void UMilesAudioSubsystem::ShutdownAfterError()
{
    LogLayerError();
    GLog->Log(NAME_Exit, "Miles: Shutdown after error");
    if (Initialized)
    {
        Shutdown();
        Initialized = 0;
        GAudio = nullptr;
    }
    UAudioSubsystem::ShutdownAfterError();
}
