#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_cpuinfo.h>
#include <SDL3/SDL_log.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "VoConfig.h"
#include "VoName.h"
#include "VoObjBas.h"
#include "VoPlatform.h"

using testing::Contains;
using testing::ElementsAre;
using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

namespace
{

// The text with only ASCII letters and digits, and no line end.
std::string LettersAndDigits(const std::string& Text)
{
    std::string Kept;
    for (const char C : Text)
        if (appIsLetterOrDigit(C))
            Kept += C;
    return Kept;
}

std::string Trimmed(std::string Text)
{
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
        Text.pop_back();
    return Text;
}

TEST(PlatformNames, DescribeThisProgramAndMachine)
{
    const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(appExecutablePath(), Executable.string());
    EXPECT_EQ(appBaseDir(), Executable.parent_path().string() + "/");
    EXPECT_STREQ(appProgramName(), "CoreTests");
    EXPECT_EQ(appComputerName(), LettersAndDigits(RunTool("uname -n")));
    EXPECT_EQ(appUserName(), LettersAndDigits(RunTool("id -un")));
}

TEST(PlatformClock, MeasuresSleeps)
{
    const double Start = appSeconds();
    const uint32_t StartCycles = appCycles();
    appSleep(0.02f);
    const double Slept = appSeconds() - Start;
    EXPECT_GE(Slept, 0.02);
    // A short difference of the cycle counter survives its wrap.
    EXPECT_NEAR((appCycles() - StartCycles) * GSecondsPerCycle, appSeconds() - Start, 0.01);
}

// Times the program logs or keeps come from the harness's fixed clock while it runs one.
TEST(PlatformClock, TheHarnessClockStandsInForTheRealOne)
{
    const UBOOL WasOn = GFixedClockOn;
    const double WasTime = GFixedClock;
    GFixedClockOn = 1;
    GFixedClock = 12.5;
    EXPECT_EQ(appClockSeconds(), 12.5);
    GFixedClockOn = 0;
    const double Real = appSeconds();
    EXPECT_GE(appClockSeconds(), Real);
    GFixedClockOn = WasOn;
    GFixedClock = WasTime;
}

TEST(PlatformClock, NoWaitForNothing)
{
    for (const float Seconds : {0.0f, -1.0f, -INFINITY, NAN})
        appSleep(Seconds);
}

TEST(PlatformGuid, EveryGuidIsNew)
{
    const FGuid First = appCreateGuid();
    const FGuid Second = appCreateGuid();
    EXPECT_NE(First, Second);
    EXPECT_NE(First, FGuid());
}

class PlatformServices : public FConfigTestBase
{
protected:
    bool Logged(const std::string& Text) { return std::ranges::count(Log().Texts, Text) > 0; }
};

TEST_F(PlatformServices, ClipboardRoundTripsProgramText)
{
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO));
    appClipboardCopy("Gr\xFC\xDF" "e \x80 5");
    EXPECT_STREQ(*appClipboardPaste(), "Gr\xFC\xDF" "e \x80 5");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

TEST_F(PlatformServices, ClipboardWithoutVideoLogsAndPastesNothing)
{
    appClipboardCopy("text");
    ASSERT_EQ(Log().Texts.size(), 1u);
    EXPECT_THAT(Log().Texts[0], StartsWith("Could not copy to the clipboard: "));
    EXPECT_STREQ(*appClipboardPaste(), "");
}

// The started shell writes how many arguments it got and the first one (an empty IFS keeps
// it whole without quotes, which the parameters' own quoting could not hold).
TEST_F(PlatformServices, ProcessGetsQuotedParameterWhole)
{
    const std::string Output = PathOf("Arguments.txt");
    const std::string Script = "IFS=; printf '%s|%s' $# $1 > " + Output;
    const std::string Parameters = "-c \"" + Script + "\" sh \"a path/with blanks\" second";
    EXPECT_EQ(appCreateProc("/bin/sh", Parameters.c_str()), 1u);
    EXPECT_TRUE(Logged("CreateProc /bin/sh " + Parameters));
    for (int32_t Wait = 0; Wait < 200 && ReadFileBytes(Output).empty(); Wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFileBytes(Output), "2|a path/with blanks");
}

TEST_F(PlatformServices, ProcessThatCannotStartIsLogged)
{
    const std::string Missing = PathOf("NoSuchProgram");
    EXPECT_EQ(appLaunchProcess(Missing.c_str(), "-x"), 0u);
    ASSERT_EQ(Log().Texts.size(), 1u);
    EXPECT_THAT(Log().Texts[0], StartsWith("Could not start " + Missing + ": "));
}

