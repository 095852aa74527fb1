// The master server in the test's process: heartbeats and answers over real UDP sockets on
// 127.0.0.1 and through a recording transport, the list over TCP and in a text file, and its
// clocks on the harness's fixed clock.
#include <gtest/gtest.h>

#include <regex>

#include "ServerTestSupport.h"

namespace
{
// In this raw string each pair of backslashes matches one. The fixed part is 15 characters long
// and the challenge 6, so a whole datagram has 21.
const std::regex CHALLENGE(R"(\\basic\\\\secure\\[1-9B-Zc-{]{6})");

// Port 0 for both sockets: each takes a port of the system's choice (PortOf reads it).
std::string MasterIni(const std::string& Mode, const std::string& File = "")
{
    return "[MasterServer]\r\nGameName=TestGame\r\nOperationMode=" + Mode +
           "\r\nListenPort=0\r\n[TextFile]\r\nOutputFile=" + File + "\r\n[TCPLink]\r\nTCPPort=0\r\n";
}

// The challenge text of a challenge datagram.
std::string ChallengeOf(const std::string& Datagram)
{
    // The datagram must hold at least six characters: with fewer the unsigned subtraction wraps
    // round and substr throws.
    return Datagram.substr(Datagram.size() - 6);
}

// A master server on real sockets, started from an ini file of the run's folder.
struct FSocketMaster
{
    FSocketMaster(FServerRun& Run, const std::string& Ini) : Server(Transport, Run.Console)
    {
        // The path is a temporary that lives until the end of this statement, long enough for
        // Start to read it.
        Server.Start(Run.WriteIni("Master.ini", Ini).c_str());
    }

    // A datagram from the peer, served by one round once it has arrived.
    void Serve(FUdpPeer& Peer, const std::string& Text)
    {
        Peer.SendTo(PortOf(Server.UdpSocket), BytesOf(Text));
        // A round that ran before the datagram arrived would find nothing to serve. A failed
        // assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(WaitFor([&] { return WaitReadable(Server.UdpSocket, 0) > 0; }));
        Server.Step();
    }

    // The heartbeat, its challenge and the right answer; the challenge datagram.
    std::string Approve(FUdpPeer& GameServer, const std::string& Heartbeat = "\\heartbeat\\7777\\")
    {
        // Takes two rounds, one for the heartbeat and one for the answer. Without a challenge it
        // returns an empty text, which a caller that matches it against CHALLENGE sees as a
        // failure.
        Serve(GameServer, Heartbeat);
        const std::optional<FBytes> Challenge = GameServer.Receive();
        if (!Challenge)
            return "";
        Serve(GameServer, "\\validate\\" + std::string(*ComputeValidation(ChallengeOf(TextOf(*Challenge)).c_str())) +
                              "\\");
        return TextOf(*Challenge);
    }

    // Declared before Server, which is constructed from it and destroyed before it.
    FSocketTransport Transport;
    FMasterServer Server;
};

// A server over the recording transport, its sockets never opened.
struct FRecordedMaster
{
    void Send(int32_t Port, const std::string& Text) { Server.ServiceMessage(LoopbackSender(Port), Text.c_str()); }
    // Heartbeat and the right answer from 127.0.0.1:Port.
    void Approve(int32_t Port, const std::string& Heartbeat = "\\heartbeat\\7777\\")
    {
        Send(Port, Heartbeat);
        // Takes the newest datagram for the challenge, so the heartbeat must have been answered
        // with one. For a port that is already approved this would pick up an older challenge, or
        // none at all.
        const std::string Challenge = ChallengeOf(Transport.Datagrams.back().Text);
        Send(Port, "\\validate\\" + std::string(*ComputeValidation(Challenge.c_str())) + "\\");
    }

    FRecordingTransport Transport;
    FKeepingDevice Console;
    // Built from the two members above, so it has to stay after them.
    FMasterServer Server{Transport, Console};
};
} // namespace

