#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "CoreGlobals.h"
#include "FileTestSupport.h"
#include "VoCmdLine.h"
#include "VoInit.h"

using testing::ElementsAre;
using testing::ExitedWithCode;

namespace
{

class CommandLine : public testing::Test
{
protected:
    void TearDown() override { GCmdLine[0] = 0; }
};

TEST_F(CommandLine, StoresWhatFollowsTheProgramName)
{
    struct FCase
    {
        const char* Whole;
        const char* Stored;
    };
    const FCase Cases[] = {
        {"\"C:\\Game\\System\\Tarvex.exe\" -server", "-server"},
        {"\"/games/My Game/System/Tarvex\" -log \"My Map\"", "-log \"My Map\""},
        {"Tarvex.exe", ""},
        {"\"C:\\My Game\\Tarvex.exe\"", ""},
        {"Tarvex  -two  blanks", " -two  blanks"},
        {"\"unclosed quote -x", ""},
        {"", ""},
    };
    for (const FCase& Case : Cases)
    {
        appStoreCmdLine(Case.Whole);
        EXPECT_STREQ(appCmdLine(), Case.Stored) << Case.Whole;
    }
}

// A line past the buffer keeps whole arguments: the longest go until the rest fits, so that
// the switches after an overlong one still count; a part of one never stays.
TEST_F(CommandLine, LongLineKeepsWholeArguments)
{
    struct FCase
    {
        std::string Arguments;
        std::string Stored;
        int32_t LeftOut;
    };
    const std::string Url = "127.0.0.1?Name=" + std::string(3000, 'N');
    const std::string Filler(1000, 'x');
    const FCase Cases[] = {
        {std::string(4000, 'x'), "", 1},
        {Url + " -HARNESSFRAMES=200 -HARNESS", "-HARNESSFRAMES=200 -HARNESS", 1},
        {Filler + " \"a b\" " + Filler + " -lowmem", "\"a b\" " + Filler + " -lowmem", 1}, // the first of two
        {std::string(1023, 'y'), std::string(1023, 'y'), 0},
    };
    for (const FCase& Case : Cases)
    {
        appStoreCmdLine(("\"Tarvex\" " + Case.Arguments).c_str());
        EXPECT_EQ(appCmdLine(), Case.Stored) << Case.Arguments.substr(0, 40);
        EXPECT_EQ(GCmdLineArgumentsLeftOut, Case.LeftOut) << Case.Arguments.substr(0, 40);
    }
}

class ExitRequest : public testing::Test
{
protected:
    void TearDown() override { GIsRequestingExit = 0; }
    FKeptGlobalDevices Devices;
};

TEST_F(ExitRequest, OrderlyRequestSetsTheFlag)
{
    appRequestExit(0);
    EXPECT_EQ(GIsRequestingExit, 1u);
    EXPECT_THAT(Devices.Log.Texts, ElementsAre("appRequestExit(0)"));
}

TEST_F(ExitRequest, ForcedRequestEndsTheProcess)
{
    EXPECT_EXIT(appRequestExit(1), ExitedWithCode(1), "");
}

// A child that waits for exit requests as the main loop does: it reports each stage on a
// pipe. Started with Ignored set to SIG_IGN (as nohup does), or left as it is.
pid_t StartWaitingChild(int ReportPipe, int Ignored)
{
    const pid_t Child = fork();
    if (Child != 0)
        return Child;
    if (Ignored)
        signal(Ignored, SIG_IGN);
    appInstallInterruptHandler();
    [[maybe_unused]] ssize_t Written = write(ReportPipe, "S", 1);
    // Bounded, so that a child the test has lost ends by itself.
    int32_t Waits = 0;
    while (!GIsRequestingExit && Waits++ < 30000)
        usleep(1000);
    Written = write(ReportPipe, "R", 1);
    while (Waits++ < 60000)
        usleep(1000);
    _exit(2);
}

// The test signals the child from outside, as a user's terminal, a service manager or a lost
// terminal would: the first signal asks for the orderly exit, the second (of any kind) ends it.
TEST_F(ExitRequest, FirstStopSignalAsksSecondEnds)
{
    struct FCase
    {
        int First;
        int Second;
    };
    for (const FCase& Case : {FCase{SIGINT, SIGINT}, FCase{SIGTERM, SIGTERM}, FCase{SIGHUP, SIGHUP},
                              FCase{SIGTERM, SIGINT}})
    {
        SCOPED_TRACE(std::string(strsignal(Case.First)) + ", then " + strsignal(Case.Second));
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        const pid_t Child = StartWaitingChild(Pipe[1], 0);
        ASSERT_GE(Child, 0);
        close(Pipe[1]);
        char Stage = 0;
        ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
        EXPECT_EQ(Stage, 'S');
        kill(Child, Case.First);
        ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
        EXPECT_EQ(Stage, 'R');
        kill(Child, Case.Second);
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        close(Pipe[0]);
        ASSERT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), 1);
    }
}

// A hang-up that the starter ignores (nohup) is still ignored: the child keeps waiting, and an
// interrupt still asks it to end.
TEST_F(ExitRequest, AnIgnoredHangUpStaysIgnored)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = StartWaitingChild(Pipe[1], SIGHUP);
    ASSERT_GE(Child, 0);
    close(Pipe[1]);
    char Stage = 0;
    ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
    kill(Child, SIGHUP);
    pollfd Report{Pipe[0], POLLIN, 0};
    EXPECT_EQ(poll(&Report, 1, 300), 0) << "the hang-up asked for an exit";
    kill(Child, SIGINT);
    ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
    EXPECT_EQ(Stage, 'R');
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    close(Pipe[0]);
}

}
