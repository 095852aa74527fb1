#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(CommandLine, LongLineIsCutToItsBuffer)
{
    const std::string Arguments(4000, 'x');
    appStoreCmdLine(("\"Tarvex\" " + Arguments).c_str());
    EXPECT_EQ(appCmdLine(), Arguments.substr(0, CMD_LINE_SIZE - 1));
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
// pipe, and the test signals it from outside as a user's terminal would.
TEST_F(ExitRequest, FirstInterruptAsksSecondEnds)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
    {
        appInstallInterruptHandler();
        [[maybe_unused]] ssize_t Written = write(Pipe[1], "S", 1);
        // Bounded, so that a child the test has lost ends by itself.
        int32_t Waits = 0;
        while (!GIsRequestingExit && Waits++ < 30000)
            usleep(1000);
        Written = write(Pipe[1], "R", 1);
        while (Waits++ < 60000)
            usleep(1000);
        _exit(2);
    }
    close(Pipe[1]);
    char Stage = 0;
    ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
    EXPECT_EQ(Stage, 'S');
    kill(Child, SIGINT);
    ASSERT_EQ(read(Pipe[0], &Stage, 1), 1);
    EXPECT_EQ(Stage, 'R');
    kill(Child, SIGINT);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    close(Pipe[0]);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 1);
}

}