TEST(MasterServer, AHeartbeatFromANewAddressIsChallengedAndAgainBeforeTheAnswer)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FSocketMaster Master(Run, MasterIni("None"));
        FMasterServer& Server = Master.Server;
        const int32_t Port = PortOf(Server.UdpSocket);
        // PortOf gives 0 when it can't read the socket's address; nothing sent afterwards would
        // arrive.
        ASSERT_NE(Port, 0);
        EXPECT_TRUE(Run.Said("   UDP socket bound at port " + std::to_string(Port)));
        FUdpPeer GameServer;
        const std::string Key = "127.0.0.1:" + std::to_string(GameServer.Port);
        std::string Challenges[2];
        // The same peer sends its heartbeat twice and leaves the first challenge unanswered.
        for (std::string& Challenge : Challenges)
        {
            Master.Serve(GameServer, "\\heartbeat\\7777\\");
            const std::optional<FBytes> Reply = GameServer.Receive();
            ASSERT_TRUE(Reply);
            EXPECT_TRUE(std::regex_match(TextOf(*Reply), CHALLENGE)) << TextOf(*Reply);
            EXPECT_FALSE(GameServer.Receive(50)) << "one challenge a heartbeat";
            Challenge = ChallengeOf(TextOf(*Reply));
            // Still one after the second heartbeat: the entry is keyed by address and port, so it
            // takes the new challenge instead of gaining a twin.
            ASSERT_EQ(Server.PendingServers.Num(), 1);
            EXPECT_EQ(std::string(*Server.PendingServers.Find(Key.c_str())->Challenge), Challenge);
        }
        EXPECT_NE(Challenges[0], Challenges[1]);
        // The heartbeat is 16 bytes long (1 + 9 + 1 + 4 + 1) and the challenge 21, each counted
        // twice.
        EXPECT_EQ(Server.BytesReceived, 2 * 16);
        EXPECT_EQ(Server.BytesSent, 2 * 21);
    });
}

TEST(MasterServer, HeartbeatFormsAndTheirPorts)
{
    RunInFreshProcess([] {
        FServerRun Run;
        // The port range is tried at both ends: 1 and 65535 pass, 0 and 65536 don't. Text after
        // the number is dropped, and a doubled backslash leaves the port field empty, which is
        // refused like a word or a negative number.
        const struct
        {
            const char* Message;
            int32_t Port; // 0: refused as an unknown port
        } Cases[] = {
            {"\\heartbeat\\7777\\", 7777},          {"\\heartbeat\\7777", 7777},
            {"\\HeartBeat\\1\\", 1},                  {"\\gamename\\tarvex\\heartbeat\\65535\\", 65535},
            {"\\heartbeat\\7777 junk\\", 7777},      {"\\heartbeat\\", 0},
            {"\\heartbeat\\0\\", 0},                 {"\\heartbeat\\65536\\", 0},
            {"\\heartbeat\\-7777\\", 0},             {"\\heartbeat\\port\\", 0},
            {"\\heartbeat\\\\7777\\", 0},
        };
        for (const auto& Case : Cases)
        {
            // A new server for each case, so that the counts below start from zero.
            FRecordedMaster Master;
            Master.Send(4000, Case.Message);
            const bool Refused = !Case.Port;
            EXPECT_EQ(Master.Transport.Datagrams.size(), Refused ? 0u : 1u) << Case.Message;
            EXPECT_EQ(Master.Console.Texts.size(), Refused ? 1u : 0u) << Case.Message;
            // An accepted heartbeat is filed under the sender's own port, 4000, while the entry's
            // Port is the one the message named.
            if (Refused)
                EXPECT_EQ(Master.Console.Texts[0], "< Unknown Error Processing Port >");
            else
                EXPECT_EQ(Master.Server.PendingServers.Find("127.0.0.1:4000")->Port, Case.Port) << Case.Message;
        }
        // No keyword without its closing backslash; nothing else is a heartbeat.
        for (const char* Message : {"\\heartbeat", "heartbeat\\7777\\", "\\gamename\\heartbeat", "", "\\\\\\"})
        {
            FRecordedMaster Master;
            Master.Send(4000, Message);
            EXPECT_TRUE(Master.Transport.Datagrams.empty()) << Message;
            // Messages without a reply are counted as well, even the empty one.
            EXPECT_EQ(Master.Server.MessagesServiced, 1);
        }
    });
}

