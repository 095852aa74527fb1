// The audio subsystem of package "Miles": settings, start-up and providers, the sample records of
// the registered sounds, 16 channels that actors' sounds take, and the voices of the low layer
// (Layer/VoAudioLayer.h) that play them.
//
// Rules of the subsystem:
// - Main thread only; the low layer hands the sound to miniaudio's device thread.
// - Its settings are configuration properties of the section "Miles.MilesAudioSubsystem",
//   declared by the class itself in category "Audio"; only Channels (16) has a value of the
//   program's.
// - Sounds are package data: a sound whose bytes cannot be prepared is logged with the layer's
//   last error and never plays; only a broken bookkeeping of the subsystem's own is fatal.
// - Times come from the clock member (appSeconds), which tests replace.
#pragma once

#include "Layer/VoAudioLayer.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoPlatform.h"
#include "VoSound.h"

class UMilesAudioSubsystem;

inline constexpr int32_t MAX_VOICES = 16;
inline constexpr int32_t MAX_PROVIDERS = 32;
inline constexpr int32_t AMBIENT_SLOT_ID = 8; // Id AND 14: slot 4
inline constexpr float CHANNEL_FADE_TIME = 3.0f;
inline constexpr const char* MILES_SECTION = "Miles.MilesAudioSubsystem";

class UCanvas;
class UFont;

// One line of the statistics overlay as wrapped text of the font at the canvas's pen
// (VoMilesStats.cpp).
void DrawStatsLine(UCanvas* Canvas, UFont* Font, const char* Text);

// A sound as the subsystem keeps it: a private copy of its file (recompressed to IMA ADPCM
// with UseADPCM), its kind by name and loop markers, and the form that is played, prepared when
// a channel starts it and released five seconds after the last channel stopped.
struct FSampleRecord
{
    UMilesAudioSubsystem* Subsystem = nullptr;
    USound* Sound = nullptr;
    uint8_t* PlayData = nullptr;
    uint32_t PlaySize = 0;
    uint8_t* SourceData = nullptr;
    uint32_t SourceSize = 0;
    uint8_t IsStreamName = 0; // PlayData is the name of an MP3 file to stream
    uint8_t IsDecoded = 0;    // PlayData was decoded from MP3 data
    int32_t Rate = 0;         // of the played form; a stream's once it opened
    int32_t RefCount = 0;     // channels that use the record
    double LastStop = 0.0;
    uint8_t IsMusic = 0;
    uint8_t IsDialog = 0;
    uint8_t IsLooping = 0;
    uint8_t Unplayable = 0; // its bytes cannot be played: logged once, never started
    int32_t LoopStart = 0;
    int32_t LoopEnd = -1;

    // Seconds the played form lasts, 0 while its rate is unknown (a stream not yet open).
    double PlaySeconds() const { return Rate > 0 ? double(PlaySize) / (double(Rate) * 2.0) : 0.0; }
};

struct FVoice
{
    FQuickSample* Sample2D = nullptr;
    FLowSample* Sample3D = nullptr;
    FLowStream* Stream = nullptr;
    int32_t Pan = 0;
    uint8_t Free = 1;
    uint8_t IsStream = 0;
};

struct FPlayingChannel
{
    FVoice* Voice = nullptr;
    AActor* Actor = nullptr;
    int32_t Id = 0; // 0: free
    int32_t Is3D = 0;
    int32_t Occluded = 0;
    USound* Sound = nullptr;
    FVector Location{0, 0, 0};
    FVector Velocity{0, 0, 0};
    float Volume = 0.f, Radius = 0.f, Pitch = 0.f, Priority = 0.f;
    float Rate = 0.f;
    float StartTime = 0.f;
    float FadeLevel = 0.f, FadeRate = 0.f, FadeTime = 0.f;
    float LowPass = 0.f, HighPass = 0.f;

    bool InAmbientSlot() const { return (Id & 14) == AMBIENT_SLOT_ID; }
};

struct FProviderEntry
{
    FString Name;
    uint32_t Id = 0;
};

// A mouth shape of lip sync (0 closed ... 7) and how far the mouth takes it.
struct FMouthShape
{
    int32_t Shape = 0;
    float Weight = 1.f;
};

