// The commandlets' Main in the test's process, with standard input a pipe that holds the key:
// each server comes up from its ini file, runs until the written Q and says its statistics.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ServerTestSupport.h"

namespace
{
// Standard input becomes a pipe holding Keys.
void FeedConsole(const char* Keys)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // Replaces standard input for the whole process, which is why the tests call this inside
    // RunInFreshProcess.
    ASSERT_EQ(dup2(Pipe[0], STDIN_FILENO), STDIN_FILENO);
    // The keys are written before anyone reads them; so few bytes fit in the pipe's buffer, and
    // the write doesn't block.
    ASSERT_EQ(write(Pipe[1], Keys, strlen(Keys)), static_cast<ssize_t>(strlen(Keys)));
    // With the write end closed, a reader that has used up the keys meets the end of input instead
    // of waiting.
    close(Pipe[1]);
}

template<class TCommandlet> int32_t RunCommandlet(const std::string& Parms)
{
    // Builds the commandlet as an object in the transient package and calls its Main directly, so
    // the result is exactly what Main returns.
    auto* Commandlet = static_cast<UCommandlet*>(UObject::ConstructObject(
        TCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    return Commandlet->Main(Parms.c_str());
}

// Compares whole lines: a line with anything before or after the text doesn't count.
bool Said(const FKeepingFeedback& Console, const std::string& Line)
{
    return std::find(Console.Texts.begin(), Console.Texts.end(), Line) != Console.Texts.end();
}
} // namespace

TEST(ServerCommandlets, TheMasterServerRunsUntilAWrittenQ)
{
    RunInFreshProcess([] {
        FIpDrvRun Objects;
        FKeepingFeedback Console;
        // Set before Main runs, since the lines checked below are read from this device.
        GWarn = &Console;
        // The first key is no command and must not end the run; the second shows that a small q
        // does.
        FeedConsole("xq");
        const std::string Ini = Objects.Run.Folder / "Master.ini";
        WriteFileBytes(Ini, "[MasterServer]\r\nOperationMode=TextFile\r\nListenPort=0\r\n");
        // The ini path ends at the space: the expected loading line names the path without the
        // option after it.
        EXPECT_EQ(RunCommandlet<UMasterServerCommandlet>(Ini + " -other"), 1);
        for (const std::string& Line : std::vector<std::string>{"UMasterServerCommandlet: Tarvex Engine Master Server", "!! Loading Config: " + Ini,
                                       "   Operation Mode: TextFile", "!! Listening for and servicing messages.",
                                       std::string("!! Cleaning up and exiting."), std::string("!! Session statistics."),
                                       std::string("   Messages Serviced: 0")})
            EXPECT_TRUE(Said(Console, Line)) << Line;
    });
}

TEST(ServerCommandlets, TheUpdateServerRunsUntilAWrittenQAndReadsItsDefaultIni)
{
    RunInFreshProcess([] {
        FIpDrvRun Objects;
        FKeepingFeedback Console;
        GWarn = &Console;
        // The reload key comes first, so one run shows both the reload and the exit.
        FeedConsole("rq");
        // With no parameters the server falls back on UpdateServer.ini, and it runs although the
        // test writes no such file.
        EXPECT_EQ(RunCommandlet<UUpdateServerCommandlet>(""), 1);
        for (const char* Line : {"Init: Config File: UpdateServer.ini", "Status: Reloading settings.",
                                 "Status: Cleaning up and exiting.", "  Bytes Sent:        0"})
            EXPECT_TRUE(Said(Console, Line)) << Line;
    });
}