TEST(MasterServer, AnswersApproveRejectOrAreIgnored)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FRecordedMaster Master;
        FMasterServer& Server = Master.Server;
        // The right answer, in other letter case.
        Master.Send(4001, "\\heartbeat\\7777\\");
        FString Answer = ComputeValidation(ChallengeOf(Master.Transport.Datagrams.back().Text).c_str());
        // Only letters change case here; digits, plus and slash pass through toupper as they are.
        // Approval therefore depends on a comparison that ignores case.
        std::string Swapped(*Answer);
        for (char& Character : Swapped)
            Character = std::isupper(static_cast<unsigned char>(Character)) ? std::tolower(Character) : std::toupper(Character);
        Master.Send(4001, "\\validate\\" + Swapped + "\\");
        EXPECT_EQ(Server.Approved, 1);
        EXPECT_EQ(Server.ApprovedServers.Find("127.0.0.1:4001")->Port, 7777);
        // Approval moves the entry from the pending list to the approved one.
        EXPECT_EQ(Server.PendingServers.Num(), 0);
        // A wrong one.
        Master.Send(4002, "\\heartbeat\\7778\\");
        // Eight characters long, so it is compared and counted as rejected. The pending entry goes
        // with it, and the server would need a new heartbeat to try again.
        Master.Send(4002, "\\validate\\AAAAAAAA\\");
        EXPECT_EQ(Server.Rejected, 1);
        EXPECT_EQ(Server.PendingServers.Num(), 0);
        EXPECT_FALSE(Server.ApprovedServers.Find("127.0.0.1:4002"));
        // Nothing pending.
        Master.Send(4003, "\\validate\\AAAAAAAA\\");
        // The rejection above removed the entry of 4002, so this second answer finds nothing
        // pending. It also lacks the closing backslash and is still taken as an answer.
        Master.Send(4002, "\\validate\\AAAAAAAA");
        EXPECT_EQ(Server.Ignored, 2);
        // Answers that are not eight characters long count nothing and leave the entry.
        Master.Send(4004, "\\heartbeat\\7779\\");
        // Seven characters, nine, and none, the last both with and without a closing backslash.
        for (const char* Wrong : {"\\validate\\AAAAAAA\\", "\\validate\\AAAAAAAAA\\", "\\validate\\\\", "\\validate\\"})
            Master.Send(4004, Wrong);
        // Too short and with nothing pending: the length decides first, so it isn't even counted
        // as ignored.
        Master.Send(4005, "\\validate\\AAAAAAA\\");
        EXPECT_EQ(Server.Ignored, 2);
        EXPECT_EQ(Server.Rejected, 1);
        // The entry left is that of 4004, which could still send a right answer.
        EXPECT_EQ(Server.PendingServers.Num(), 1);
        // A heartbeat of an approved server refreshes it and is not challenged.
        const size_t Challenges = Master.Transport.Datagrams.size();
        // The new port, 7780, takes the place of 7777, and the count of approved servers stays at
        // one.
        Master.Send(4001, "\\heartbeat\\7780\\");
        EXPECT_EQ(Master.Transport.Datagrams.size(), Challenges);
        EXPECT_EQ(Server.ApprovedServers.Find("127.0.0.1:4001")->Port, 7780);
        EXPECT_EQ(Server.Approved, 1);
    });
}

TEST(MasterServer, ChallengeCharactersComeFromTheirThreeRanges)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FRecordedMaster Master;
        std::string Seen;
        // Every heartbeat comes from a port of its own, 5000 to 6999, so each is a new server and
        // brings a challenge: 12000 characters in all.
        for (int32_t i = 0; i < 2000; i++)
        {
            Master.Send(5000 + i, "\\heartbeat\\7777\\");
            Seen += ChallengeOf(Master.Transport.Datagrams.back().Text);
        }
        for (char Character : Seen)
            EXPECT_TRUE((Character >= '1' && Character <= '9') || (Character >= 'B' && Character <= 'Z') ||
                        (Character >= 'c' && Character <= '{'))
                << Character;
        // The ranges hold 9 + 25 + 25 = 59 characters. Among 12000 drawn, a missing edge points to
        // a range that stops one short.
        for (char Edge : {'1', '9', 'B', 'Z', 'c', '{'})
            EXPECT_NE(Seen.find(Edge), std::string::npos) << Edge;
    });
}

