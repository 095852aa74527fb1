// The sound formats' costs beside references timed in the same run, CPU time against CPU time
// (BenchSupport.h): IMA ADPCM compression of a 60-second 44.1 kHz stereo file beside ffmpeg's
// adpcm_ima_wav encoder on the same file (the goal: ffmpeg's rate), MP3 decoding through the
// audio layer beside ffmpeg decoding to nothing (the goal: at most 1.5 times its time), the
// same MP3 file streamed through a stream voice and mixed by the engine without a device beside
// the same ffmpeg run (the goal: at most 1.5 times its time), and the low-quality halving beside
// a memcpy of the same bytes (the goal: at most 5 times).
// ffmpeg's times are its own "-benchmark" figures (user + system), which leave out its start.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <thread>

#include <unistd.h>

#include "BenchSupport.h"
#include "Layer/VoAudioLayer.h"
#include "VoSoundFormat.h"

namespace
{
constexpr uint32_t RATE = 44100;
constexpr uint32_t CHANNELS = 2;
constexpr uint32_t SECONDS = 60;

const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("SoundBench" + std::to_string(getpid()));

// A minute of two tones and a little noise, as a PCM WAVE file.
FSoundBytes MakeMinute()
{
    std::vector<int16_t> Samples(size_t(RATE) * SECONDS * CHANNELS);
    uint32_t Noise = 1;
    for (size_t i = 0; i < Samples.size(); i++)
    {
        Noise = Noise * 1664525u + 1013904223u;
        const double t = double(i / CHANNELS) / RATE;
        Samples[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * (i % 2 ? 440 : 660) * t) +
                                          static_cast<int32_t>(Noise >> 20) - 2048);
    }
    return BuildPcmWave(Samples.data(), Samples.size() / CHANNELS, CHANNELS, RATE);
}

void WriteFile(const std::filesystem::path& Path, const FSoundBytes& Bytes)
{
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.Data), Bytes.Size);
}

void CompareCompression(const FSoundBytes& Minute)
{
    const std::string In = (Folder / "minute.wav").string(), Out = (Folder / "ffmpeg-adpcm.wav").string();
    CompareInTurn(
        "IMA ADPCM compression of 60 s",
        [&] {
            const char* Error = "";
            FSoundBytes Compressed;
            const double Seconds = CpuSecondsOf([&] { Compressed = CompressImaAdpcm(Minute.Data, Minute.Size, Error); });
            if (!Compressed.Data)
                std::abort();
            std::free(Compressed.Data);
            return Seconds;
        },
        "ffmpeg adpcm_ima_wav", [&] { return FfmpegSeconds("-i " + In + " -c:a adpcm_ima_wav " + Out); }, 1e3, "ms");
}

void CompareMp3Decoding()
{
    const std::string In = (Folder / "minute.wav").string(), Mp3 = (Folder / "minute.mp3").string();
    if (FfmpegSeconds("-i " + In + " -c:a libmp3lame -b:a 192k " + Mp3) < 0.0)
    {
        std::printf("MP3 decoding: ffmpeg could not write the MP3 file\n");
        return;
    }
    std::ifstream File(Mp3, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    CompareInTurn(
        "MP3 decoding of 60 s",
        [&] {
            FDecodedPcm Decoded;
            const double Seconds = CpuSecondsOf(
                [&] { AIL_decode_to_pcm16(Bytes.data(), static_cast<uint32_t>(Bytes.size()), Decoded); });
            if (!Decoded.Samples)
                std::abort();
            std::free(Decoded.Samples);
            return Seconds;
        },
        "ffmpeg -f null", [&] { return FfmpegSeconds("-i " + Mp3 + " -f null -"); }, 1e3, "ms");
}

// Mixes the stream to its end in blocks; before each block the stream's decoder thread is given
// the time it needs (waiting costs no CPU), as a device pulling in real time would. The last
// pages hold less than a block: a block waits at most 50 ms.
void MixStreamToEnd(FLowStream* Stream)
{
    constexpr ma_uint64 BLOCK = 4096;
    std::vector<float> Out(BLOCK * CHANNELS);
    auto* Source = static_cast<ma_resource_manager_data_source*>(ma_sound_get_data_source(&Stream->Sound));
    while (AIL_stream_status(Stream) == SMP_PLAYING)
    {
        for (ma_uint64 Ready = 0, Waits = 0; !ma_sound_at_end(&Stream->Sound) && Waits < 250; Waits++)
        {
            ma_resource_manager_data_source_get_available_frames(Source, &Ready);
            if (Ready >= BLOCK)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ma_uint64 Read = 0;
        ma_engine_read_pcm_frames(AIL_engine(), Out.data(), BLOCK, &Read);
        benchmark::DoNotOptimize(Out.data());
    }
}

void CompareStreaming()
{
    const std::string Mp3 = (Folder / "minute.mp3").string();
    if (!std::filesystem::exists(Mp3) || !AIL_open_digital_driver_offline(CHANNELS, RATE))
    {
        std::printf("MP3 streaming: no MP3 file or no engine without a device\n");
        return;
    }
    CompareInTurn(
        "MP3 streamed and mixed, 60 s",
        [&] {
            return CpuSecondsOf([&] {
                FLowStream* Stream = AIL_open_stream(Mp3.c_str());
                if (!Stream)
                    std::abort();
                AIL_pause_stream(Stream, 0);
                MixStreamToEnd(Stream);
                AIL_close_stream(Stream);
            });
        },
        "ffmpeg -f null", [&] { return FfmpegSeconds("-i " + Mp3 + " -f null -"); }, 1e3, "ms");
    AIL_close_digital_driver();
}

void CompareHalving(const FSoundBytes& Minute)
{
    std::vector<uint8_t> Copy(Minute.Size), Target(Minute.Size);
    CompareInTurn(
        "halving of 60 s",
        [&] {
            std::memcpy(Copy.data(), Minute.Data, Minute.Size);
            return CpuSecondsOf([&] { HalveWaveQuality(Copy.data(), Minute.Size); });
        },
        "the floor, memcpy",
        [&] {
            return CpuSecondsOf([&] {
                std::memcpy(Target.data(), Minute.Data, Minute.Size);
                benchmark::DoNotOptimize(Target.data());
            });
        },
        1e3, "ms");
}
}

int main()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    std::filesystem::create_directories(Folder);
    const FSoundBytes Minute = MakeMinute();
    WriteFile(Folder / "minute.wav", Minute);
    CompareCompression(Minute);
    CompareMp3Decoding();
    CompareStreaming();
    CompareHalving(Minute);
    std::free(Minute.Data);
    std::filesystem::remove_all(Folder);
    return 0;
}
