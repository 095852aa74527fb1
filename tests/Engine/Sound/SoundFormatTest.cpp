// The chunk walkers, type detection, the halving and the IMA ADPCM layout, on WAVE files put
// together here with sizes that may lie. Every walk must stay inside the bytes it was given
// (the sanitizers watch), and each walker keeps its own rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "../ToolSupport.h"
#include "VoSoundFormat.h"
#include "WaveBuilder.h"

namespace
{
// Builds WAVE files in memory, with stored sizes and counts that may contradict the bytes present,
// and checks what the sound format functions read from them or turn them into. Walk runs the four
// chunk readers over the same bytes and gathers their answers in FWalkers, so that one table row
// states what each of them finds. Halved wraps the halving, which works in place, and the halving
// tests read its result back through ReadWaveInfo. One halving test also goes through temporary
// files and a tool script, and the ADPCM tests check the block layout, the coded bytes and the
// refusals.
struct FWalkers
{
    bool Info;       // walker 1
    // The data size after walker 1 has cut it to the bytes present; it is compared only where Info
    // is true.
    uint32_t InfoDataSize;
    bool Format;     // walker 4
    bool Looping;    // walker 2
    // True also for a chunk that was found but refused, since a refusal empties the text as well.
    bool Phonemes;   // walker 3 found its chunk
};

// All four readers get the same pointer and size, so differences between the fields come from each
// reader's own rules. The 2 given to ScanSampleLoop is the byte size of one 16-bit mono sample,
// which fits the format chunk of the test's files.
FWalkers Walk(const FWaveBytes& Bytes)
{
    FWalkers Result{};
    FWaveInfo Info;
    Result.Info = ReadWaveInfo(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Info);
    Result.InfoDataSize = Info.DataSize;
    FWaveFormat Format;
    Result.Format = ParseWaveFormat(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Format);
    Result.Looping = ScanSampleLoop(Bytes.data(), static_cast<uint32_t>(Bytes.size()), 2).Looping;
    // A marker text that no test chunk contains. A reader that finds no phoneme chunk leaves it
    // alone, while a found chunk replaces it with its own text or with an empty one.
    Y3DSTRING Text("before");
    Y3DTARRAY<FPhonemeWord> Words;
    ReadPhonemes(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Text, Words);
    Result.Phonemes = !(Text == "before");
    return Result;
}

// A valid chunk of one word with one phoneme; its text "hi" differs from the marker in Walk, so
// finding it shows.
const FChunk PHONEMES = PhonemeChunk("hi", {{"hi", 0.f, 0.5f, {{'h', 0.1f}}}});

TEST(SoundWalkers, EachWalkerFindsWhatItsRulesReach)
{
    const FChunk Fmt = FormatChunk(1, 1, 22050, 16);
    const FChunk Smpl = SamplerChunk({{10, 50}});
    FChunk LyingData = DataChunk(100);
    // The chunk claims 100000 bytes but carries 100, so walker 1 has to report 100.
    LyingData.StoredSize = 100000;
    // With a stored RIFF size of 80 the file ends for the walkers at 80 + 8 = 88. The data begins
    // at 12 + 8 + 16 + 8 = 44, which leaves 88 - 44 = 44 bytes of it and puts the sampler out of
    // reach. A chunk size of 0xFFFFFFF0 at offset 12 would bring a 32-bit position back to 4 (20 +
    // 0xFFFFFFF0 wraps), so a walker has to stop there rather than add it blindly. A loop count
    // beyond the sampler makes walker 1 refuse the file, while walkers 2 and 4 still succeed.
    struct
    {
        const char* What;
        FWaveBytes Bytes;
        FWalkers Expected;
    } const Cases[] = {
        {"a plain file", BuildWave({Fmt, DataChunk(100), Smpl, PHONEMES}), {true, 100, true, true, true}},
        // Walkers 1 and 4 skip the pad byte after an odd chunk; 2 and 3 land on it and miss.
        {"an odd-sized chunk before fmt", BuildWave({{"junk", {1, 2, 3}}, Fmt, DataChunk(100), Smpl, PHONEMES}),
         {true, 100, true, false, false}},
        {"a RIFF size past the bytes", BuildWave({Fmt, DataChunk(100), Smpl, PHONEMES}, 900000),
         {true, 100, true, true, true}},
        {"a RIFF size that cuts the data", BuildWave({Fmt, DataChunk(100), Smpl}, 80), {true, 44, true, false, false}},
        {"a data size past the bytes", BuildWave({Fmt, LyingData}), {true, 100, true, false, false}},
        {"a chunk size near 2^32 first", BuildWave({{"junk", {1, 2}, 0xFFFFFFF0}, Fmt, DataChunk(100)}),
         {false, 0, false, false, false}},
        {"a chunk size near 2^32 last", BuildWave({Fmt, DataChunk(100), {"junk", {1, 2}, 0xFFFFFFFF}, PHONEMES}),
         {true, 100, true, false, false}},
        {"more loops than the sampler holds", BuildWave({Fmt, DataChunk(100), SamplerChunk({{10, 50}}, 9000)}),
         {false, 100, true, true, false}},
        {"a RIFF size under 12", BuildWave({Fmt, DataChunk(100)}, 4), {false, 0, false, false, false}},
        {"twelve bytes", FWaveBytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, {false, 0, false, false, false}},
    };
    for (const auto& Case : Cases)
    {
        const FWalkers Got = Walk(Case.Bytes);
        EXPECT_EQ(Got.Info, Case.Expected.Info) << Case.What;
        // After a refusal the size carries no promise: the row with too many loops lists 100, but
        // that number is not compared.
        if (Got.Info)
        {
            EXPECT_EQ(Got.InfoDataSize, Case.Expected.InfoDataSize) << Case.What;
        }
        EXPECT_EQ(Got.Format, Case.Expected.Format) << Case.What;
        EXPECT_EQ(Got.Looping, Case.Expected.Looping) << Case.What;
        EXPECT_EQ(Got.Phonemes, Case.Expected.Phonemes) << Case.What;
    }
}

TEST(SoundWalkers, LoopPointsComeFromASamplerOfOneLoopAndTheMarker)
{
    // Two channels of 16 bits make 4 bytes per frame, the same 4 that is passed to ScanSampleLoop
    // below.
    const FChunk Fmt = FormatChunk(1, 2, 22050, 16);
    // Loop points are stored in frames and come back as byte offsets, the end one frame early:
    // {100, 1000} gives 100 x 4 = 400 and 1000 x 4 - 4 = 3996, and {2, 3} gives 8 and 8. Without
    // exactly one loop the result is 0 and -1. The marker is a separate matter: an empty loop
    // chunk counts only as the last chunk of the file, and it does not set Looping.
    struct
    {
        const char* What;
        FWaveBytes Bytes;
        int32_t Start, End;
        bool Looping, Marker;
    } const Cases[] = {
        {"one loop", BuildWave({Fmt, DataChunk(8000), SamplerChunk({{100, 1000}})}), 400, 3996, true, false},
        {"two loops", BuildWave({Fmt, DataChunk(8000), SamplerChunk({{100, 1000}, {5, 6}})}), 0, -1, false, false},
        {"ids in any case", [&] {
             FWaveBytes B = BuildWave({Fmt, DataChunk(8000), SamplerChunk({{2, 3}})});
             // Overwrites the sampler's id in place: 12 bytes of RIFF header, 8 + 16 of format
             // chunk and 8 + 8000 of data chunk come before it. A change to the chunks in front
             // must change this sum too.
             std::memcpy(B.data() + 12 + 8 + 16 + 8 + 8000, "SmPl", 4);
             return B;
         }(), 8, 8, true, false},
        {"the loop marker", BuildWave({Fmt, DataChunk(80), {"LooP", {}}}), 0, -1, false, true},
        {"a loop chunk that does not end the file", BuildWave({Fmt, {"loop", {}}, DataChunk(80)}), 0, -1, false, false},
        {"a marker offset past the bytes", BuildWave({Fmt, DataChunk(80)}, 0xFFFFFFF0), 0, -1, false, false},
    };
    for (const auto& Case : Cases)
    {
        const FSampleLoop Loop = ScanSampleLoop(Case.Bytes.data(), static_cast<uint32_t>(Case.Bytes.size()), 4);
        EXPECT_EQ(Loop.Start, Case.Start) << Case.What;
        EXPECT_EQ(Loop.End, Case.End) << Case.What;
        EXPECT_EQ(Loop.Looping, Case.Looping) << Case.What;
        EXPECT_EQ(HasLoopMarker(Case.Bytes.data(), static_cast<uint32_t>(Case.Bytes.size())), Case.Marker) << Case.What;
    }
}

TEST(SoundWalkers, PhonemeCountsAreCheckedAgainstTheirChunk)
{
    const FChunk Fmt = FormatChunk(1, 1, 22050, 16);
    // The code 0x25B does not fit in a byte, so a reader that narrowed codes to 8 bits would fail
    // the check further down.
    const std::vector<FWordSpec> Words = {{"hello", 0.1f, 0.4f, {{'h', 0.1f}, {0x25B, 0.2f}}},
                                          {"you", 0.4f, 0.6f, {{'u', 0.45f}}}};
    std::vector<FWordSpec> LyingPhonemes = Words;
    // Only the second word lies. The first one is readable by then, so the expected count of 0
    // shows that a refusal also drops the words already read.
    LyingPhonemes[1].StoredCount = 0x7FFFFFFF;
    // Each refused row breaks one count or length: 0x10000000 runs far past the chunk, and
    // 0xFFFFFFFF is -1 as a signed number, which would slip through a check for "too large" alone.
    // No words at all is valid and keeps the text.
    struct
    {
        const char* What;
        FChunk Chunk;
        bool Read;
        const char* Text;
        int32_t WordCount;
    } const Cases[] = {
        {"two words", PhonemeChunk("hello you", Words), true, "hello you", 2},
        {"no words keeps the text", PhonemeChunk("just text", {}), true, "just text", 0},
        {"a text longer than the chunk", PhonemeChunk("abc", Words, 0x10000000), false, "", 0},
        {"a negative text length", PhonemeChunk("abc", Words, 0xFFFFFFFF), false, "", 0},
        {"more words than the chunk holds", PhonemeChunk("abc", Words, -1, 1000000), false, "", 0},
        {"more phonemes than the chunk holds", PhonemeChunk("abc", LyingPhonemes), false, "", 0},
    };
    for (const auto& Case : Cases)
    {
        const FWaveBytes Bytes = BuildWave({Fmt, DataChunk(10), Case.Chunk});
        // Starts filled so that the empty text expected of the refused rows proves that the reader
        // cleared it.
        Y3DSTRING Text("old");
        Y3DTARRAY<FPhonemeWord> Read;
        EXPECT_EQ(ReadPhonemes(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Text, Read), Case.Read) << Case.What;
        EXPECT_STREQ(Text.Text, Case.Text) << Case.What;
        EXPECT_EQ(Read.Count, Case.WordCount) << Case.What;
    }
    const FWaveBytes Bytes = BuildWave({Fmt, DataChunk(10), PhonemeChunk("hello you", Words)});
    Y3DSTRING Text;
    Y3DTARRAY<FPhonemeWord> Read;
    // Stops the test before the words are indexed; the same chunk gave two words in the table's
    // first row.
    ASSERT_TRUE(ReadPhonemes(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Text, Read));
    EXPECT_EQ(Read.GrowBy, 10);
    EXPECT_STREQ(Read[0].Name.Text, "hello");
    EXPECT_FLOAT_EQ(Read[0].End, 0.4f);
    ASSERT_EQ(Read[0].Phonemes.Count, 2);
    EXPECT_EQ(Read[0].Phonemes[1].Code, 0x25B);
    EXPECT_FLOAT_EQ(Read[0].Phonemes[1].Time, 0.2f);
    // The spec gives this phoneme only its code 'u' and a time, so the text read back is the code
    // as a string.
    EXPECT_STREQ(Read[1].Phonemes[0].Text.Text, "u");
}

TEST(SoundTypes, DetectionFollowsTheFirstBytes)
{
    const auto Wave = [](uint16_t Tag) { return BuildWave({FormatChunk(Tag, 1, 22050, 16), DataChunk(40)}); };
    // Three bytes are enough for the ID3 tag, but a frame header needs all four. In its second
    // byte the two layer bits decide: 0xFB has 01, layer III, and 0xFD has 10, layer II, which is
    // not taken as MP3. For a WAVE the format tag decides, and a file with no channels counts as
    // other.
    struct
    {
        const char* What;
        FWaveBytes Bytes;
        ESoundFileType Type;
    } const Cases[] = {
        {"PCM", Wave(1), SOUNDTYPE_Pcm},
        {"IMA ADPCM", Wave(0x11), SOUNDTYPE_ImaAdpcm},
        {"a WAVE of format 3", Wave(3), SOUNDTYPE_Other},
        {"ID3 alone", {'I', 'D', '3'}, SOUNDTYPE_Mp3},
        {"two bytes", {'I', 'D'}, SOUNDTYPE_Other},
        {"a layer III frame header", {0xFF, 0xFB, 0x90, 0x00}, SOUNDTYPE_Mp3},
        {"a frame header cut short", {0xFF, 0xFB, 0x90}, SOUNDTYPE_Other},
        {"a layer II frame header", {0xFF, 0xFD, 0x90, 0x00}, SOUNDTYPE_Other},
        {"a stream name", {'S', 'p', 'e', 'e', 'c', 'h'}, SOUNDTYPE_Other},
        {"a WAVE without channels", BuildWave({FormatChunk(1, 0, 22050, 16), DataChunk(40)}), SOUNDTYPE_Other},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DetectSoundFileType(Case.Bytes.data(), static_cast<uint32_t>(Case.Bytes.size())), Case.Type)
            << Case.What;
}

// Halves a copy and returns it cut to its new size.
FWaveBytes Halved(FWaveBytes Bytes)
{
    // The call rewrites the buffer and returns the number of bytes still in use, which is the full
    // size when nothing was halved. What lies beyond it is left over, so the vector is cut there.
    Bytes.resize(HalveWaveQuality(Bytes.data(), static_cast<uint32_t>(Bytes.size())));
    return Bytes;
}

TEST(SoundHalving, TheRateHalvesAndTheChunksAfterTheDataStay)
{
    // Placed last so that the halving has to move a whole chunk along with the sampler.
    const FChunk Tail = PhonemeChunk("tail", {});
    // Loops move by bits x point / ((bits x a) div b), in unsigned 32-bit arithmetic.
    struct
    {
        // In the loop formula a is the old data size and b the new one, both in bytes. For 5 bytes
        // of 8 bits that become 2, the divisor is 8 x 5 div 2 = 20, so 100 moves to 800 / 20 = 40
        // and 900 to 360. An odd last sample is dropped: 4002 bytes are 2001 samples, which give
        // 1000 samples or 2000 bytes. A rate of 11025, 24-bit samples and a data chunk of only 4
        // bytes leave the file as it was.
        uint32_t Rate;
        uint16_t Bits;
        uint32_t DataSize;
        uint32_t NewRate, NewDataSize, LoopStart, LoopEnd;
    } const Cases[] = {{44100, 16, 4000, 22050, 2000, 50, 450}, {22050, 16, 4002, 11025, 2000, 50, 450},
                       {11025, 16, 4000, 11025, 4000, 100, 900}, {44100, 16, 4, 44100, 4, 100, 900},
                       {22050, 8, 5, 11025, 2, 40, 360},         {22050, 8, 6, 11025, 3, 50, 450},
                       {44100, 24, 600, 44100, 600, 100, 900}};
    for (const auto& Case : Cases)
    {
        const FWaveBytes Before = BuildWave(
            {FormatChunk(1, 1, Case.Rate, Case.Bits), DataChunk(Case.DataSize), SamplerChunk({{100, 900}}), Tail});
        const FWaveBytes After = Halved(Before);
        FWaveInfo Info;
        ASSERT_TRUE(ReadWaveInfo(After.data(), static_cast<uint32_t>(After.size()), Info)) << Case.Rate;
        EXPECT_EQ(Info.SampleRate, Case.NewRate) << Case.Rate << " " << Case.DataSize;
        EXPECT_EQ(Info.DataSize, Case.NewDataSize) << Case.Rate << " " << Case.DataSize;
        // Chunks start at even offsets, so the file shrinks by the difference of the padded sizes.
        // Going from 5 bytes to 2 moves the rest by 6 - 2 = 4, and from 6 to 3 by 6 - 4 = 2.
        const uint32_t Moved = ((Case.DataSize + 1) & ~1u) - ((Case.NewDataSize + 1) & ~1u);
        EXPECT_EQ(Get32(After, 4), Get32(Before, 4) - Moved) << "RIFF size";
        EXPECT_EQ(After.size(), Before.size() - Moved);
        // The chunk after the sampler is byte for byte what it was.
        const size_t TailSize = 8 + Tail.Data.size();
        EXPECT_TRUE(std::equal(After.end() - TailSize, After.end(), Before.end() - TailSize)) << Case.DataSize;
        // The sampler's body is 36 bytes of fixed fields and 24 for its one loop, 60 in all, and
        // the tail follows it directly to the end of the file.
        EXPECT_EQ(Info.SamplerPos + 60 + TailSize, After.size());
        if (Case.NewRate != Case.Rate)
        {
            EXPECT_EQ(Info.BlockAlign, Case.Bits / 8);
            EXPECT_EQ(Info.AvgBytesPerSec, Case.NewRate * (Case.Bits / 8));
        }
        ASSERT_EQ(Info.LoopCount, 1u);
        // Within a loop record the start lies at byte 8 and the end at byte 12, after the 36 fixed
        // bytes.
        EXPECT_EQ(Get32(After, Info.SamplerPos + 36 + 8), Case.LoopStart) << Case.Rate << " " << Case.DataSize;
        EXPECT_EQ(Get32(After, Info.SamplerPos + 36 + 12), Case.LoopEnd) << Case.Rate << " " << Case.DataSize;
    }
}

TEST(SoundHalving, ASteadySignalStaysSteadyWhateverTheChannels)
{
    // Averaging equal samples must give the same value back. -32768 catches a sum kept in 16 bits,
    // as two of them make -65536. The sizes 402 and 7 leave the last stereo frame incomplete: 201
    // and 7 samples do not divide by two channels.
    struct
    {
        uint16_t Bits, Channels;
        int32_t Value;
        uint32_t DataSize;
    } const Cases[] = {{16, 1, 1000, 400}, {16, 2, -1000, 402}, {16, 1, -32768, 80}, {8, 2, 200, 7}, {8, 1, 0, 50}};
    for (const auto& Case : Cases)
    {
        FChunk Steady{"data", {}};
        for (uint32_t i = 0; i < Case.DataSize / (Case.Bits / 8); i++)
            Case.Bits == 8 ? Steady.Data.push_back(static_cast<uint8_t>(Case.Value))
                           : Put16(Steady.Data, static_cast<uint32_t>(Case.Value));
        const FWaveBytes Out =
            Halved(BuildWave({FormatChunk(1, Case.Channels, 44100, Case.Bits), Steady, {"tail", {9, 9}}}));
        FWaveInfo Info;
        ASSERT_TRUE(ReadWaveInfo(Out.data(), static_cast<uint32_t>(Out.size()), Info));
        for (uint32_t i = 0; i < Info.DataSize; i += Case.Bits / 8)
        {
            // Samples of 8 bits are unsigned and compare as they are. Those of 16 bits are put
            // together low byte first, and the cast brings the sign back: 0x18 and 0xFC make
            // 0xFC18, which is -1000.
            const int32_t Sample = Case.Bits == 8 ? Out[Info.DataPos + i]
                                                  : int16_t(Out[Info.DataPos + i] | (Out[Info.DataPos + i + 1] << 8));
            ASSERT_EQ(Sample, Case.Value) << Case.Bits << " " << Case.Value << " at " << i;
        }
        // The chunk after the data follows the new pad byte, the last sample untouched by the old one.
        EXPECT_EQ(FWaveBytes(Out.end() - 10, Out.end()), (FWaveBytes{'t', 'a', 'i', 'l', 2, 0, 0, 0, 9, 9}));
        // The tail is 10 bytes, 8 of header and 2 of body. 50 mono bytes halve to 25, so it must
        // begin 26 bytes after the start of the data.
        EXPECT_EQ(Out.size() - 10, Info.DataPos + ((Info.DataSize + 1) & ~1u));
    }
}

// The two-tap filter against sox's resampler: a 440 Hz tone keeps 30 dB.
TEST(SoundHalving, AHalvedToneStaysCloseToSoxsResampling)
{
    // The process id keeps test runs at the same time from sharing files.
    const std::string Base = "/tmp/SoundHalving" + std::to_string(getpid());
    std::string Printed;
    ASSERT_EQ(RunTool("sound_tool.py", "tone " + Base + ".wav --tool sox --rate 44100 --seconds 1", &Printed), "");
    ASSERT_EQ(RunTool("sound_tool.py", "resample " + Base + ".wav " + Base + "-sox.raw 22050", &Printed), "") << Printed;
    std::ifstream In(Base + ".wav", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    FWaveBytes Wave((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    Wave.resize(HalveWaveQuality(Wave.data(), static_cast<uint32_t>(Wave.size())));
    FWaveInfo Info;
    ASSERT_TRUE(ReadWaveInfo(Wave.data(), static_cast<uint32_t>(Wave.size()), Info));
    EXPECT_EQ(Info.SampleRate, 22050u);
    // The stream is a temporary that closes at the end of this statement, so the samples are on
    // disk before the tool compares them.
    std::ofstream(Base + "-ours.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(Wave.data() + Info.DataPos), Info.DataSize);
    ASSERT_EQ(RunTool("sound_tool.py", "compare " + Base + "-sox.raw " + Base + "-ours.raw", &Printed), "") << Printed;
    std::istringstream Numbers(Printed);
    // All start at 0, so output that does not parse as numbers fails the checks below instead of
    // passing them.
    double Frames = 0, Differing = 0, Snr = 0;
    Numbers >> Frames >> Differing >> Snr;
    // One second at 22050 Hz is 22050 frames; one fewer is accepted.
    EXPECT_GE(Frames, 22049);
    EXPECT_GE(Snr, 30.0) << Printed;
    for (const char* Suffix : {".wav", "-sox.raw", "-ours.raw"})
        std::remove((Base + Suffix).c_str());
}

TEST(SoundHalving, AClaimedDataSizePastTheBytesHalvesOnlyWhatIsThere)
{
    FChunk Lying = DataChunk(1000);
    Lying.StoredSize = 1000000;
    const FWaveBytes Out = Halved(BuildWave({FormatChunk(1, 1, 44100, 16), Lying}));
    FWaveInfo Info;
    ASSERT_TRUE(ReadWaveInfo(Out.data(), static_cast<uint32_t>(Out.size()), Info));
    // Half of the 1000 bytes present, not of the 1000000 claimed. The 44 in the next check is the
    // 12 + 8 + 16 + 8 bytes ahead of the data.
    EXPECT_EQ(Info.DataSize, 500u);
    EXPECT_EQ(Out.size(), 44u + 500u);
}

TEST(SoundAdpcm, BlockLayoutFollowsTheRate)
{
    // A block is 256 bytes per channel for each whole 11025 Hz in the rate, and at least once, so
    // 8000 Hz is laid out like 11025. Each channel has a 4-byte header that holds one sample, and
    // every further byte holds two: 512 bytes of mono give (512 - 4) x 2 + 1 = 1017, and 2048 of
    // stereo give (2048 - 8) / 2 x 2 + 1 = 2041 per channel.
    struct
    {
        uint32_t Rate, Channels, BlockAlign, SamplesPerBlock;
    } const Cases[] = {{22050, 1, 512, 1017}, {44100, 2, 2048, 2041}, {11025, 1, 256, 505}, {8000, 2, 512, 505}};
    for (const auto& Case : Cases)
    {
        const FAdpcmLayout Layout = ImaAdpcmLayout(Case.Rate, Case.Channels);
        EXPECT_EQ(Layout.BlockAlign, Case.BlockAlign) << Case.Rate;
        EXPECT_EQ(Layout.SamplesPerBlock, Case.SamplesPerBlock) << Case.Rate;
    }
}

TEST(SoundAdpcm, EightBitSamplesWidenBeforeCoding)
{
    FChunk Eight{"data", {}}, Sixteen{"data", {}};
    for (uint32_t i = 0; i < 3000; i++)
    {
        // A square wave that flips every 7 samples with a small ramp on top. Its values stay
        // between 28 and 240, so the cast to a byte loses nothing.
        const uint8_t Sample = static_cast<uint8_t>(128 + 100 * ((i / 7) % 2 ? 1 : -1) + i % 13);
        Eight.Data.push_back(Sample);
        // Unsigned 8-bit samples are centred on 128: 28 becomes -100 x 256 = -25600 and 240
        // becomes 28672, both within 16 bits.
        Put16(Sixteen.Data, static_cast<uint32_t>((int32_t(Sample) - 128) * 256));
    }
    const char* Error = "";
    const FWaveBytes From8 = BuildWave({FormatChunk(1, 1, 22050, 8), Eight});
    const FWaveBytes From16 = BuildWave({FormatChunk(1, 1, 22050, 16), Sixteen});
    const FSoundBytes A = CompressImaAdpcm(From8.data(), static_cast<uint32_t>(From8.size()), Error);
    const FSoundBytes B = CompressImaAdpcm(From16.data(), static_cast<uint32_t>(From16.size()), Error);
    ASSERT_NE(A.Data, nullptr);
    ASSERT_NE(B.Data, nullptr);
    // Has to hold before the comparison, which reads A.Size bytes from both buffers.
    ASSERT_EQ(A.Size, B.Size);
    EXPECT_EQ(0, std::memcmp(A.Data, B.Data, A.Size));
    // The caller owns the compressed bytes and releases them with free, not delete.
    std::free(A.Data);
    std::free(B.Data);
}

TEST(SoundAdpcm, OnlyPcmOfEightOrSixteenBitsCompresses)
{
    // Bit depth, format tag and channel count are refused with one shared message. The last row is
    // valid PCM, but 2000000000 Hz in stereo asks for blocks of over 92 million bytes, and the
    // format chunk stores the block size in 16 bits.
    struct
    {
        const char* What;
        FWaveBytes Bytes;
        const char* Error;
    } const Cases[] = {
        {"24-bit", BuildWave({FormatChunk(1, 1, 22050, 24), DataChunk(30)}), "Only 8 and 16-bit PCM compresses to ADPCM"},
        {"ADPCM", BuildWave({FormatChunk(0x11, 1, 22050, 4), DataChunk(30)}), "Only 8 and 16-bit PCM compresses to ADPCM"},
        {"three channels", BuildWave({FormatChunk(1, 3, 22050, 16), DataChunk(30)}),
         "Only 8 and 16-bit PCM compresses to ADPCM"},
        {"a rate past the block field", BuildWave({FormatChunk(1, 2, 2000000000, 16), DataChunk(30)}),
         "The sound's rate is too high for ADPCM"},
    };
    for (const auto& Case : Cases)
    {
        // Reset for each row, so a message left by the row before cannot satisfy the check.
        const char* Error = "";
        const FSoundBytes Out = CompressImaAdpcm(Case.Bytes.data(), static_cast<uint32_t>(Case.Bytes.size()), Error);
        EXPECT_EQ(Out.Data, nullptr) << Case.What;
        EXPECT_STREQ(Error, Case.Error) << Case.What;
    }
}
}
