// The console key from standard input that is a pipe: one byte a poll, none while the pipe is
// empty or at its end. (A terminal's raw mode is driven under tmux by the commandlet test.)
#include <gtest/gtest.h>

#include <unistd.h>

#include "../IpDrvTestSupport.h"

TEST(ConsoleKey, APipeGivesOneKeyAPollAndNoneWhenEmptyOrEnded)
{
    RunInFreshProcess([] {
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        ASSERT_EQ(dup2(Pipe[0], STDIN_FILENO), STDIN_FILENO);
        EXPECT_EQ(PollConsoleKey(), 0);
        ASSERT_EQ(write(Pipe[1], "qR", 2), 2);
        EXPECT_EQ(PollConsoleKey(), 'q');
        EXPECT_EQ(PollConsoleKey(), 'R');
        EXPECT_EQ(PollConsoleKey(), 0);
        ASSERT_EQ(write(Pipe[1], "\xff", 1), 1);
        EXPECT_EQ(PollConsoleKey(), 0xFF);
        close(Pipe[1]);
        EXPECT_EQ(PollConsoleKey(), 0);
        EXPECT_EQ(PollConsoleKey(), 0);
    });
}