TEST(MasterServer, ServersAgeOutPendingEntriesArePurgedAndTheStatusLineComes)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FRecordedMaster Master;
        FMasterServer& Server = Master.Server;
        // Both timers start at the run's clock, so the times below count from Start.
        Server.LastSweep = Server.LastPurge = GFixedClock;
        const double Start = GFixedClock;
        Master.Approve(4001);
        Master.Send(4002, "\\heartbeat\\7777\\");
        // Seconds count from Start and not from the previous call. The clock moves in steps of 0.1
        // with a round after each, so no sweep or purge is jumped over.
        auto RunUntil = [&](double Seconds) {
            while (GFixedClock < Start + Seconds)
            {
                GFixedClock += 0.1;
                Server.Step();
            }
        };
        RunUntil(35.0);
        // Three lines within 35 seconds, one about every ten. The whole text is compared, so the
        // trailing spaces belong to it.
        EXPECT_EQ(static_cast<int32_t>(std::count(Master.Console.Texts.begin(), Master.Console.Texts.end(),
                                                  "Approved: 1 Pending: 1 Ignored: 0 Rejected: 0        ")),
                  3);
        // Events and Texts grow together, so one index serves both.
        for (size_t i = 0; i < Master.Console.Texts.size(); i++)
            EXPECT_EQ(Master.Console.Events[i], NAME_Progress);
        // The pending entry must outlast 299 seconds and be gone by 301. The second on each side
        // leaves room for the 0.1 steps, which don't add up to exactly 300.
        RunUntil(299.0);
        EXPECT_EQ(Server.PendingServers.Num(), 1);
        RunUntil(301.0);
        EXPECT_EQ(Server.PendingServers.Num(), 0);
        // The approved server has outlived the purge of pending entries; without another heartbeat
        // it goes somewhere between 580 and 610 seconds.
        RunUntil(580.0);
        EXPECT_TRUE(Server.ApprovedServers.Find("127.0.0.1:4001"));
        RunUntil(610.0);
        EXPECT_FALSE(Server.ApprovedServers.Find("127.0.0.1:4001"));
        EXPECT_EQ(Server.Approved, 0);
    });
}

TEST(MasterServer, AHeartbeatKeepsAnApprovedServerListed)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FRecordedMaster Master;
        Master.Server.LastSweep = Master.Server.LastPurge = GFixedClock;
        Master.Approve(4001);
        // Each pass takes 6 * 10.5 = 63 seconds and ends with a heartbeat. Thirty passes make 1890
        // seconds, over three times the 610 by which a silent server is dropped.
        for (int32_t Minute = 0; Minute < 30; Minute++)
        {
            for (int32_t i = 0; i < 6; i++)
            {
                GFixedClock += 10.5;
                Master.Server.Step();
            }
            Master.Send(4001, "\\heartbeat\\7777\\");
        }
        EXPECT_TRUE(Master.Server.ApprovedServers.Find("127.0.0.1:4001"));
        EXPECT_EQ(Master.Server.Approved, 1);
    });
}

