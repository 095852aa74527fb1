// The update server in the test's process over real UDP sockets on 127.0.0.1: answers in token
// order, its log file, reloads, and what it does without its settings.
#include <gtest/gtest.h>

#include <regex>

#include "ServerTestSupport.h"

namespace
{
using FAnswers = std::vector<std::string>;
using FPairs = std::vector<std::pair<std::string, std::string>>;

// Keys and responses are numbered from 0, so the first pair becomes Key(0)=Version and
// Response(0)=338. With WithCount false the pairs are still written and just NumPairs is left out.
std::string UpdateIni(int32_t Port, const std::string& LogFile, const FPairs& Pairs,
                      bool WithCount = true)
{
    std::string Text = "[UpdateServer]\r\nPort=" + std::to_string(Port) + "\r\nLogFile=" + LogFile + "\r\n[KeyResponsePairs]\r\n";
    if (WithCount)
        Text += "NumPairs=" + std::to_string(Pairs.size()) + "\r\n";
    for (size_t i = 0; i < Pairs.size(); i++)
        Text += "Key(" + std::to_string(i) + ")=" + Pairs[i].first + "\r\nResponse(" + std::to_string(i) + ")=" +
                Pairs[i].second + "\r\n";
    return Text;
}

// An update server on a port of the system's choice with its ini file and log file in the
// run's folder.
struct FUpdateRun
{
    explicit FUpdateRun(const FPairs& Pairs, bool WithCount = true,
                        const std::string& Log = "")
        : LogFile(Log.empty() ? Run.Folder() + "/Update.log" : Log),
          Ini(Run.WriteIni("Update.ini", UpdateIni(0, LogFile, Pairs, WithCount)))
    {
        // The ini asks for port 0, so the real port is known only once Start has bound the socket.
        Server.Start(Ini.c_str());
        Port = PortOf(Server.UdpSocket);
    }

    // The answers to one request.
    std::vector<std::string> Ask(const std::string& Request, int32_t Key = 0)
    {
        Client.SendTo(Port, BytesOf(Request));
        // Step runs once per request, so the datagram has to be waiting at the server's socket
        // before it. If it never arrives, Step still runs and the result is an empty list.
        WaitFor([&] { return WaitReadable(Server.UdpSocket, 0) > 0; });
        Server.Step(Key);
        std::vector<std::string> Answers;
        // Each answer is a datagram of its own; the loop ends at the first receive that gives
        // nothing.
        while (std::optional<FBytes> Answer = Client.Receive(100))
            Answers.push_back(TextOf(*Answer));
        return Answers;
    }

    // The order of the members matters: LogFile needs Run's folder, Ini needs Run and LogFile, and
    // Server is built from Transport and Run.Console. Each must be declared before what uses it.
    FServerRun Run;
    std::string LogFile;
    std::string Ini;
    FSocketTransport Transport;
    FUpdateServer Server{Transport, Run.Console};
    FUdpPeer Client;
    int32_t Port = 0;
};

} // namespace

TEST(UpdateServer, KnownKeysAreAnsweredInTokenOrderInAnyCase)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{{"Version", "338"}, {"Motd", "Welcome"}});
        EXPECT_TRUE(Update.Run.Said("  UDP socket bound at port " + std::to_string(Update.Port)));
        EXPECT_TRUE(Update.Run.Said("Init: Reading 2 pairs."));
        EXPECT_EQ(Update.Ask("\\motd\\unknown\\VERSION\\"), (FAnswers{"Welcome", "338"}));
        EXPECT_EQ(Update.Ask("\\unknown\\"), FAnswers{});
        EXPECT_EQ(Update.Ask("\\Version"), FAnswers{}) << "a query counts only when closed";
        EXPECT_EQ(Update.Ask("\\\\\\version\\\\"), FAnswers{"338"}) << "empty tokens are skipped";
        // Requests without an answer count as serviced too: two of these four got none.
        EXPECT_EQ(Update.Server.MessagesServiced, 4);
        EXPECT_EQ(Update.Server.BytesSent, 7 + 3 + 3);
    });
}

