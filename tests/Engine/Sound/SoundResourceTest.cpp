// Sounds and music as package objects: saved by the package writer, loaded with and without
// lazy loading, their durations against ffprobe's, the halving at load, the lazy byte arrays at
// both package layouts and the counting archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../Client/LazyMemoryArchive.h"
#include "../FixtureGameSupport.h"
#include "../LoadErrorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "ObjectTestSupport.h"
#include "VoConfig.h"
#include "VoSound.h"
#include "WaveBuilder.h"

namespace
{
// Reads in binary mode so that no byte is translated. A file that does not open gives an empty
// vector and no error here, so a failed tool run shows through the caller's checks.
FWaveBytes ReadWhole(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return FWaveBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// A sound file of the sound tool's and ffprobe's duration of it.
struct FToolSound
{
    FWaveBytes Bytes;
    // Stays 0 for sounds that the test converts itself or fills by hand, whose durations are not
    // compared with ffprobe's.
    double ProbedSeconds = 0;
};

// Make gets the quoted output path appended as its last argument, then a second run prints the
// duration of the written file. Printed holds the second run's text by the time atof reads it;
// text that is no number gives 0. The checks are EXPECT because ASSERT cannot return from a
// function with a result.
FToolSound MakeToolSound(const FFileTestFolder& Folder, const std::string& Name, const std::string& Make)
{
    const std::string Path = Folder / Name;
    std::string Printed;
    EXPECT_EQ(RunTool("sound_tool.py", Make + " \"" + Path + "\"", &Printed), "") << Printed;
    EXPECT_EQ(RunTool("sound_tool.py", "duration \"" + Path + "\"", &Printed), "") << Printed;
    return {ReadWhole(Path), std::atof(Printed.c_str())};
}

// RF_Public matters: the tests save with RF_Public as the flag that selects objects, so the
// objects made here carry it.
template<class T> T* MakeIn(UPackage* Package, const char* Name)
{
    return static_cast<T*>(KeepForTest(
        UObject::ConstructObject(T::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError)));
}

// Replaces the contents in one step: the emptied array grows once to the full size. The counting
// test relies on this leaving no spare room, since it expects the maximum to rise by exactly the
// byte count.
void SetBytes(TArray<uint8_t>& Array, const FWaveBytes& Bytes)
{
    Array.Empty();
    Array.Add(static_cast<int32_t>(Bytes.size()));
    std::memcpy(Array.GetData(), Bytes.data(), Bytes.size());
}

// A row without a command is told apart by Kind and Name: Adpcm and Mp3 are converted from a fresh
// tone, and the remaining one gets a few fixed bytes.
struct FSoundCase
{
    const char* Name;
    std::string Make;   // the tool's command, or "" for the placeholder
    int Kind;           // 0 PCM (ffprobe), 1 ADPCM (bits 4), 2 no duration
    // Read for the ADPCM row alone, where the expected duration is worked out by hand.
    uint32_t Rate = 0, Channels = 0;
};

// Saves one package holding all the cases and a music object, then loads it twice, eagerly and
// lazily. Both passes end in the same checks on the sounds, because the lazy pass calls Load
// first.
FRESH_ENGINE_TEST(SoundPackage, SoundsAndMusicLoadWithAndWithoutLazyLoading)
{
    FFileTestFolder Folder;
    // Probed and Stored are filled in this order and read back by index. The music takes
    // Stored[4], so the Mp3 row has to stay fifth.
    const FSoundCase Cases[] = {
        {"Pcm16", "tone --rate 22050 --seconds 0.75", 0},
        {"Pcm8Stereo", "tone --tool sox --bits 8 --channels 2 --rate 11025 --seconds 0.4", 0},
        {"Pcm44", "tone --rate 44100 --channels 2 --seconds 0.3", 0},
        {"Adpcm", "", 1, 22050, 1},
        {"Mp3", "", 2},
        {"Placeholder", "", 2},
    };
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "SoundTest");
    std::vector<double> Probed;
    std::vector<FWaveBytes> Stored;
    for (const FSoundCase& Case : Cases)
    {
        FToolSound Made;
        if (!Case.Make.empty())
            Made = MakeToolSound(Folder, std::string(Case.Name) + ".wav", Case.Make);
        else if (Case.Kind == 1 || std::string(Case.Name) == "Mp3")
        {
            // The source tone is written again for each conversion and its probed duration is
            // dropped, which leaves Made.ProbedSeconds at 0.
            MakeToolSound(Folder, "source.wav", "tone --rate 22050 --seconds 0.5");
            std::string Printed;
            const char* Command = Case.Kind == 1 ? "adpcm" : "mp3";
            const std::string Out = Folder / (std::string(Case.Name) + (Case.Kind == 1 ? ".wav" : ".mp3"));
            EXPECT_EQ(RunTool("sound_tool.py", std::string(Command) + " \"" + (Folder / "source.wav") + "\" \"" + Out + "\"",
                              &Printed), "") << Printed;
            Made.Bytes = ReadWhole(Out);
        }
        else
            Made.Bytes = FWaveBytes{'S', 'p', 'e', 'e', 'c', 'h', '0', '1'};
        USound* Sound = MakeIn<USound>(Package, Case.Name);
        SetBytes(Sound->Data, Made.Bytes);
        Probed.push_back(Made.ProbedSeconds);
        Stored.push_back(Made.Bytes);
    }
    UMusic* Music = MakeIn<UMusic>(Package, "Theme");
    SetBytes(Music->Data, Stored[4]);
    const std::string File = Folder / "Sounds.u";
    FKeepingDevice Errors;
    ASSERT_TRUE(UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr));