// One line of the statistics overlay at its pen position.
struct FStatsLine
{
    float X = 0.f, Y = 0.f;
    FString Text;
};

// What a channel's update computed for its voice.
struct FVoiceUpdate
{
    int32_t Volume = 0; // 0 ... 100, faded
    int32_t Pan = 64;
    FVector Position{0, 0, 0};
    FVector Velocity{0, 0, 0};
    float Doppler = 1.f;
};

class UMilesAudioSubsystem : public UAudioSubsystem
{
    DECLARE_CLASS(UMilesAudioSubsystem, UAudioSubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    // Leaves the settings as the object system wrote them (the class's defaults and the ini).
    UMilesAudioSubsystem() {}

    // Declares the settings (category "Audio") and the enumerations OutputRates and
    // ThreeDAudioProviders; Channels is 16.
    static void StaticConstructor(UObject* DefaultObject);

    // Start-up and settings (VoMilesStartup.cpp).
    UBOOL Init() override;
    void SetViewport(UViewport* InViewport) override;
    UBOOL GetLowSoundQuality() override { return LowSoundQuality; }
    UViewport* GetViewport() override { return Viewport; }
    void UpdateZoneEnvironment(FSceneFrame* Frame) override;
    void RegisterMusic(UMusic*) override {}
    void UnregisterMusic(UMusic*) override {}
    // The statistics overlay (VoMilesStats.cpp): the canvas's colour is white afterwards, and
    // with ShowStats its lines are drawn.
    void PostRender(FSceneFrame* Frame) override;
    // The overlay's lines as they are drawn.
    TArray<FStatsLine> StatsLines();
    // The console commands (VoMilesExec.cpp).
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    UBOOL IsAudioCenteredOnPlayer() const override { return CenterAudioAroundPlayer; }
    void PostEditChange() override;
    void Destroy() override;
    void ShutdownAfterError() override;

    // Sample records (VoMilesRecords.cpp).
    void RegisterSound(USound* Sound) override;
    void UnregisterSound(USound* Sound) override;
    // The sound's record, registering it first; null when it has none.
    FSampleRecord* RecordOf(USound* Sound);
    // Prepares the played form; false (logged once) when the bytes cannot be played.
    bool PreparePlayData(FSampleRecord& Record);
    void ReleasePlayData(FSampleRecord& Record);
    // Stops every channel and releases every played form.
    void ReleaseAllPlayData();
    // Releases the played forms unused for five seconds, once a whole second of the clock.
    void SweepRecords();

    // Playing and stopping (VoMilesPlay.cpp).
    UBOOL PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius, float Pitch,
                    float StartTime) override;
    void StopSound(AActor* Actor) override;
    void StopChannel(int32_t Index);
    // Where the listener hears Sound from, and its priority at a location.
    FVector ListenerLocation(USound* Sound);
    float PriorityAt(USound* Sound, const FVector& Location, float Volume, float Radius);

    // The frame's update (VoMilesUpdate.cpp) and the voices (VoMilesVoice.cpp).
    void Update(FPointRegion Region, FCoords& Listener) override;
    // Starts a voice for the channel; false (logged) when none can play it.
    bool StartVoice(FPlayingChannel& Channel, FSampleRecord& Record, const FVoiceUpdate& Values);
    void UpdateVoice(FPlayingChannel& Channel, const FSampleRecord& Record, const FVoiceUpdate& Values);

    // The settings, in the order the class declares them; no C++ constructor touches them.
    // No two bools follow each other, so that each is a word of its own (the script linker packs
    // neighbouring bools into one word).
    UBOOL CenterAudioAroundPlayer;
    int32_t Latency;
    UBOOL UseReverb;
    uint8_t OutputRate;
    UBOOL UseADPCM;
    int32_t Channels;
    UBOOL UseFilter;
    uint8_t MasterVolume;
    UBOOL UseSurround;
    uint8_t MusicVolume;
    UBOOL UseStereo;
    uint8_t SFXVolume;
    UBOOL ReverseStereo;
    uint8_t SpeechVolume;
    UBOOL LowSoundQuality;
    float AmbientFactor;
    UBOOL Use3DHardware;
    float DopplerSpeed;