TEST(MasterServer, TheTextFileHasALinePerServerAndNoneWhileTheListIsEmpty)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FRecordedMaster Master;
        const std::string File = Run.Folder() + "/Servers.txt";
        // Set by hand because Start, which reads the ini file, is not called here.
        Master.Server.Mode = FMasterServer::EMode::TextFile;
        Master.Server.OutputFile = File.c_str();
        Master.Server.Sweep();
        EXPECT_FALSE(std::filesystem::exists(File));
        // More servers than one formatted text of 4095 characters holds.
        std::string Expected;
        for (int32_t i = 0; i < 200; i++)
        {
            Master.Approve(4000 + i, "\\heartbeat\\" + std::to_string(7000 + i) + " junk\\");
            Expected += "127.0.0.1:" + std::to_string(4000 + i) + " " + std::to_string(7000 + i) + " " +
                        std::to_string(7001 + i) + "\r\n";
        }
        Master.Server.Sweep();
        EXPECT_EQ(ReadFileBytes(File), Expected);
        // Confirms that the case is large enough: 200 lines of 26 bytes, line ends included, make
        // 5200.
        EXPECT_GT(Expected.size(), 4095u);
    });
}

TEST(MasterServer, ListClientsAreGreetedListedAndClosed)
{
    RunInFreshProcess([] {
        FServerRun Run;
        // The mode is in lower case here and in mixed case in the other tests; both select the TCP
        // list.
        FSocketMaster Master(Run, MasterIni("tcplink"));
        FMasterServer& Server = Master.Server;
        const int32_t TcpPort = PortOf(Server.TcpSocket);
        ASSERT_TRUE(Run.Said("   Listening on TCP socket."));
        FUdpPeer GameServers[2];
        // Both servers name port 7777 but send from ports of their own, so they are two entries,
        // and the list below shows the same address twice.
        for (FUdpPeer& GameServer : GameServers)
            EXPECT_TRUE(std::regex_match(Master.Approve(GameServer, "\\heartbeat\\7777 junk\\"), CHALLENGE));
        ASSERT_EQ(Server.Approved, 2);
        FTcpClient Client(TcpPort);
        ASSERT_TRUE(Client.Connected);
        // This round accepts the connection and sends the greeting; the client has sent nothing
        // yet.
        Server.Step();
        EXPECT_EQ(Client.Receive(), "\\basic\\\\secure\\tarvex");
        Client.Send("\\gamename\\tarvex\\list\\");
        ASSERT_TRUE(WaitFor([&] { return WaitReadable(Server.Clients[0].Socket, 0) > 0; }));
        Server.Step();
        // The list gives the port named in the heartbeat, not the one it was sent from. Receive
        // reads on until the server closes the connection, which sets Closed.
        EXPECT_EQ(Client.Receive(1000), "\\ip\\127.0.0.1:7777\\ip\\127.0.0.1:7777\\final\\");
        EXPECT_TRUE(Client.Closed);
        EXPECT_EQ(Server.Clients[0].Socket, INVALID_SOCKET_HANDLE);
        Server.Finish();
        EXPECT_TRUE(Run.Said("!! Cleaning up and exiting."));
        // Two heartbeats, two answers and the one list request.
        EXPECT_TRUE(Run.Said("   Messages Serviced: 5"));
    });
}

TEST(MasterServer, ALongClientMessageIsReadInPiecesAndALongDatagramLosesItsRest)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FSocketMaster Master(Run, MasterIni("TCPLink"));
        FMasterServer& Server = Master.Server;
        const int32_t TcpPort = PortOf(Server.TcpSocket);
        // The heartbeat past the first 1023 bytes is never read; the next datagram is served.
        FUdpPeer GameServer;
        // Cut at 1023 bytes, it keeps the 1020 filler characters and only the first three of the
        // heartbeat, too few for the keyword. It is sent without a round of its own, so the Step
        // inside Serve below handles both datagrams.
        GameServer.SendTo(PortOf(Server.UdpSocket), BytesOf(std::string(1020, 'x') + "\\heartbeat\\7777\\"));
        Master.Serve(GameServer, "\\heartbeat\\7777\\");
        EXPECT_EQ(Server.BytesReceived, 1023 + 16);
        EXPECT_EQ(Server.MessagesServiced, 2);
        // Exactly one challenge comes back, for the second datagram.
        EXPECT_TRUE(GameServer.Receive());
        EXPECT_FALSE(GameServer.Receive(50));
        // The list request past the first 239 bytes is read by the next round.
        FTcpClient Client(TcpPort);
        Server.Step();
        Client.Receive();
        // 306 bytes in all. The first read takes 239 of them, all filler, and the stream keeps the
        // other 67: 61 filler characters and the whole request. A datagram's rest would be lost.
        Client.Send(std::string(300, 'x') + "\\list\\");
        ASSERT_TRUE(WaitFor([&] { return WaitReadable(Server.Clients[0].Socket, 0) > 0; }));
        Server.Step();
        EXPECT_EQ(Server.BytesReceived, 1023 + 16 + 239);
        // No request has been read yet, so the connection has to stay open for the next round.
        EXPECT_FALSE(Client.Closed);
        Server.Step();
        // The game server never answered its challenge, so it isn't listed and only the end mark
        // is sent.
        EXPECT_EQ(Client.Receive(1000), "\\final\\");
        EXPECT_TRUE(Client.Closed);
    });
}

