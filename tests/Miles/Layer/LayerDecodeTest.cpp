// The layer's decoding against ffmpeg's and sox's, and the IMA ADPCM files the program writes
// decoded by both: PCM and IMA ADPCM must match sample for sample, MP3 after alignment.
#include "../MilesTestSupport.h"

#include <cstdlib>

namespace
{
// Decodes a file through the layer and writes its samples as s16le.
void DecodeToRaw(const std::string& In, const std::string& Out, FDecodedPcm& Decoded)
{
    // ASSERT_TRUE on a failed decode leaves only this helper, not the test that called it. On
    // success the caller owns Decoded.Samples and releases it with std::free.
    const FBytes Bytes = ReadBytes(In);
    ASSERT_TRUE(AIL_decode_to_pcm16(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Decoded)) << AIL_last_error();
    // Two bytes a sample: 11025 stereo frames make 11025 x 2 x 2 = 44100 bytes. The raw file has
    // no header, so the comparing tool sees samples from the first byte.
    WriteBytes(Out, Decoded.Samples, Decoded.Frames * Decoded.Channels * 2);
}

// Each test has its own fixture object and so its own Folder; the fixed file names used below are
// overwritten within a test, from case to case.
class LayerDecode : public testing::Test
{
protected:
    // Compares the layer's decoding of a file with the tool's: the line "samples differing SNR".
    std::vector<double> CompareWith(const std::string& Tool, const std::string& File, bool Align = false)
    {
        // The tool decodes the same file that the layer has just decoded, and the tool's output
        // goes first into the comparison. The five numbers that come back are the samples
        // compared, how many of them differ, the SNR, then the length of theirs and the length of
        // ours, counted in samples over all channels.
        FDecodedPcm Decoded;
        DecodeToRaw(File, Folder / "ours.raw", Decoded);
        // Only ours.raw is needed from here on, so the decoded block is released before the tools
        // run.
        std::free(Decoded.Samples);
        SoundTool("decode " + File + " " + (Folder / "theirs.raw") + " --tool " + Tool);
        return Numbers(SoundTool("compare " + (Folder / "theirs.raw") + " " + (Folder / "ours.raw") +
                                 (Align ? " --align" : "")));
    }