// With no URL handler on the search path the URL cannot open.
TEST_F(PlatformServices, UrlThatCannotOpenReportsUrlFailed)
{
    const std::string SavedPath = getenv("PATH");
    setenv("PATH", PathOf("").c_str(), 1);
    FString Error = "untouched";
    appLaunchURL("http://example.invalid/", "-new", &Error);
    setenv("PATH", SavedPath.c_str(), 1);
    EXPECT_TRUE(Logged("LaunchURL http://example.invalid/ -new"));
    EXPECT_STREQ(*Error, "UrlFailed");
}

TEST_F(PlatformServices, TemporaryNamesSkipFilesInUse)
{
    const std::string Folder = PathOf("");
    char Name[256];
    appCreateTempFilename(Folder.c_str(), Name, sizeof(Name));
    EXPECT_THAT(Name, MatchesRegex(Folder + "[0-9A-F]{4}\\.tmp"));
    // The next number is in use, the one after that is empty: taken.
    const unsigned Next = std::stoul(std::string(Name + Folder.size(), 4), nullptr, 16) + 1;
    char Busy[256];
    char Empty[256];
    std::snprintf(Busy, sizeof(Busy), "%s%04X.tmp", Folder.c_str(), Next);
    std::snprintf(Empty, sizeof(Empty), "%s%04X.tmp", Folder.c_str(), Next + 1);
    WriteFileBytes(Busy, "in use");
    WriteFileBytes(Empty, "");
    appCreateTempFilename(Folder.c_str(), Name, sizeof(Name));
    EXPECT_STREQ(Name, Empty);
}

TEST_F(PlatformServices, DetectionNamesTheSystemAndProcessor)
{
    appDetectPlatform();
    ASSERT_GE(Log().Texts.size(), 1u);
    EXPECT_THAT(Log().Texts[0], StartsWith("Detected: Linux " + Trimmed(RunTool("uname -r")) + " (Build: "));
    EXPECT_EQ(Log().Events[0], NAME_Init);
    const std::string Model = Trimmed(RunTool("grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | cut -c2-"));
    if (!Model.empty())
    {
        EXPECT_THAT(Log().Texts, Contains("CPU: " + Model));
    }
}

// The platform start changes process-wide state (signal handler, name flags, SDL's log
// output, the random seed) and makes the system object, so it runs in a fresh child, where
// the object system starts as Core start-up starts it.
class PlatformStart : public PlatformServices
{
protected:
    [[noreturn]] void StartAndCheckLines()
    {
        FName::StaticInit();
        GConfig = FConfigCacheIni::Factory();
        GConfig->Init(PathOf("System.ini").c_str(), PathOf("User.ini").c_str());
        UObject::InitObjectSubsystem();
        Log().Texts.clear();
        appStartPlatform();
        SDL_Log("hello %s", "\xC3\xBC");
        GLog->Logf(NAME_DevNet, "dropped");
        GLog->Logf(NAME_DevLoad, "dropped");
        appRestoreLogOutput();
        SDL_Log("not bridged");
        const int32_t Megabytes = SDL_GetSystemRAM();
        const std::vector<std::string> Expected = {
            std::string("Computer: ") + appComputerName(),
            std::string("User: ") + appUserName(),
            "Memory total: Phys=" + std::to_string(std::clamp(Megabytes, 16, 2047) * 1024) + "K",
            "Memory: " + std::to_string(Megabytes) + " MB in the system",
            std::string("Memory System: ") + (Megabytes > 65 ? "High" : "Low"),
            "Processors=" + std::to_string(std::max(1, SDL_GetNumLogicalCPUCores())),
            "SDL info: hello \xFC",
        };
        const bool AsExpected = Log().Texts == Expected;
        // This child ran the fixture afresh, its folder with it, and _exit skips the teardown
        // that would remove it.
        std::filesystem::remove_all(Folder.Path());
        _exit(AsExpected ? 0 : 2);
    }
};

TEST_F(PlatformStart, LogsMachineAndBridgesSdlLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteFileBytes(PathOf("System.ini"), "[Core.System]\r\nSuppress=DevNet\r\nSuppress=DevLoad\r\n");
    EXPECT_EXIT(StartAndCheckLines(), ExitedWithCode(0), "");
}

}
