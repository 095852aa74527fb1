// The login gate on datagrams of the independent packet tool (tests/tools/packet.py): which
// packets of a stranger are greetings, the reply each gets, and which logins answer their
// challenge. The gate keeps nothing, so each case is a pure function of the packet, the sender
// and the time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "VoChallengeResponse.h"
#include "VoLoginGate.h"

namespace
{
constexpr int32_t MAX_PACKET = 512;
constexpr uint32_t ADDRESS = 0x0100007F; // 127.0.0.1 in network order
constexpr uint16_t PORT = 0x3930;        // 12345 in network order

// A line as a control bunch carries it (a one-byte count, the characters and their end), in
// the tool's hexadecimal.
std::string LineData(const std::string& Line)
{
    char Hex[3];
    std::snprintf(Hex, sizeof(Hex), "%02x", static_cast<unsigned>(Line.size() + 1));
    std::string Data = Hex;
    for (const char Character : Line)
    {
        std::snprintf(Hex, sizeof(Hex), "%02x", static_cast<unsigned char>(Character));
        Data += Hex;
    }
    return Data + "00";
}

// The tool's datagram of one packet, given as its JSON object, read by the gate's reader.
FControlPacket ReadPacket(const std::string& Json)
{
    const std::vector<FDatagram> Datagrams = EncodePackets("[" + Json + "]");
    FControlPacket Packet;
    EXPECT_EQ(Datagrams.size(), 1u);
    if (!Datagrams.empty())
        ReadControlPacket(Datagrams[0].data(), static_cast<int32_t>(Datagrams[0].size()), MAX_PACKET, Packet);
    return Packet;
}

// A packet of number 7 whose one reliable bunch of control channel 0 holds the lines.
std::string ControlPacket(const std::vector<std::string>& Lines, bool bOpen = true, int32_t Channel = 0)
{
    std::string Data;
    for (const std::string& Line : Lines)
        Data += LineData(Line);
    return R"({"number": 7, "items": [["ack", 2], ["bunch", {"open": )" + std::to_string(bOpen) +
           R"(, "reliable": 1, "ch": )" + std::to_string(Channel) + R"(, "seq": 1, "type": 1, "data": ")" + Data +
           R"("}]]})";
}

std::string Reply(const FLoginGate& Gate, const FControlPacket& Packet, double Time = 0.0)
{
    uint8_t Bytes[MAX_PACKET];
    const int32_t Size = Gate.AnswerGreeting(Packet, ADDRESS, PORT, Time, Bytes, MAX_PACKET);
    if (!Size)
        return "";
    const std::vector<std::string> Decoded = DecodePackets({FDatagram(Bytes, Bytes + Size)});
    return Decoded.empty() ? "no decoding" : Decoded[0];
}

// What a connection would send in reply: its first packet, the acknowledgement of packet 7, and
// the line as its first reliable bunch on the channel the client opened.
std::string ExpectedReply(const std::string& Line)
{
    return R"({"number": 0, "items": [["ack", 7], ["bunch", {"open": 0, "close": 0, "reliable": 1, "ch": 0, "seq": 1, "type": 1, "bits": )" +
           std::to_string(8 * (Line.size() + 2)) + R"(, "data": ")" + LineData(Line) + R"("}]], "fault": null})";
}
} // namespace

TEST(NetLoginGate, AGreetingIsAnsweredAsAConnectionWouldAndNothingElseIs)
{
    RunInFreshProcess([] {
        const FLoginGate Gate(1, 2);
        const std::string Challenge = std::to_string(Gate.ChallengeFor(ADDRESS, PORT, 0.0));
        struct FCase
        {
            const char* What;
            std::string Packet;
            std::string Answer; // empty: none
        };
        const FCase Cases[] = {
            {"a client's greeting", ControlPacket({"HELLO REVISION=0 MINVER=338 VER=338"}),
             "CHALLENGE VER=338 CHALLENGE=" + Challenge},
            {"a newer client", ControlPacket({"HELLO MINVER=300 VER=400"}), "CHALLENGE VER=338 CHALLENGE=" + Challenge},
            {"an older client", ControlPacket({"HELLO MINVER=300 VER=337"}), "UPGRADE MINVER=338 VER=338"},
            {"a client past this server", ControlPacket({"HELLO MINVER=339 VER=400"}), "UPGRADE MINVER=338 VER=338"},
            {"no numbers", ControlPacket({"HELLO"}), "UPGRADE MINVER=338 VER=338"},
            {"a greeting that does not open the channel", ControlPacket({"HELLO VER=338"}, false), ""},
            {"a greeting on another channel", ControlPacket({"HELLO VER=338"}, true, 1), ""},
            {"another first line", ControlPacket({"NETSPEED 10000", "HELLO VER=338"}), ""},
            {"a word that begins with HELLO", ControlPacket({"HELLOS VER=338"}), ""},
            {"no lines", R"({"number": 7, "items": [["bunch", {"open": 1, "reliable": 1, "ch": 0, "seq": 1, "type": 1}]]})", ""},
            {"acknowledgements alone", R"({"number": 7, "items": [["ack", 1], ["ack", 2]]})", ""},
            {"a cut greeting", ControlPacket({"HELLO REVISION=0 MINVER=338 VER=338"}).replace(0, 1, R"({"cut": 60, )"), ""},
        };
        for (const FCase& Case : Cases)
            EXPECT_EQ(Reply(Gate, ReadPacket(Case.Packet)), Case.Answer.empty() ? "" : ExpectedReply(Case.Answer))
                << Case.What;
    });
}