    // Run-time state.
    FVoice Voices[MAX_VOICES];
    FPlayingChannel PlayingChannels[MAX_VOICES];
    FProviderEntry Providers[MAX_PROVIDERS];
    int32_t ProviderCount = 0;
    uint8_t SelectedProvider = 0;
    int32_t ProviderInUse = 0;
    uint32_t Provider3D = 0;
    uint32_t LowPassProvider = 0;
    uint32_t HighPassProvider = 0;
    UBOOL RoomReverb = 0;
    int32_t RoomType = 0;
    float RoomFactor = 0.f;
    UBOOL Initialized = 0;
    UBOOL ShowStats = 0;
    UBOOL ShowStatsDetail = 0;
    UViewport* Viewport = nullptr;
    double LastTime = 0.0;
    int32_t NextUniqueId = 0;
    UBOOL Paused = 0;
    int32_t TotalSamples = 0;
    double LastSweep = -1.0;
    double (*Clock)() = appSeconds;
    // Draws one line of the overlay at the canvas's pen; tests replace it.
    void (*DrawStatsText)(UCanvas* Canvas, UFont* Font, const char* Text) = DrawStatsLine;
    // The player's music whose voice failed to start: not restarted until the music changes.
    USound* FailedMusic = nullptr;

    // Lip sync (VoMilesLipSync.cpp): the shape reaches the actor's "Y3DSpeechEvent", or in the
    // editor its mesh state's "skm" group.
    void DeliverMouthShape(AActor* Actor, const FMouthShape& Shape);

private:
    // Music (VoMilesMusic.cpp): whether new music may start, with the fade its channel starts
    // with (older music fading out); the player's music kept playing; a failed start noted.
    bool ArbitrateMusic(AActor* Actor, USound* Sound, int32_t Id, float Priority, float& FadeLevel, float& FadeRate);
    void UpdateMusic();
    void NoteFailedStart(const FPlayingChannel& Channel);
    bool IsMusicChannel(const FPlayingChannel& Channel);
    // Lip sync (VoMilesLipSync.cpp): the speaker's mouth while a sound with phonemes plays, and
    // closed when it stops.
    void UpdateLipSync(FPlayingChannel& Channel);
    void CloseMouth(FPlayingChannel& Channel);

    // Start-up steps (VoMilesStartup.cpp).
    void ListProviders();
    void OpenFirstProvider();
    bool OpenProvider(uint32_t Id);
    void CloseProvider();
    void FindFilters();
    void SwitchProvider(int32_t Wanted, int32_t Previous);
    void ApplyMasterVolume();
    void ClampSettings();
    void Shutdown();

    // Records (VoMilesRecords.cpp).
    FSampleRecord* CreateRecord(USound* Sound);
    void DeleteRecord(FSampleRecord* Record);

    // The update's steps (VoMilesUpdate.cpp).
    void PauseVoices(bool Pause);
    void StartAmbientSounds();
    void RefreshAmbientChannels(bool RealTime);
    void UpdateChannel(int32_t Index, const FCoords& Listener, float DeltaTime);
};
VO_CLASS_SCHEMA_OF(UMilesAudioSubsystem, VO_NO_PROPERTIES)

// The engine that owns the viewport's client, or null.
UEngine* EngineOfViewport(UViewport* Viewport);

// The package name text of every record of the Miles package.
extern char GMilesPackage[];

// The provider name in its ini form: letters, digits and blanks kept, blanks as "_".
FString CleanProviderName(const char* Name);
// Logs the layer's last error as the subsystem does before a failure.
void LogLayerError();
// The first phoneme code the time span [Previous, Now) of a sound crosses (32 when a word ends
// before a pause); false when none.
bool FindPhonemeCode(const Y3DTARRAY<FPhonemeWord>& Words, float Previous, float Now, uint16_t& Code);
// The mouth shape of a phoneme code; false for a code that changes nothing.
bool MouthShapeOf(uint16_t Code, FMouthShape& Shape);
