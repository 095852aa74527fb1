// The audio subsystem's frame beside references timed in the same run, CPU time against CPU
// time (BenchSupport.h):
// - Update with 16 channels busy and 1,000 actors with ambient sounds in the level (16 of them
//   in hearing range, the rest beyond it), µs per update, beside a bare walk of the same actors
//   reading the fields the ambient scan reads and measuring the same distances;
// - 10 s of those 16 voices rendered through the engine without a device, beside "sox -m" of
//   the same 16 files to nothing (the goal: at most twice sox's CPU time, which includes its
//   start).
//
// The level's actors are of the fixture game's Engine package, whose player pawn answers the
// update's "UnderWaterSounds" event; the packages come from the fixture folder a test build
// writes (target FixturePackages): this build's, or the one the environment variable
// TARVEX_FIXTURE_DIR names.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FixtureEngineBench.h"
#include "BenchViewport.h"
#include "FConfigCacheIni.h"
#include "Layer/VoAudioLayer.h"
#include "Subsystem/VoMilesAudioSubsystem.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoSoundFormat.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t ACTORS = 1000;
constexpr int32_t VOICES = 16;
constexpr uint32_t RATE = 44100;
constexpr uint32_t SECONDS = 10;
constexpr int32_t UPDATES_A_ROUND = 2000;
constexpr float FRAME_SECONDS = 1.f / 30.f;
constexpr int32_t REAL_TIME_FLAGS = 0x4800;
constexpr float HEARD_RADIUS = 40.f;  // (SoundRadius + 1) * 25 = 1025 units
constexpr float UNHEARD_DISTANCE = 5000.f;

const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("AudioBench" + std::to_string(getpid()));

template<class T> T* Make()
{
    auto* Made = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

// Ten seconds of a tone of its own pitch and a little noise, mono, as a PCM WAVE file.
FSoundBytes MakeTone(int32_t Index)
{
    std::vector<int16_t> Samples(size_t(RATE) * SECONDS);
    uint32_t Noise = 1 + Index;
    for (size_t i = 0; i < Samples.size(); i++)
    {
        Noise = Noise * 1664525u + 1013904223u;
        const double t = double(i) / RATE;
        Samples[i] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (220 + 55 * Index) * t) +
                                          static_cast<int32_t>(Noise >> 22) - 512);
    }
    return BuildPcmWave(Samples.data(), Samples.size(), 1, RATE);
}

std::string TonePath(int32_t Index)
{
    return (Folder / ("tone" + std::to_string(Index) + ".wav")).string();
}

// A looping sound of the bench's package holding the file's bytes.
USound* MakeSound(int32_t Index, const FSoundBytes& Bytes)
{
    UPackage* Outer = UObject::FindOrCreatePackage(nullptr, "AudioBench");
    const std::string Name = "Looping" + std::to_string(Index);
    auto* Sound = static_cast<USound*>(
        UObject::ConstructObject(USound::StaticClass(), Outer, FName(Name.c_str()), RF_Public, nullptr, GError));
    UObject::AddRootObject(Sound);
    Sound->Data.Add(static_cast<int32_t>(Bytes.Size));
    std::memcpy(Sound->Data.GetData(), Bytes.Data, Bytes.Size);
    return Sound;
}

void StartSettings()
{
    std::filesystem::create_directories(Folder);
    // Kept to the end: its memory comes from main's allocator, gone before static destructors.
    auto* Config = new FConfigCacheIni;
    Config->Init((Folder / "System.ini").c_str(), (Folder / "User.ini").c_str());
    GConfig = Config;
    for (const char* Key : {"MasterVolume", "SFXVolume", "SpeechVolume", "MusicVolume"})
        GConfig->SetString("Miles.MilesAudioSubsystem", Key, "255");
    GConfig->SetString("Miles.MilesAudioSubsystem", "UseStereo", "True");
    GConfig->SetString("Miles.MilesAudioSubsystem", "AmbientFactor", "1");
}

// A level whose player listens at the origin, with 1,000 actors humming: the first 16 within
// hearing, in a ring around the player, the others far out.
struct FHummingLevel
{
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>();
    APlayerPawn* Player = Make<APlayerPawn>();
    UBenchViewport* Viewport = MakeBenchViewport(640, 480);
    UMilesAudioSubsystem* Audio = nullptr;
    FCoords Listener{FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};

    explicit FHummingLevel(const std::vector<USound*>& Sounds)
    {
        Info->Level = Info;
        Info->XLevel = Level;
        Level->Actors.AddItem(Info);
        Place(Player, FVector(0, 0, 0));
        Player->ShowFlags = REAL_TIME_FLAGS;
        for (int32_t i = 0; i < ACTORS; i++)
        {
            const float Angle = 2.f * static_cast<float>(PI) * i / VOICES;
            const float Distance = i < VOICES ? 200.f : UNHEARD_DISTANCE + i;
            auto* Actor = Make<AActor>();
            Place(Actor, FVector(Distance * std::cos(Angle), Distance * std::sin(Angle), 0));
            Actor->AmbientSound = Sounds[i % VOICES];
            Actor->SoundVolume = 128;
            Actor->SoundRadius = static_cast<uint8_t>(HEARD_RADIUS);
            Actor->SoundPitch = 64;
        }
        Viewport->Actor = Player;
        UObject::FindOrCreatePackage(nullptr, GMilesPackage);
        Audio = Make<UMilesAudioSubsystem>();
        if (!Audio->Init())
            appErrorf("The audio subsystem did not start: %s", AIL_last_error());
        Audio->SetViewport(Viewport);
    }