// The challenge is the sender's and the window's: another port, address, window or key has
// another, and a login answers only its own, in its window or the next.
TEST(NetLoginGate, ALoginAnswersOnlyItsOwnSendersChallengeOfItsWindowOrTheLast)
{
    RunInFreshProcess([] {
        const FLoginGate Gate(1, 2);
        const double Window = FLoginGate::WINDOW_SECONDS;
        const int32_t Challenge = Gate.ChallengeFor(ADDRESS, PORT, 3.0);
        EXPECT_NE(Challenge, 0);
        EXPECT_EQ(Gate.ChallengeFor(ADDRESS, PORT, Window - 0.5), Challenge);
        EXPECT_NE(Gate.ChallengeFor(ADDRESS, PORT + 1, 3.0), Challenge);
        EXPECT_NE(Gate.ChallengeFor(ADDRESS + 1, PORT, 3.0), Challenge);
        EXPECT_NE(Gate.ChallengeFor(ADDRESS, PORT, Window + 3.0), Challenge);
        EXPECT_NE(FLoginGate(1, 3).ChallengeFor(ADDRESS, PORT, 3.0), Challenge);
        EXPECT_NE(FLoginGate().ChallengeFor(ADDRESS, PORT, 3.0), FLoginGate().ChallengeFor(ADDRESS, PORT, 3.0));

        const std::string Answer = "LOGIN RESPONSE=" + std::to_string(ChallengeResponse(Challenge)) + " URL=SampleMap";
        struct FCase
        {
            const char* What;
            std::vector<std::string> Lines;
            uint16_t Port;
            double Time;
            int32_t Answered;
        };
        const FCase Cases[] = {
            {"at once", {Answer}, PORT, 3.0, Challenge},
            {"after the net speed", {"NETSPEED 10000", Answer}, PORT, 3.0, Challenge},
            {"in the next window", {Answer}, PORT, Window + 9.0, Challenge},
            {"two windows on", {Answer}, PORT, 2 * Window + 1.0, 0},
            {"from another port", {Answer}, PORT + 1, 3.0, 0},
            {"a wrong answer", {"LOGIN RESPONSE=" + std::to_string(ChallengeResponse(Challenge) + 1)}, PORT, 3.0, 0},
            {"the challenge itself", {"LOGIN RESPONSE=" + std::to_string(Challenge)}, PORT, 3.0, 0},
            {"no answer", {"LOGIN URL=SampleMap"}, PORT, 3.0, 0},
            {"no login", {"NETSPEED 10000", "JOIN"}, PORT, 3.0, 0},
        };
        for (const FCase& Case : Cases)
        {
            const FControlPacket Packet = ReadPacket(ControlPacket(Case.Lines, false));
            EXPECT_EQ(Gate.AnsweredChallenge(Packet, ADDRESS, Case.Port, Case.Time), Case.Answered) << Case.What;
        }
    });
}

// The reader takes every line of every reliable bunch of channel 0, in order, up to a fault.
TEST(NetLoginGate, TheReaderTakesTheControlLinesUpToTheFirstFault)
{
    RunInFreshProcess([] {
        const std::string Two = R"({"number": 9, "items": [["bunch", {"reliable": 1, "ch": 0, "seq": 2, "type": 1, "data": ")" +
                                LineData("NETSPEED 10000") + LineData("LOGIN RESPONSE=5") + R"("}], ["ack", 0],
            ["bunch", {"reliable": 1, "ch": 0, "seq": 3, "type": 1, "data": ")" + LineData("JOIN") + R"("}],
            ["bunch", {"ch": 0, "data": ")" + LineData("UNRELIABLE") + R"("}],
            ["bunch", {"reliable": 1, "ch": 4, "seq": 1, "type": 1, "data": ")" + LineData("OTHER") + R"("}],
            ["bunch", {"reliable": 1, "ch": 0, "seq": 4, "type": 1, "data": ")" + LineData("CUT") + R"(", "length": 400}]]})";
        const FControlPacket Packet = ReadPacket(Two);
        EXPECT_EQ(Packet.PacketId, 9);
        EXPECT_FALSE(Packet.bOpensControl);
        std::vector<std::string> Lines;
        for (int32_t i = 0; i < Packet.Lines.Num(); i++)
            Lines.emplace_back(*Packet.Lines(i));
        EXPECT_EQ(Lines, (std::vector<std::string>{"NETSPEED 10000", "LOGIN RESPONSE=5", "JOIN"}));
    });
}
