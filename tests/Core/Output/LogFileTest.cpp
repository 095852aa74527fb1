/*
 * Checks the log file device by the bytes it leaves on disk and the lines it hands to GLogHook.
 * The tests set GCmdLine first, since the file's path comes from it, then log through an
 * FOutputDeviceFile that is destroyed before the bytes are read back, because its end writes the
 * closing line. The fixture swaps the global file manager, hook, error flag and command line for
 * its own and restores or clears them afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <regex>

#include "CoreGlobals.h"
#include "FFileManagerStd.h"
#include "FOutputDeviceFile.h"
#include "FileTestSupport.h"
#include "VoCmdLine.h"
#include "VoFile.h"
#include "VoName.h"
#include "VoText.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
// The folder of the running test program: the log's base directory.
fs::path ProgramFolder()
{
    // The kernel keeps this link to the running binary, so the result does not depend on the
    // working directory.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::vector<std::string> SplitCrLfLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    // For "a\r\nb\r\n" Start goes 0, 3, 6 and ends at the text's size. For "a\r\nb" it stops at 3
    // of 4: the tail is left out and the check below fails.
    for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.push_back(Text.substr(Start, End - Start));
    EXPECT_EQ(Start, Text.size()) << "the last line is not ended with CR LF";
    return Lines;
}

bool IsStampedLine(const std::string& Line, const std::string& Start)
{
    static const std::regex Stamp("[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    // The prefix test must come first, as substr throws when Start is longer than Line.
    // regex_match takes the whole rest, so nothing may follow the stamp; only its shape counts,
    // and 99/99/99 99:99:99 would pass.
    return Line.starts_with(Start) && std::regex_match(Line.substr(Start.size()), Stamp);
}

class LogFile : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!FName::GetInitialized())
        {
            FName::StaticInit();
            OwnNameTable = true;
        }
        GFileManager = &Files;
        GLogHook = nullptr;
        GIsCriticalError = 0;
        appStrncpy(SavedCommandLine, GCmdLine, sizeof(SavedCommandLine));
    }

    void TearDown() override
    {
        GIsCriticalError = 0;
        // A test left by an exception may still have the hook on its own local device, which is
        // gone by now.
        GLogHook = nullptr;
        GFileManager = SavedFileManager;
        appStrncpy(GCmdLine, SavedCommandLine, sizeof(GCmdLine));
        if (OwnNameTable)
            FName::StaticExit();
    }

    static void SetCommandLine(const std::string& Line) { appStrncpy(GCmdLine, Line.c_str(), sizeof(GCmdLine)); }

    // Writes the lines through a device that lives only for the call, so the file is closed.
    static void LogThroughFreshDevice(std::initializer_list<std::pair<EName, const char*>> Lines)
    {
        FOutputDeviceFile Device;
        for (const auto& [Event, Text] : Lines)
            Device.Logf(Event, "%s", Text);
    }

    FFileTestFolder Temp;
    FFileManagerStd Files;
    // Initialised when the fixture is constructed, before SetUp replaces the global.
    FFileManager* SavedFileManager = GFileManager;
    char SavedCommandLine[sizeof(GCmdLine)];
    bool OwnNameTable = false;
};

TEST_F(LogFile, AbsLogNamesTheWholePathAndLinesEndWithCrLf)
{
    SetCommandLine("-server ABSLOG=" + (Temp / "Run.log") + " -nosound");
    LogThroughFreshDevice({{NAME_Log, "first"}, {NAME_Warning, "careful"}, {NAME_Init, "text\nwith a line feed"}});
    const std::vector<std::string> Lines = SplitCrLfLines(ReadFileBytes(Temp / "Run.log"));
    // The opening line, the three logged ones and the closing line.
    ASSERT_EQ(Lines.size(), 5u);
    EXPECT_PRED2(IsStampedLine, Lines[0], "Log: Log file open, ");
    EXPECT_EQ(Lines[1], "Log: first");
    EXPECT_EQ(Lines[2], "Warning: careful");
    EXPECT_EQ(Lines[3], "Init: text\\x0awith a line feed") << "a text's own line feed ends no line";
    EXPECT_PRED2(IsStampedLine, Lines[4], "Log: Log file closed, ");
}

TEST_F(LogFile, LogNamesAFileInTheBaseDirectoryAndWinsOverAbsLog)
{
    const std::string Name = "VoLogFileTest-" + std::to_string(getpid()) + ".log";
    // "LOG=" is also the tail of "ABSLOG=", which stands first here, so a plain search for it
    // would pick up the wrong path.
    SetCommandLine("ABSLOG=" + (Temp / "abs.log") + " LOG=" + Name);
    LogThroughFreshDevice({{NAME_Log, "line"}});
    const fs::path Expected = ProgramFolder() / Name;
    const std::string Text = ReadFileBytes(Expected);
    // This file lies beside the program and not in Temp, so it is removed before a check can end
    // the test.
    fs::remove(Expected);
    EXPECT_TRUE(Text.starts_with("Log: Log file open, ")) << Text;
    EXPECT_FALSE(fs::exists(Temp / "abs.log"));
}

TEST_F(LogFile, WithoutSettingsTheFileIsNamedAfterTheProgram)
{
    SetCommandLine("-nosound");
    LogThroughFreshDevice({{NAME_Log, "line"}});
    const fs::path Expected = ProgramFolder() / "CoreTests.log";
    const std::string Text = ReadFileBytes(Expected);
    fs::remove(Expected);
    EXPECT_TRUE(Text.starts_with("Log: Log file open, ")) << Text;
    EXPECT_NE(Text.find("Log: line\r\n"), std::string::npos);
}

TEST_F(LogFile, TheHookSeesEveryLineAndTheFileAllButTitles)
{
    SetCommandLine("ABSLOG=" + (Temp / "Run.log"));
    FKeepingDevice Hook;
    GLogHook = &Hook;
    LogThroughFreshDevice({{NAME_Title, "window title"}, {NAME_Log, "line"}});
    GLogHook = nullptr;
    // The title came first, yet the hook's first text is the opening line: a title opens the file
    // too, though it is not written there.
    ASSERT_EQ(Hook.Texts.size(), 4u);
    EXPECT_TRUE(Hook.Texts[0].starts_with("Log file open, "));
    EXPECT_EQ(Hook.Texts[1], "window title");
    EXPECT_EQ(Hook.Texts[2], "line");
    EXPECT_TRUE(Hook.Texts[3].starts_with("Log file closed, "));
    EXPECT_THAT(Hook.Events, ElementsAre(NAME_Log, NAME_Title, NAME_Log, NAME_Log));
    EXPECT_EQ(ReadFileBytes(Temp / "Run.log").find("window title"), std::string::npos);
}

TEST_F(LogFile, ASuppressedCategoryNeitherOpensTheFileNorReachesTheHook)
{
    SetCommandLine("ABSLOG=" + (Temp / "Run.log"));
    FKeepingDevice Hook;
    GLogHook = &Hook;
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    {
        FOutputDeviceFile Device;
        // Calls Serialize directly, so that the device's own check is tested and not the one in
        // Log.
        Device.Serialize("dropped", NAME_DevNet);
        EXPECT_FALSE(fs::exists(Temp / "Run.log"));
        EXPECT_THAT(Hook.Texts, IsEmpty());
        Device.Log(NAME_Log, "kept");
    }
    FName(NAME_DevNet).ClearFlags(RF_Suppress);
    GLogHook = nullptr;
    const std::vector<std::string> Lines = SplitCrLfLines(ReadFileBytes(Temp / "Run.log"));
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[1], "Log: kept");
}

TEST_F(LogFile, AFileThatCannotBeCreatedIsNeverTriedAgain)
{
    SetCommandLine("ABSLOG=" + (Temp / "later/Run.log"));
    FKeepingDevice Hook;
    GLogHook = &Hook;
    {
        FOutputDeviceFile Device;
        Device.Log("first");
        // With the folder in place a second try would succeed, so the missing file shows that none
        // was made.
        fs::create_directory(Temp.Path() / "later");
        Device.Log("second");
    }
    GLogHook = nullptr;
    EXPECT_FALSE(fs::exists(Temp / "later/Run.log"));
    EXPECT_THAT(Hook.Texts, ElementsAre("first", "second"));
}

class FThrowingDevice : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override { throw 1; }
};

// While a fatal error is handled, a failure inside a write must not unwind the error path.
TEST_F(LogFile, UnderAFatalErrorAFailingWriteIsSwallowed)
{
    SetCommandLine("ABSLOG=" + (Temp / "Run.log"));
    FThrowingDevice Hook;
    {
        FOutputDeviceFile Device;
        // Opens the file while no hook can throw.
        Device.Log("before");
        GLogHook = &Hook;
        EXPECT_ANY_THROW(Device.Log("plain"));
        GIsCriticalError = 1;
        EXPECT_NO_THROW(Device.Log("during the error"));
        // Must precede the device's end, whose closing line goes to the hook as well.
        GLogHook = nullptr;
    }
    const std::string Text = ReadFileBytes(Temp / "Run.log");
    EXPECT_NE(Text.find("Log: during the error\r\n"), std::string::npos);
    EXPECT_NE(Text.find("Log: Log file closed, "), std::string::npos);
}
}