TEST(MasterServer, TheHundredAndFirstClientTakesTheFirstSlotAndItsSocketIsClosed)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FSocketMaster Master(Run, MasterIni("TCPLink"));
        FMasterServer& Server = Master.Server;
        const int32_t TcpPort = PortOf(Server.TcpSocket);
        // Held by pointer because FTcpClient can be neither copied nor moved, which a growing
        // vector would ask of it.
        std::vector<std::unique_ptr<FTcpClient>> Clients;
        // The bound is inclusive, which makes one client more than there are slots. A round after
        // each connection fills the slots in the order of connecting.
        for (int32_t i = 0; i <= FMasterServer::CLIENT_SLOTS; i++)
        {
            Clients.push_back(std::make_unique<FTcpClient>(TcpPort));
            ASSERT_TRUE(Clients.back()->Connected);
            Server.Step();
            EXPECT_EQ(Clients.back()->Receive(), "\\basic\\\\secure\\tarvex") << i;
        }
        // The last client wrapped round to slot 0, so slot 1 is the next to be given away.
        EXPECT_EQ(Server.NextSlot, 1);
        // The greeting was read in the loop, so this call is made only to notice the end of the
        // connection. The same read on the second client shows that just one was displaced.
        Clients[0]->Receive(500);
        EXPECT_TRUE(Clients[0]->Closed) << "the displaced client's socket is closed";
        Clients[1]->Receive(50);
        EXPECT_FALSE(Clients[1]->Closed);
    });
}

TEST(MasterServer, AnIdleClientIsClosedAfterThreeSweeps)
{
    RunInFreshProcess([] {
        FServerRun Run;
        FSocketMaster Master(Run, MasterIni("TCPLink"));
        FMasterServer& Server = Master.Server;
        const int32_t TcpPort = PortOf(Server.TcpSocket);
        FTcpClient Client(TcpPort);
        Server.Step();
        Client.Receive();
        for (int32_t Sweep = 1; Sweep <= 3; Sweep++)
        {
            // Slightly more than the ten seconds between sweeps, so each Step makes one. The
            // client stays silent throughout and must survive the first two.
            GFixedClock += 10.5;
            Server.Step();
            // Closed changes only inside Receive, so it has to be called before each check.
            Client.Receive(100);
            EXPECT_EQ(Client.Closed, Sweep == 3) << Sweep;
        }
    });
}

TEST(MasterServer, TheTextFileModeWritesItsFileFromARun)
{
    RunInFreshProcess([] {
        FServerRun Run;
        const std::string File = Run.Folder() + "/List.txt";
        FSocketMaster Master(Run, MasterIni("TextFile", File));
        // In this mode no list socket is opened; the file takes its place.
        EXPECT_FALSE(Run.Said("   Listening on TCP socket."));
        FUdpPeer GameServer;
        Master.Approve(GameServer);
        // Moves the clock past the next sweep, so the file is written by an ordinary round and not
        // by a direct call to Sweep.
        GFixedClock += 10.5;
        Master.Server.Step();
        EXPECT_EQ(ReadFileBytes(File), "127.0.0.1:" + std::to_string(GameServer.Port) + " 7777 7778\r\n");
    });
}
