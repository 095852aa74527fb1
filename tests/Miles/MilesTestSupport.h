// What the audio tests share: a scratch folder, the sound tool of tests/tools (ffmpeg, sox and
// numpy behind it), files as bytes, and the layer opened on an engine without a device that
// the tests pull the mix from.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Layer/VoAudioLayer.h"

using FBytes = std::vector<uint8_t>;

inline FBytes ReadBytes(const std::filesystem::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return FBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& Path, const void* Data, size_t Size)
{
    std::ofstream File(Path, std::ios::binary);
    File.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

// A folder of this process's own, removed at the end.
class FSoundFolder
{
public:
    FSoundFolder()
        : Path(std::filesystem::temp_directory_path() /
               ("TarvexSound" + std::to_string(getpid()) + "_" + std::to_string(Next++)))
    {
        std::filesystem::create_directories(Path);
    }
    ~FSoundFolder() { std::filesystem::remove_all(Path); }
    std::string operator/(const std::string& Name) const { return (Path / Name).string(); }

private:
    static inline int Next = 0;
    std::filesystem::path Path;
};

// Runs tests/tools/sound_tool.py; its one line of output, or a failure that shows what it said.
inline std::string SoundTool(const std::string& Arguments)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    const std::string Command = std::string(TARVEX_NUMPY_PYTHON) + " " + (Tools ? Tools : "tests/tools") +
                                "/sound_tool.py " + Arguments + " 2>&1";
    std::FILE* Pipe = popen(Command.c_str(), "r");
    std::string Printed;
    char Line[1024];
    while (Pipe && std::fgets(Line, sizeof(Line), Pipe))
        Printed += Line;
    const int Status = Pipe ? pclose(Pipe) : -1;
    EXPECT_EQ(Status, 0) << Command << "\n" << Printed;
    while (!Printed.empty() && Printed.back() == '\n')
        Printed.pop_back();
    return Printed;
}

// The numbers of a line the tool printed.
inline std::vector<double> Numbers(const std::string& Line)
{
    std::istringstream Stream(Line);
    std::vector<double> Values;
    for (double Value; Stream >> Value;)
        Values.push_back(Value);
    return Values;
}

// Waits (at most two seconds) until the stream's decoder thread has Seconds of sound ready past
// its cursor, or the stream ended: an engine without a device pulls its mix faster than the
// stream's pages load, where a device would pull it in real time.
inline void WaitForStream(FLowStream* Stream, double Seconds)
{
    if (!Stream)
        return;
    auto* Source = static_cast<ma_resource_manager_data_source*>(ma_sound_get_data_source(&Stream->Sound));
    const ma_uint64 Wanted = static_cast<ma_uint64>(Seconds * (Stream->SampleRate ? Stream->SampleRate : 48000)) + 64;
    for (int32_t Tries = 0; Tries < 2000; Tries++)
    {
        ma_uint64 Ready = 0;
        ma_resource_manager_data_source_get_available_frames(Source, &Ready);
        if (Ready >= Wanted || ma_sound_at_end(&Stream->Sound))
            return;
        usleep(1000);
    }
}

// The layer's output as an engine without a device at 48000 Hz, stereo; closed at the end.
class FOfflineLayer : public testing::Test
{
protected:
    static constexpr uint32_t RATE = 48000;

    void SetUp() override { ASSERT_TRUE(AIL_open_digital_driver_offline(2, RATE)) << AIL_last_error(); }
    void TearDown() override { AIL_close_digital_driver(); }

    // Pulls Frames frames of the mix (32-bit float, stereo) into a file the tool measures.
    void Mix(const std::string& Path, uint64_t Frames)
    {
        std::vector<float> Out(Frames * 2);
        ma_uint64 Read = 0;
        ASSERT_EQ(ma_engine_read_pcm_frames(AIL_engine(), Out.data(), Frames, &Read), MA_SUCCESS);
        WriteBytes(Path, Out.data(), Out.size() * sizeof(float));
    }

    FSoundFolder Folder;
};