    for (const UBOOL Lazy : {0, 1})
    {
        // Has to be set before the load, since it decides whether the arrays read their bytes or
        // wait; it goes back to 0 at the end of the pass.
        GLazyLoad = Lazy;
        std::string Error;
        // A package name of its own for each pass keeps the lazy load from meeting the objects
        // that the eager load made.
        const std::string Into = std::string("SoundCopy") + (Lazy ? "Lazy" : "");
        UPackage* Copy = LoadPackageInto(Into.c_str(), File.c_str(), Error);
        ASSERT_NE(Copy, nullptr) << Error;
        for (size_t i = 0; i < std::size(Cases); i++)
        {
            const FSoundCase& Case = Cases[i];
            auto* Sound = static_cast<USound*>(UObject::FindObject(USound::StaticClass(), Copy, Case.Name));
            ASSERT_NE(Sound, nullptr) << Case.Name;
            if (Lazy)
            {
                // Before the first use the size is 0 and the duration is -1, which differs from
                // the 0 of a loaded sound without a duration. Load has to fill in both for the
                // shared checks below.
                EXPECT_EQ(Sound->DataSize, 0) << Case.Name << " waits for its first use";
                EXPECT_EQ(Sound->Duration, -1.f) << Case.Name;
                Sound->Data.Load();
            }
            EXPECT_EQ(Sound->DataSize, static_cast<int32_t>(Stored[i].size())) << Case.Name;
            ASSERT_EQ(Sound->Data.Num(), static_cast<int32_t>(Stored[i].size())) << Case.Name;
            EXPECT_EQ(0, std::memcmp(Sound->Data.GetData(), Stored[i].data(), Stored[i].size())) << Case.Name;
            if (Case.Kind == 0)
            {
                FWaveInfo Info;
                ASSERT_TRUE(ReadWaveInfo(Stored[i].data(), static_cast<uint32_t>(Stored[i].size()), Info));
                // The tolerance is one sample frame, about 45 microseconds at 22050 Hz.
                EXPECT_NEAR(Sound->Duration, Probed[i], 1.0 / Info.SampleRate) << Case.Name << " against ffprobe";
            }
            else if (Case.Kind == 1)
            {
                FWaveInfo Info;
                ASSERT_TRUE(ReadWaveInfo(Stored[i].data(), static_cast<uint32_t>(Stored[i].size()), Info));
                // The expected value counts the whole data chunk as 4-bit samples, block headers
                // included. Half a second at 22050 Hz is 11025 samples, or about 5513 bytes, and
                // the headers add to that, so the result lies above 0.5.
                EXPECT_FLOAT_EQ(Sound->Duration, Info.DataSize * 8.0f / (4 * Case.Channels * Case.Rate));
                EXPECT_GT(Sound->Duration, 0.5f) << "a little above the samples' own length";
            }
            else
                EXPECT_EQ(Sound->Duration, 0.f) << Case.Name;
        }
        auto* Theme = static_cast<UMusic*>(UObject::FindObject(UMusic::StaticClass(), Copy, "Theme"));
        ASSERT_NE(Theme, nullptr);
        // Load is not called on the music, so in the lazy pass both counts must still be 0.
        EXPECT_EQ(Theme->DataSize, Lazy ? 0 : static_cast<int32_t>(Stored[4].size()));
        EXPECT_EQ(Theme->Data.Num(), Lazy ? 0 : static_cast<int32_t>(Stored[4].size()));
        GLazyLoad = 0;
    }
}

