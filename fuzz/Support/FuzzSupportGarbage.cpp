// Garbage collected in turn. A fault that only the collection meets (an object left
// half-read, a reference left dangling) shows in the collection after the input that caused
// it, and libFuzzer keeps only the input it was running: the one that ended the batch. So
// the inputs of a batch are written out just before its collection and removed once it
// returns; a collection that ends the run leaves them beside the crash, where a replay,
// which collects after every input, finds the one that fails alone.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "VoObjBas.h"

namespace
{
constexpr int32_t INPUTS_PER_COLLECTION = 64;

std::vector<std::vector<uint8_t>> GUncollectedInputs;

// TARVEX_FUZZ_UNCOLLECTED names where a batch is written (the current folder without it);
// each process writes its own, as a fork run's do side by side.
std::filesystem::path UncollectedFolder()
{
    const char* Folder = std::getenv("TARVEX_FUZZ_UNCOLLECTED");
    return std::filesystem::path(Folder ? Folder : ".") / ("uncollected-" + std::to_string(getpid()));
}

void WriteUncollectedInputs(const std::filesystem::path& Folder)
{
    std::filesystem::create_directories(Folder);
    for (size_t i = 0; i < GUncollectedInputs.size(); i++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "input-%02zu", i);
        std::ofstream(Folder / Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(GUncollectedInputs[i].data()),
                   std::streamsize(GUncollectedInputs[i].size()));
    }
}

// A replay runs one input a batch: the input at hand is the one to blame, as libFuzzer keeps it.
void CollectGarbage()
{
    const std::filesystem::path Folder = UncollectedFolder();
    if (!GFuzzReplaying && !GUncollectedInputs.empty())
        WriteUncollectedInputs(Folder);
    UObject::GarbageCollect(RF_Native);
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
    GUncollectedInputs.clear();
}
}

bool GFuzzReplaying = false;

int32_t UncollectedInputCount()
{
    return int32_t(GUncollectedInputs.size());
}

void CollectGarbageInTurn(const uint8_t* Data, size_t Size)
{
    static bool CollectsAtExit = false;
    if (!CollectsAtExit)
        CollectsAtExit = std::atexit(CollectGarbage) == 0;
    GUncollectedInputs.emplace_back(Data, Data + Size);
    if (UncollectedInputCount() < (GFuzzReplaying ? 1 : INPUTS_PER_COLLECTION))
        return;
    CollectGarbage();
}
