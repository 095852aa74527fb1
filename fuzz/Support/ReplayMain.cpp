// The replay driver: the entry of a fuzz target in the normal build, where no libFuzzer is
// linked. It runs the target once on every file of the folders (or on the files) it is
// given, in name order, so a test run replays each seed and each regression input exactly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace
{
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& Where)
{
    std::vector<std::filesystem::path> Inputs;
    if (!std::filesystem::is_directory(Where))
        return {Where};
    for (const auto& Entry : std::filesystem::directory_iterator(Where))
    {
        // Dot files keep empty folders in the repository; they are no inputs.
        if (Entry.is_regular_file() && Entry.path().filename().string()[0] != '.')
            Inputs.push_back(Entry.path());
    }
    std::sort(Inputs.begin(), Inputs.end());
    return Inputs;
}
}

int main(int argc, char** argv)
{
    GFuzzReplaying = true;
    LLVMFuzzerInitialize(&argc, &argv);
    int Replayed = 0;
    for (int i = 1; i < argc; i++)
    {
        if (!std::filesystem::exists(argv[i]))
        {
            std::fprintf(stderr, "No such input or folder: %s\n", argv[i]);
            return 1;
        }
        for (const std::filesystem::path& Input : InputsOf(argv[i]))
        {
            std::ifstream File(Input, std::ios::binary);
            const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "Replaying %s (%zu bytes)\n", Input.c_str(), Bytes.size());
            // A zero-length vector may have no storage; libFuzzer never passes null either.
            static const uint8_t Empty = 0;
            LLVMFuzzerTestOneInput(Bytes.empty() ? &Empty : Bytes.data(), Bytes.size());
            Replayed++;
        }
    }
    std::fprintf(stderr, "Replayed %i inputs\n", Replayed);
    return 0;
}