// Loads one saved file under three settings. Halving happens during the load, so the config value
// and GIsEditor must be in place before it, and the file itself keeps its full size.
FRESH_ENGINE_TEST(SoundPackage, LowSoundQualityHalvesAtLoadOutsideTheEditor)
{
    FFileTestFolder Folder;
    // The wave has 44 bytes of headers and 8000 of samples, 8044 in all. At 44100 Hz, mono, 16
    // bits, it plays 88200 bytes a second.
    const FWaveBytes Wave = BuildWave({FormatChunk(1, 1, 44100, 16), DataChunk(8000)});
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "HalfTest");
    SetBytes(MakeIn<USound>(Package, "Shot")->Data, Wave);
    const std::string File = Folder / "Half.u";
    FKeepingDevice Errors;
    ASSERT_TRUE(UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr));
    struct
    {
        UBOOL Low, Editor;
        // Halving takes 4000 bytes from the samples and leaves the headers, so 8044 becomes 4044.
        int32_t DataSize;
    } const Cases[] = {{0, 0, int32_t(Wave.size())}, {1, 0, int32_t(Wave.size()) - 4000}, {1, 1, int32_t(Wave.size())}};
    int Copies = 0;
    for (const auto& Case : Cases)
    {
        GConfig->SetBool("Miles.MilesAudioSubsystem", "LowSoundQuality", Case.Low);
        // Set around the load alone, so that the lookups and checks run as outside the editor.
        GIsEditor = Case.Editor;
        std::string Error;
        // The running number gives each load a new package, so that no case finds the sound of an
        // earlier one.
        UPackage* Copy = LoadPackageInto(("HalfCopy" + std::to_string(Copies++)).c_str(), File.c_str(), Error);
        GIsEditor = 0;
        ASSERT_NE(Copy, nullptr) << Error;
        auto* Sound = static_cast<USound*>(UObject::FindObject(USound::StaticClass(), Copy, "Shot"));
        EXPECT_EQ(Sound->DataSize, Case.DataSize) << Case.Low << " " << Case.Editor;
        EXPECT_FLOAT_EQ(Sound->Duration, 8000 / 88200.f) << "the duration is the stored file's";
        // Halving the rate along with the bytes keeps the length: 8000 / 88200 and 4000 / 44100
        // are both about 0.0907 seconds.
        EXPECT_FLOAT_EQ(Sound->Data.GetDuration(), Case.DataSize == int32_t(Wave.size()) ? 8000 / 88200.f : 4000 / 44100.f);
    }
    GConfig->SetBool("Miles.MilesAudioSubsystem", "LowSoundQuality", 0);
}

// Counts what an archive is asked to do, without storing anything.
class FCountingArchive : public FArchive
{
public:
    // The memory is neither read nor written; the length alone is added up.
    void Serialize(void*, int32_t Length) override { Serialized += Length; }
    // The used and the allocated amounts are summed apart, so that spare room in an array would
    // show as a difference.
    void CountBytes(uint64_t InNum, uint64_t InMax) override
    {
        Counted += InNum;
        CountedMax += InMax;
    }
    // Names and object references pass without being counted, so Serialized holds nothing but raw
    // lengths.
    FArchive& operator<<(FName&) override { return *this; }
    FArchive& operator<<(UObject*&) override { return *this; }
    int64_t Serialized = 0;
    uint64_t Counted = 0, CountedMax = 0;
};

