/*
 * Sends console commands to appSystemExec and old files to appPurgeCache, then checks the return
 * value, the output text, the log, the exit flag and the files on disk. SystemCommands opens a
 * configuration cache and installs its own error device before a test body runs. CachePurge adds a
 * folder of files with chosen ages and puts the purge settings in GSys. The exit flag is global,
 * so it is put back to 0 after each test. Commands that end the process run inside EXPECT_EXIT, in
 * a child process, so the test program goes on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL3/SDL_cpuinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FStringOutputDevice.h"
#include "System/VoSystem.h"
#include "SystemObjectTestSupport.h"

using testing::ElementsAre;
using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace
{

// The commands run against a configuration cache of their own, with the test's devices.
class SystemCommands : public FConfigTestBase
{
protected:
    void SetUp() override
    {
        FConfigTestBase::SetUp();
        OpenConfigCache(true);
        GError = &Error;
    }

    void TearDown() override
    {
        // The flag outlives the fixture. Left at 1 by an EXIT or RELAUNCH test, it would fail the
        // check for 0 in UnknownWordsAreNotHandled.
        GIsRequestingExit = 0;
        FConfigTestBase::TearDown();
    }

    UBOOL Exec(const char* Command) { return appSystemExec(Command, Output); }
    const std::vector<std::string>& Errors() const { return Error.Texts; }

    FKeepingErrorDevice Error;
    FStringOutputDevice Output;
};

TEST_F(SystemCommands, ExitAndQuitAskForAnOrderlyExit)
{
    // The three spellings show that case is ignored, leading blanks are skipped and words after
    // the command do no harm.
    for (const char* Command : {"EXIT", "quit", "  Exit now"})
    {
        // Flag, output and log are cleared each round, or the results of the first command would
        // stand in for those of the next.
        GIsRequestingExit = 0;
        Output.Empty();
        Log().Texts.clear();
        EXPECT_EQ(Exec(Command), 1u) << Command;
        EXPECT_EQ(GIsRequestingExit, 1u);
        EXPECT_STREQ(*Output, "Closing by request");
        EXPECT_THAT(Log().Texts, ElementsAre("appRequestExit(0)"));
    }
}

TEST_F(SystemCommands, UnknownWordsAreNotHandled)
{
    // A matching prefix is not enough: EXITS begins with EXIT and still returns 0. DEBUG needs a
    // known second word, set apart by a blank.
    for (const char* Command : {"EXITS", "QUITTER", "DEBUG", "DEBUG NOTHING", "DEBUGCRASH", "MEMSTATS", "", "RELAUNCHED"})
        EXPECT_EQ(Exec(Command), 0u) << Command;
    EXPECT_EQ(GIsRequestingExit, 0u);
    EXPECT_STREQ(*Output, "");
}

TEST_F(SystemCommands, MemstatReportsTheMachinesMemory)
{
    EXPECT_EQ(Exec("MEMSTAT"), 1u);
    // SDL reports the memory in MiB, so a machine with 16384 prints 16777216K.
    EXPECT_EQ(std::string(*Output), "Memory total: Phys=" + std::to_string(SDL_GetSystemRAM() * 1024) + "K");
}

TEST_F(SystemCommands, ConfighashDumpsTheCache)
{
    EXPECT_EQ(Exec("CONFIGHASH"), 1u);
    EXPECT_GT(Output.Len(), 0);
}

TEST_F(SystemCommands, DebugCrashIsAFatalError)
{
    EXPECT_EXIT(Exec("debug crash"), testing::ExitedWithCode(1), "Tarvex crashed at your request");
}

// The program starts itself again; this test program with a filter that runs no test.
TEST_F(SystemCommands, RelaunchFlushesStartsAgainAndExits)
{
    GConfig->SetString("Test", "Key", "Flushed");
    // The filter excludes all tests, so the new process ends at once. Without it that process
    // would reach this test and start yet another.
    EXPECT_EQ(Exec("RELAUNCH --gtest_filter=-*"), 1u);
    // Nothing in the test writes the file after SetString, so the key can only be there because
    // the command flushed the cache.
    EXPECT_THAT(ReadFileBytes(PathOf("Main.ini")), HasSubstr("Key=Flushed"));
    EXPECT_EQ(Log().Texts.front(), "Relaunch: --gtest_filter=-*");
    EXPECT_EQ(GIsRequestingExit, 1u);
    EXPECT_STREQ(*Output, "Closing by request");
}

// An allocator that gives eight blocks and then ends the process, telling by its exit code
// whether every block was what EATMEM asks for. Other storage (the output's text) is the C
// runtime's, as the test program's allocator gives it.
class FEatenAllocator : public FMalloc
{
public:
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        // Right never returns to true. A wrong size or tag in block 3 still gives exit code 4 at
        // block 8.
        Right = Right && Count == 65536 && std::string(Tag) == "EatMem";
        // The eighth request does not return, which is what ends the allocation loop. _exit skips
        // the exit handlers and static destructors.
        if (++Blocks == 8)
            _exit(Right ? 3 : 4);
        return std::malloc(Count);
    }
    void* Realloc(void* Ptr, uint32_t Count, const char*) override { return std::realloc(Ptr, Count); }
    void Free(void* Ptr) override { std::free(Ptr); }
    void DumpAllocs() override {}
    void HeapCheck() override {}
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return 0; }

private:
    int32_t Blocks = 0;
    bool Right = true;
};

TEST_F(SystemCommands, DebugEatmemAllocatesUntilTheAllocatorGivesOut)
{
    // GMalloc is replaced in the child process only, so the other tests keep their allocator.
    EXPECT_EXIT(
        {
            static FEatenAllocator Eaten;
            GMalloc = &Eaten;
            Exec("DEBUG EATMEM");
        },
        ExitedWithCode(3), "");
}

class CachePurge : public SystemCommands
{
protected:
    void SetUp() override
    {
        SystemCommands::SetUp();
        std::filesystem::create_directory(PathOf("Cache"));
    }

    // The settings of the system object that drive the purge.
    void Configure(int32_t PurgeCacheDays)
    {
        GSys->PurgeCacheDays = PurgeCacheDays;
        GSys->CachePath = CacheFolder().c_str();
        GSys->CacheExt = ".uxx";
    }

    FTestSystemObject System;

    std::string CacheFolder() { return PathOf("Cache"); }

    // A file in the cache folder, last written Seconds ago (set by touch).
    void MakeCacheFile(const std::string& Name, int64_t Seconds)
    {
        const std::string Path = CacheFolder() + "/" + Name;
        WriteFileBytes(Path, "data");
        // The time is set after the write, since writing would make the file new again. touch
        // reads @ and a number as seconds since the epoch.
        RunTool("touch -d @" + std::to_string(std::time(nullptr) - Seconds) + " '" + Path + "'");
    }

    std::vector<std::string> CacheFiles()
    {
        // The directory iterator gives no fixed order, so a test expecting several names has to
        // compare them unordered.
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(CacheFolder()))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

    static constexpr int64_t Day = 86400;
};

TEST_F(CachePurge, DeletesTemporaryFilesAndFilesOlderThanTheLimit)
{
    Configure(30);
    MakeCacheFile("Fresh.tmp", 0);
    MakeCacheFile("Old.tmp", 100 * Day);
    // Age counts in whole days: 30 days and 23 hours is 30, not above the limit, while 31 days is.
    // Other.u stays despite its age because its extension is not CacheExt.
    MakeCacheFile("Kept.uxx", 30 * Day + 23 * 3600);
    MakeCacheFile("Outdated.uxx", 31 * Day);
    MakeCacheFile("Other.u", 100 * Day);
    appPurgeCache();
    EXPECT_THAT(CacheFiles(), UnorderedElementsAre("Kept.uxx", "Other.u"));
    EXPECT_THAT(Log().Texts, ElementsAre("Deleting temporary file: " + CacheFolder() + "\\Fresh.tmp",
                                         "Deleting temporary file: " + CacheFolder() + "\\Old.tmp",
                                         "Purging outdated file from cache: " + CacheFolder() +
                                             "\\Outdated.uxx (31 days old)"));
}

TEST_F(CachePurge, NoLimitKeepsEveryCacheFile)
{
    // A limit of 0 turns off the purge by age, but temporary files still go.
    Configure(0);
    MakeCacheFile("Old.tmp", 100 * Day);
    MakeCacheFile("Ancient.uxx", 1000 * Day);
    appPurgeCache();
    EXPECT_THAT(CacheFiles(), ElementsAre("Ancient.uxx"));
}

}