    void Place(AActor* Actor, const FVector& Location)
    {
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Location = Location;
        Level->Actors.AddItem(Actor);
    }

    void Update()
    {
        Audio->Update(FPointRegion(), Listener);
        Info->TimeSeconds += FRAME_SECONDS;
    }

    int32_t BusyChannels() const
    {
        int32_t Busy = 0;
        for (int32_t i = 0; i < MAX_VOICES; i++)
            Busy += Audio->PlayingChannels[i].Voice ? 1 : 0;
        return Busy;
    }

    // What the ambient scan reads of every actor, and the distance it measures, with nothing
    // done about it.
    int32_t BareWalk() const
    {
        int32_t Heard = 0;
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            const AActor* Actor = Level->Actors(i);
            if (!Actor || !Actor->AmbientSound || !Actor->SoundVolume)
                continue;
            const float Radius = (Actor->SoundRadius + 1) * 25.f;
            Heard += (Actor->Location - Player->Location).Size() <= Radius ? 1 : 0;
        }
        return Heard;
    }
};

void CompareUpdate(FHummingLevel& Scene)
{
    Scene.Update();
    std::printf("Update: %d of %d channels playing\n", Scene.BusyChannels(), VOICES);
    CompareInTurn(
        "Update, 16 channels, 1,000 ambient actors",
        [&] { return CpuSecondsOfRounds(UPDATES_A_ROUND, [&] { Scene.Update(); }) / UPDATES_A_ROUND; },
        "bare walk of the actors",
        [&] {
            return CpuSecondsOfRounds(UPDATES_A_ROUND, [&] { benchmark::DoNotOptimize(Scene.BareWalk()); }) /
                   UPDATES_A_ROUND;
        },
        1e6, "us");
}

// The CPU seconds of the programs this process started and waited for.
double ChildCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_CHILDREN, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

double SoxSeconds()
{
    std::string CommandLine = "sox -m";
    for (int32_t i = 0; i < VOICES; i++)
        CommandLine += " " + TonePath(i);
    CommandLine += " -n 2>/dev/null";
    const double Before = ChildCpuSeconds();
    return std::system(CommandLine.c_str()) == 0 ? ChildCpuSeconds() - Before : -1.0;
}

// Pulls 10 s of the mix from the engine, as a device would, in blocks of a device's size.
void RenderTenSeconds()
{
    constexpr ma_uint64 BLOCK = 1024;
    std::vector<float> Out(BLOCK * 2);
    for (ma_uint64 Done = 0; Done < ma_uint64(RATE) * SECONDS; Done += BLOCK)
    {
        ma_uint64 Read = 0;
        ma_engine_read_pcm_frames(AIL_engine(), Out.data(), BLOCK, &Read);
        benchmark::DoNotOptimize(Out.data());
    }
}

// The RMS of a block of the mix: a silent mix would cost the engine little and prove nothing.
float BlockRms()
{
    constexpr ma_uint64 BLOCK = 4096;
    std::vector<float> Out(BLOCK * 2);
    ma_uint64 Read = 0;
    ma_engine_read_pcm_frames(AIL_engine(), Out.data(), BLOCK, &Read);
    double Sum = 0.0;
    for (ma_uint64 i = 0; i < Read * 2; i++)
        Sum += double(Out[i]) * Out[i];
    return Read ? static_cast<float>(std::sqrt(Sum / double(Read * 2))) : 0.f;
}

void CompareRendering(FHummingLevel& Scene)
{
    const float Rms = BlockRms();
    std::printf("rendering: %d voices playing, RMS of the mix %.3f\n", Scene.BusyChannels(), Rms);
    if (Rms <= 0.f)
        appErrorf("The mix is silent");
    CompareInTurn(
        "16 voices, 10 s rendered", [&] { return CpuSecondsOf(RenderTenSeconds); }, "sox -m to -n",
        [&] { return SoxSeconds(); }, 1e3, "ms");
}
}

int main()
{
    StartFixtureEngine();
    StartSettings();
    std::vector<USound*> Sounds;
    for (int32_t i = 0; i < VOICES; i++)
    {
        const FSoundBytes Tone = MakeTone(i);
        std::ofstream(TonePath(i), std::ios::binary).write(reinterpret_cast<const char*>(Tone.Data), Tone.Size);
        Sounds.push_back(MakeSound(i, Tone));
        std::free(Tone.Data);
    }
    if (!AIL_open_digital_driver_offline(2, RATE))
        appErrorf("No engine without a device: %s", AIL_last_error());
    FHummingLevel Scene(Sounds);
    CompareUpdate(Scene);
    CompareRendering(Scene);
    std::filesystem::remove_all(Folder);
    return 0;
}