// Writes a sound to a memory archive and reads it back into a second object, for each version with
// and without lazy loading. The end compares two counting archives.
FRESH_ENGINE_TEST(SoundPackage, LazyArraysRoundTripAtBothLayoutsAndCountingOnlyCounts)
{
    const FWaveBytes Wave = BuildWave({FormatChunk(1, 2, 22050, 16), DataChunk(4000)});
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "LazyTest");
    for (const int32_t Version : {61, 62, 73})
        for (const UBOOL Lazy : {0, 1})
        {
            // Version and Lazy together make the name unique, such as "Saved610" and "Saved611".
            USound* Sound = MakeIn<USound>(Package, ("Saved" + std::to_string(Version) + std::to_string(Lazy)).c_str());
            SetBytes(Sound->Data, Wave);
            // A lazy array never starts a package file: its position 0 would mean "nothing to load".
            FLazyMemoryArchive Ar(Version);
            int32_t Header = 0;
            Ar << Header;
            Sound->Serialize(Ar);
            const size_t End = Ar.Bytes.size();
            Ar.StartLoading();
            // The reader must take the same four bytes first, so that the sound starts at the
            // position where it was written.
            Ar << Header;
            GLazyLoad = Lazy;
            USound* Copy = MakeIn<USound>(Package, ("Loaded" + std::to_string(Version) + std::to_string(Lazy)).c_str());
            Copy->Serialize(Ar);
            GLazyLoad = 0;
            // Must hold for the lazy pass too: the array stays empty, yet the archive has to stand
            // behind its bytes for whatever is read next.
            EXPECT_EQ(static_cast<size_t>(Ar.Tell()), End) << "the reader skips the bytes at version " << Version;
            EXPECT_EQ(Copy->Data.Num(), Lazy ? 0 : static_cast<int32_t>(Wave.size())) << Version << " " << Lazy;
            // Called in both passes; on an array that was read eagerly it must leave the contents
            // as they are.
            Copy->Data.Load();
            ASSERT_EQ(Copy->Data.Num(), static_cast<int32_t>(Wave.size())) << Version;
            EXPECT_EQ(0, std::memcmp(Copy->Data.GetData(), Wave.data(), Wave.size())) << Version;
            EXPECT_EQ(Copy->DataSize, static_cast<int32_t>(Wave.size()));
            // Stereo at 16 bits takes 4 bytes a frame, so 4000 bytes are 1000 frames.
            EXPECT_NEAR(Copy->Duration, 1000 / 22050.f, 1e-6);
            // Ar ends with this pass while Copy stays in the package, so the array has to be
            // parted from the archive first.
            Ar.DetachLazyLoader(&Copy->Data);
        }
    // The sound without data gives the baseline: subtracting its counts leaves the share of the
    // wave's bytes, whatever the object's other fields add.
    FCountingArchive Empty, Full;
    MakeIn<USound>(Package, "Empty")->Serialize(Empty);
    USound* Sound = MakeIn<USound>(Package, "Counted");
    SetBytes(Sound->Data, Wave);
    Sound->Serialize(Full);
    EXPECT_EQ(Full.Counted - Empty.Counted, Wave.size());
    EXPECT_EQ(Full.CountedMax - Empty.CountedMax, Wave.size());
    EXPECT_EQ(Full.Serialized, Empty.Serialized) << "a counting archive moves no bytes of the sound";
}

// Guards the save of a sound whose bytes are still waiting in the first file: the writer has to
// fetch them, or the second file would hold an empty sound.
FRESH_ENGINE_TEST(SoundPackage, ALazySoundSavesWhole)
{
    FFileTestFolder Folder;
    const FWaveBytes Wave = BuildWave({FormatChunk(1, 1, 22050, 16), DataChunk(3000)});
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "Resave");
    SetBytes(MakeIn<USound>(Package, "Step")->Data, Wave);
    // Two files are needed, because First.u is still the source of the lazy bytes while Second.u
    // is written.
    const std::string First = Folder / "First.u", Second = Folder / "Second.u";
    FKeepingDevice Errors;
    ASSERT_TRUE(UObject::SavePackage(Package, nullptr, RF_Public, First.c_str(), &Errors, nullptr));
    GLazyLoad = 1;
    std::string Error;
    UPackage* Lazy = LoadPackageInto("ResaveLazy", First.c_str(), Error);
    // Reset before the second load, so that the final check sees bytes read directly from
    // Second.u.
    GLazyLoad = 0;
    ASSERT_NE(Lazy, nullptr) << Error;
    auto* Step = static_cast<USound*>(UObject::FindObject(USound::StaticClass(), Lazy, "Step"));
    // Makes sure that the save below really starts from an unloaded array; otherwise the test
    // would prove nothing.
    ASSERT_EQ(Step->Data.Num(), 0);
    ASSERT_TRUE(UObject::SavePackage(Lazy, nullptr, RF_Public, Second.c_str(), &Errors, nullptr));
    UPackage* Again = LoadPackageInto("ResaveAgain", Second.c_str(), Error);
    ASSERT_NE(Again, nullptr) << Error;
    auto* Copy = static_cast<USound*>(UObject::FindObject(USound::StaticClass(), Again, "Step"));
    ASSERT_EQ(Copy->Data.Num(), static_cast<int32_t>(Wave.size())) << "nothing lost by saving before first use";
    EXPECT_EQ(0, std::memcmp(Copy->Data.GetData(), Wave.data(), Wave.size()));
}
}