    FSoundFolder Folder;
};

TEST_F(LayerDecode, PcmDecodesAsFfmpegDoes)
{
    // The files are written by both tools, but decoded for comparison by ffmpeg alone.
    struct
    {
        const char* Tool;
        int Bits, Channels, Rate;
    } const Cases[] = {{"ffmpeg", 8, 1, 11025},  {"sox", 8, 2, 22050},   {"ffmpeg", 8, 2, 44100},
                       {"sox", 16, 1, 11025},    {"ffmpeg", 16, 1, 22050}, {"sox", 16, 2, 44100},
                       {"ffmpeg", 16, 2, 11025}, {"sox", 8, 1, 44100}};
    for (const auto& Case : Cases)
    {
        const std::string File = Folder / "pcm.wav";
        SoundTool("tone " + File + " --tool " + Case.Tool + " --bits " + std::to_string(Case.Bits) + " --channels " +
                  std::to_string(Case.Channels) + " --rate " + std::to_string(Case.Rate) + " --seconds 0.5");
        const std::vector<double> C = CompareWith("ffmpeg", File);
        ASSERT_EQ(C.size(), 5u);
        // Half a second at least must have been compared, so that an empty comparison can't pass
        // with no differences. The integer division rounds down: 11025 mono asks for 5512 samples,
        // 22050 stereo for 22050.
        EXPECT_GE(C[0], Case.Rate / 2 * Case.Channels) << Case.Tool << " " << Case.Bits << " " << Case.Rate;
        // This holds for the 8-bit cases too: their widening to 16 bits must give the very values
        // ffmpeg gives.
        EXPECT_EQ(C[1], 0) << Case.Tool << " " << Case.Bits << " " << Case.Channels << " " << Case.Rate;
        EXPECT_EQ(C[3], C[4]) << "the same length";
    }
}

// ffmpeg's IMA ADPCM decoder rounds each step's difference in one expression, where the
// published decoder (the layer's, sox's) adds the step's shifted parts: sox must match sample
// for sample, ffmpeg closely. The layer and sox stop at the "fact" frames; ffmpeg decodes the
// last block whole.
TEST_F(LayerDecode, ImaAdpcmDecodesAsSoxDoesOverItsFactFrames)
{
    for (int Channels : {1, 2})
        for (int Rate : {11025, 22050, 44100})
        {
            const std::string Pcm = Folder / "pcm.wav", Adpcm = Folder / "adpcm.wav";
            SoundTool("tone " + Pcm + " --channels " + std::to_string(Channels) + " --rate " + std::to_string(Rate) +
                      " --seconds 0.7");
            // The tool makes the ADPCM file, so this test doesn't rest on the layer's own
            // compressor.
            SoundTool("adpcm " + Pcm + " " + Adpcm);
            FWaveFormat Format;
            const FBytes Bytes = ReadBytes(Adpcm);
            // The header is read for its fact frame count, the length expected of the decoding
            // further down.
            ASSERT_TRUE(AIL_WAV_info(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Format));
            ASSERT_EQ(AIL_file_type(Bytes.data(), static_cast<uint32_t>(Bytes.size())), SOUNDTYPE_ImaAdpcm);
            const std::vector<double> Sox = CompareWith("sox", Adpcm);
            ASSERT_EQ(Sox.size(), 5u);
            // FactFrames counts frames and Sox[4] counts samples, hence the factor: 15435 frames
            // in stereo are 30870 samples.
            EXPECT_EQ(Sox[4], double(Format.FactFrames) * Channels) << "ours ends at the fact frames";
            EXPECT_EQ(Sox[1], 0) << Channels << " " << Rate;
            // Only the SNR is held to a limit here. The number of differing samples is left
            // unchecked, as the two decoders round differently.
            EXPECT_GE(CompareWith("ffmpeg", Adpcm)[2], 35.0) << Channels << " " << Rate;
        }
}

TEST_F(LayerDecode, Mp3DecodesCloseToFfmpegAfterAlignment)
{
    for (int Channels : {1, 2})
    {
        const std::string Pcm = Folder / "pcm.wav", Mp3 = Folder / "tone.mp3";
        SoundTool("tone " + Pcm + " --rate 44100 --seconds 2 --channels " + std::to_string(Channels));
        SoundTool("mp3 " + Pcm + " " + Mp3);
        const FBytes Bytes = ReadBytes(Mp3);
        EXPECT_EQ(AIL_file_type(Bytes.data(), static_cast<uint32_t>(Bytes.size())), SOUNDTYPE_Mp3);
        // MP3 coding puts lead-in samples before the sound, and decoders differ in how many of
        // them they keep. Compared without alignment, two good decodings could look unrelated.
        const std::vector<double> C = CompareWith("ffmpeg", Mp3, true);
        ASSERT_EQ(C.size(), 5u);
        // At 40 dB the difference between the decodings has a hundredth of the signal's amplitude.
        EXPECT_GE(C[2], 40.0) << "SNR against ffmpeg's decoding, " << Channels << " channels";
        FSoundBytes Wave;
        // The one-step way from MP3 to a WAVE in memory must agree with the decoding measured
        // above: C[4] is our sample count over all channels, at two bytes each, so 1000 samples
        // add 2000 bytes to the header.
        ASSERT_TRUE(AIL_decompress_ASI(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Wave)) << AIL_last_error();
        EXPECT_EQ(AIL_file_type(Wave.Data, Wave.Size), SOUNDTYPE_Pcm);
        EXPECT_EQ(Wave.Size, PCM_WAVE_HEADER_SIZE + C[4] * 2) << "the WAVE holds what was decoded";
        // Blocks handed out as FSoundBytes go back through AIL_mem_free_lock, unlike the samples
        // of FDecodedPcm, which go to std::free.
        AIL_mem_free_lock(Wave.Data);
    }
}

TEST_F(LayerDecode, OurAdpcmFilesDecodeAlikeEverywhereAndKeepTheTone)
{
    // A block opens with 4 bytes a channel that hold one sample, and the rest holds 4 bits a
    // sample. Mono in 512 bytes: (512 - 4) x 2 + 1 = 1017. Stereo in 2048 bytes: (2048 - 8) x 2 /
    // 2 + 1 = 2041.
    struct
    {
        int Rate, Channels, Bits;
        uint32_t BlockAlign, SamplesPerBlock;
    } const Cases[] = {{22050, 1, 16, 512, 1017}, {44100, 2, 16, 2048, 2041}, {11025, 1, 16, 256, 505},
                       {11025, 2, 8, 512, 505}, {48000, 1, 16, 1024, 2041}};
    for (const auto& Case : Cases)
    {
        const std::string Pcm = Folder / "pcm.wav", Ours = Folder / "ours.wav";
        SoundTool("tone " + Pcm + " --rate " + std::to_string(Case.Rate) + " --channels " +
                  std::to_string(Case.Channels) + " --bits " + std::to_string(Case.Bits) + " --seconds 1.3");
        const FBytes Source = ReadBytes(Pcm);
        FSoundBytes Compressed;
        ASSERT_TRUE(AIL_compress_ADPCM(Source.data(), static_cast<uint32_t>(Source.size()), Compressed))
            << AIL_last_error();
        WriteBytes(Ours, Compressed.Data, Compressed.Size);
        AIL_mem_free_lock(Compressed.Data);
        // The length is 1.3 seconds in whole numbers: 11025 x 13 = 143325, plus 9 and divided by
        // 10, gives 14333 for 14332.5 frames.
        const uint32_t Frames = static_cast<uint32_t>((Case.Rate * 13 + 9) / 10); // the tools round up
        // A last block that is partly filled still takes its full size: 28665 frames at 1017 a
        // block need 29 blocks, which are 29 x 512 = 14848 bytes of data.
        const uint32_t Blocks = (Frames + Case.SamplesPerBlock - 1) / Case.SamplesPerBlock;
        const uint32_t DataSize = Blocks * Case.BlockAlign;
        char Expected[256];
        // The RIFF size counts what follows it: 4 bytes of "WAVE", 28 of the fmt chunk, 12 of the
        // fact chunk and 8 of the data chunk's header make 52 besides the data. The byte rate is
        // rounded down: 512 x 22050 / 1017 gives 11100.
        std::snprintf(Expected, sizeof(Expected), "RIFF %u WAVE fmt  20 17 %d %d %u %u 4 2 %u fact 4 %u data %u",
                      DataSize + 52, Case.Channels, Case.Rate,
                      static_cast<uint32_t>(uint64_t(Case.BlockAlign) * Case.Rate / Case.SamplesPerBlock),
                      Case.BlockAlign, Case.SamplesPerBlock, Frames, DataSize);
        EXPECT_EQ(SoundTool("header " + Ours), Expected);
        const std::vector<double> Sox = CompareWith("sox", Ours);
        ASSERT_EQ(Sox.size(), 5u);
        // The fact count is what cuts off the padding of the last block: 29 blocks could hold
        // 29493 frames where the sound has 28665.
        EXPECT_EQ(Sox[0], double(Frames) * Case.Channels) << "sox decodes the fact frames as we do";
        EXPECT_EQ(Sox[1], 0) << Case.Rate << " " << Case.Channels;
        const std::vector<double> Ffmpeg = CompareWith("ffmpeg", Ours);
        // The first number covers the stretch both decodings have, so the rest of the last block,
        // which ffmpeg decodes too, doesn't add to it.
        EXPECT_EQ(Ffmpeg[0], double(Frames) * Case.Channels);
        EXPECT_GE(Ffmpeg[2], 35.0) << "ffmpeg rounds each step otherwise, " << Case.Rate << " " << Case.Channels;
        // The comparisons so far show that the decoders agree on the file. Measuring our decoding
        // against the tone itself shows that the compressor kept the sound; at 20 dB the error has
        // a tenth of its amplitude.
        FDecodedPcm Decoded;
        DecodeToRaw(Ours, Folder / "ours.raw", Decoded);
        std::free(Decoded.Samples);
        const double Snr = Numbers(SoundTool("snr_tone " + (Folder / "ours.raw") + " --rate " +
                                             std::to_string(Case.Rate) + " --channels " +
                                             std::to_string(Case.Channels)))[0];
        EXPECT_GE(Snr, 20.0) << Case.Rate << " " << Case.Channels << " " << Case.Bits;
    }
}

TEST_F(LayerDecode, DecompressedAdpcmIsAPcmWaveOfItsFactFrames)
{
    const std::string Pcm = Folder / "pcm.wav", Adpcm = Folder / "adpcm.wav";
    SoundTool("tone " + Pcm + " --rate 22050 --seconds 0.5");
    SoundTool("adpcm " + Pcm + " " + Adpcm);
    // The format is taken before the junk is added, so that its fact count comes from the
    // unchanged file.
    FBytes Bytes = ReadBytes(Adpcm);
    FWaveFormat Format;
    ASSERT_TRUE(AIL_WAV_info(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Format));
    // Bytes past the RIFF size are not the file's.
    Bytes.resize(Bytes.size() + 4000, 0x33);
    FSoundBytes Wave;
    ASSERT_TRUE(AIL_decompress_ADPCM(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Wave)) << AIL_last_error();
    FWaveFormat Out;
    ASSERT_TRUE(AIL_WAV_info(Wave.Data, Wave.Size, Out));
    EXPECT_EQ(Out.FormatTag, WAVE_FORMAT_PCM);
    // Decoding the junk, or the padding of the last block, would make the result longer than this.
    EXPECT_EQ(Out.Frames(), Format.FactFrames);
    EXPECT_EQ(Out.SampleRate, 22050u);
    AIL_mem_free_lock(Wave.Data);
}

TEST_F(LayerDecode, DecodingStopsAtItsCapAndAnEmptySoundFails)
{
    const std::string Pcm = Folder / "pcm.wav";
    SoundTool("tone " + Pcm + " --rate 22050 --seconds 1");
    FBytes Bytes = ReadBytes(Pcm);
    FDecodedPcm Decoded;
    // The last argument caps the frames: 1000 of the 22050 in the file are decoded, and that
    // counts as success.
    ASSERT_TRUE(AIL_decode_to_pcm16(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Decoded, 1000));
    EXPECT_EQ(Decoded.Frames, 1000u);
    std::free(Decoded.Samples);
    // What remains is a plain 44-byte WAVE header. Its last four bytes are the size of the data
    // chunk, set to zero so that the header itself says there are no samples.
    Bytes.resize(44);
    Bytes[40] = Bytes[41] = Bytes[42] = Bytes[43] = 0;
    EXPECT_FALSE(AIL_decode_to_pcm16(Bytes.data(), 44, Decoded));
    EXPECT_STREQ(AIL_last_error(), "The sound is empty");
    // Decoded still held the pointer freed above when the failing call began. The call must clear
    // it, or a caller that frees Samples after a failure would free the block twice.
    EXPECT_EQ(Decoded.Samples, nullptr);
}
}
