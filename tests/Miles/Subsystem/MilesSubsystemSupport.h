// What the audio subsystem's tests share: a fresh process over the fixture game with the
// layer open on an engine without a device, the subsystem as the engine makes it, and sounds of
// packages of their own.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "FixtureGameSupport.h"
#include "ObjectTestSupport.h"
#include "Sound/WaveBuilder.h"
#include "Subsystem/VoMilesAudioSubsystem.h"

inline constexpr const char* SECTION = "Miles.MilesAudioSubsystem";

// Runs Body in a fresh process over the fixture game with Engine.u loaded, Settings in the audio
// section and the layer open without a device.
template<class F> void RunAudio(const std::string& Settings, const char* CmdLine, F Body)
{
    RunInFreshProcess([&] {
        FFixtureGame Game("Game", std::string("[") + SECTION + "]\r\n" + Settings, CmdLine);
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_TRUE(AIL_open_digital_driver_offline(2, 48000)) << AIL_last_error();
        EXPECT_EQ(FatalErrorOf([&] { Body(Game); }), "");
    });
}

// The subsystem as the engine makes it; its package binds the class first.
inline UMilesAudioSubsystem* MakeAudio()
{
    UObject::FindOrCreatePackage(nullptr, GMilesPackage);
    return static_cast<UMilesAudioSubsystem*>(KeepForTest(UObject::ConstructObject(
        UMilesAudioSubsystem::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
}

// The log's lines of the subsystem ("Miles: ...") from the index From on.
inline std::vector<std::string> MilesLines(const FFixtureGame& Game, size_t From = 0)
{
    std::vector<std::string> Lines;
    for (size_t i = From; i < Game.Run.Log.Texts.size(); i++)
    {
        if (Game.Run.Log.Texts[i].rfind("Miles: ", 0) == 0)
            Lines.push_back(Game.Run.Log.Texts[i]);
    }
    return Lines;
}

// Stereo at full volumes.
inline const std::string STEREO_SETTINGS = "UseStereo=True\r\nMasterVolume=255\r\nSFXVolume=255\r\n"
                                           "SpeechVolume=255\r\nMusicVolume=255\r\nDopplerSpeed=9000\r\n"
                                           "AmbientFactor=1\r\n";

// A sound of its own package with the bytes given.
inline USound* MakeSound(const char* Package, const char* Name, const FWaveBytes& Bytes)
{
    UPackage* Outer = UObject::FindOrCreatePackage(nullptr, Package);
    auto* Sound = static_cast<USound*>(
        KeepForTest(UObject::ConstructObject(USound::StaticClass(), Outer, FName(Name), RF_Public, nullptr, GError)));
    Sound->Data.Add(static_cast<int32_t>(Bytes.size()));
    if (!Bytes.empty())
        std::memcpy(Sound->Data.GetData(), Bytes.data(), Bytes.size());
    return Sound;
}

// A PCM WAVE file at 22050 Hz with the chunks After after its data.
inline FWaveBytes Pcm(uint16_t Channels, uint16_t Bits, uint32_t Size, std::vector<FChunk> After = {})
{
    std::vector<FChunk> Chunks = {FormatChunk(WAVE_FORMAT_PCM, Channels, 22050, Bits), DataChunk(Size)};
    Chunks.insert(Chunks.end(), After.begin(), After.end());
    return BuildWave(Chunks);
}