TEST(UpdateServer, ALogTextIsAppendedAsOneLineWithTheSendersAddress)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{});
        Update.Ask("\\log\\first text\\");
        // This text has no closing backslash and is logged all the same, unlike a key, which must
        // be closed. Its line break and control characters would otherwise start a second, made-up
        // entry.
        Update.Ask("\\log\\forged\r\n01/01/02 00:00:00|10.0.0.1|line\x01\x7f");
        const std::string Log = ReadFileBytes(Update.LogFile);
        // Each control character becomes one space, so \r\n gives two and \x01\x7f gives two more.
        // The whole file must match, which rules out a third line.
        const std::regex Lines(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\|127\.0\.0\.1\|first text\r\n)"
                               R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\|127\.0\.0\.1\|forged  01/01/02 00:00:00\|10\.0\.0\.1\|line  \r\n)");
        EXPECT_TRUE(std::regex_match(Log, Lines)) << Log;
    });
}

TEST(UpdateServer, AnExistingLogIsAppendedTo)
{
    RunInFreshProcess([] {
        // Declared before Update, so the folder outlives the server that has its log open there.
        FFileTestFolder Folder;
        const std::string Log = Folder / "Kept.log";
        WriteFileBytes(Log, "earlier\r\n");
        FUpdateRun Update(FPairs{}, true, Log);
        Update.Ask("\\log\\later\\");
        const std::string Text = ReadFileBytes(Log);
        EXPECT_EQ(Text.rfind("earlier\r\n", 0), 0u) << Text;
        EXPECT_NE(Text.find("|127.0.0.1|later\r\n"), std::string::npos) << Text;
    });
}

TEST(UpdateServer, ALogFileThatCannotBeOpenedIsNotKept)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{{"Version", "338"}}, true, "/nonexistent-folder/Update.log");
        EXPECT_EQ(Update.Server.LogWriter, nullptr);
        // The token after log is taken as its text even with no log open, and the key behind it is
        // still answered.
        EXPECT_EQ(Update.Ask("\\log\\text\\version\\"), FAnswers{"338"});
    });
}

TEST(UpdateServer, RReloadsThePairsAndQQuits)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{{"Old", "gone"}, {"Kept", "first"}});
        EXPECT_EQ(Update.Ask("\\old\\kept\\"), (FAnswers{"gone", "first"}));
        // The port now bound is written here instead of 0, so the reloaded ini names the socket
        // the client already sends to.
        WriteFileBytes(Update.Ini, UpdateIni(Update.Port, Update.LogFile, {{"Kept", "second"}, {"New", "fresh"}}));
        // The request is sent before the step that gets the key, yet the new pairs answer it. Old
        // is gone because a reload replaces the pairs and does not merge them.
        EXPECT_EQ(Update.Ask("\\old\\kept\\new\\", 'R'), (FAnswers{"second", "fresh"}));
        EXPECT_TRUE(Update.Run.Said("Status: Reloading settings."));
        EXPECT_EQ(Update.Ask("\\kept\\", 'r'), FAnswers{"second"});
        EXPECT_FALSE(Update.Server.Step('q'));
        EXPECT_FALSE(Update.Server.Step('Q'));
        Update.Server.Finish();
        // The requests are 10, 14 and 6 bytes long, 30 in all; the answers are 4 + 5, 6 + 5 and 6
        // bytes, 26 in all. The steps that quit add no message.
        for (const char* Line : {"Status: Cleaning up and exiting.", "===================", "Session statistics.",
                                 "  Messages Serviced: 3", "  Bytes Received:    30", "  Bytes Sent:        26"})
            EXPECT_TRUE(Update.Run.Said(Line)) << Line;
    });
}

TEST(UpdateServer, WithoutNumPairsNothingIsAnswered)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{{"Version", "338"}}, false);
        EXPECT_TRUE(Update.Run.Said("Init: Reading 0 pairs."));
        EXPECT_EQ(Update.Ask("\\version\\\\\\"), FAnswers{});
    });
}

TEST(UpdateServer, ALongDatagramLosesItsRest)
{
    RunInFreshProcess([] {
        FUpdateRun Update(FPairs{{"Version", "338"}});
        // The request is 9 + 1006 + 9 = 1024 bytes and 1023 are kept. The byte lost is the last
        // backslash, so the second version is never closed and only the first is answered.
        EXPECT_EQ(Update.Ask("\\version\\" + std::string(1006, 'x') + "\\version\\"), FAnswers{"338"});
        EXPECT_EQ(Update.Server.BytesReceived, 1023);
    });
}
