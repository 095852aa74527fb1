// The login gate: challenges worked out from the sender and the time, not kept, and the packets
// of the greeting's reply and of the connection that a right answer makes.
#include "VoLoginGate.h"

#include <cmath>
#include <cstring>

#include "VoChallengeResponse.h"
#include "VoNetClasses.h"
#include "VoNetPrivate.h"
#include "VoNetworkNotify.h"
#include "VoParse.h"
#include "VoPlatform.h"

namespace
{
constexpr int32_t UNNUMBERED_HELLO_VERSION = 219; // what a HELLO without numbers counts as
constexpr int32_t NO_CHALLENGE = 0;
// A client's greeting is the first reliable bunch of its control channel, and the reply the
// first of the server's: each is number 1 of its side, in the first packet (number 0) sent.
constexpr int32_t GREETING_SEQUENCE = 1;
constexpr int32_t REPLY_PACKET = 0;

uint64_t RotateLeft(uint64_t Value, int Bits)
{
    return (Value << Bits) | (Value >> (64 - Bits));
}

void SipRound(uint64_t V[4])
{
    V[0] += V[1];
    V[1] = RotateLeft(V[1], 13) ^ V[0];
    V[0] = RotateLeft(V[0], 32);
    V[2] += V[3];
    V[3] = RotateLeft(V[3], 16) ^ V[2];
    V[0] += V[3];
    V[3] = RotateLeft(V[3], 21) ^ V[0];
    V[2] += V[1];
    V[1] = RotateLeft(V[1], 17) ^ V[2];
    V[2] = RotateLeft(V[2], 32);
}

// SipHash-2-4 of two 64-bit words: a keyed hash whose values can't be foretold without its key,
// however many of them are seen.
uint64_t SipHash(const uint64_t Key[2], uint64_t Word0, uint64_t Word1)
{
    uint64_t V[4] = {Key[0] ^ 0x736f6d6570736575ULL, Key[1] ^ 0x646f72616e646f6dULL, Key[0] ^ 0x6c7967656e657261ULL,
                     Key[1] ^ 0x7465646279746573ULL};
    const uint64_t Words[3] = {Word0, Word1, uint64_t{16} << 56};
    for (const uint64_t Word : Words)
    {
        V[3] ^= Word;
        SipRound(V);
        SipRound(V);
        V[0] ^= Word;
    }
    V[2] ^= 0xff;
    for (int32_t i = 0; i < 4; i++)
        SipRound(V);
    return V[0] ^ V[1] ^ V[2] ^ V[3];
}

int64_t WindowOf(double Time)
{
    return static_cast<int64_t>(std::floor(Time / FLoginGate::WINDOW_SECONDS));
}

// The reply packet: the acknowledgement of the greeting's packet (none for NO_ACK) and one
// reliable bunch of the line, as a connection writes them.
constexpr int32_t NO_ACK = -1;

int32_t WriteReply(int32_t AckPacketId, const FString& Line, uint8_t* Reply, int32_t MaxPacket)
{
    FBitWriter Text(MaxPacket * 8);
    FString Copy = Line;
    Text << Copy;
    FBitWriter Out(MaxPacket * 8);
    Out.WriteInt(REPLY_PACKET, MAX_PACKETID);
    if (AckPacketId != NO_ACK)
    {
        Out.WriteBit(1);
        Out.WriteInt(static_cast<uint32_t>(AckPacketId), MAX_PACKETID);
    }
    Out.WriteBit(0); // a bunch
    Out.WriteBit(0); // neither opens nor closes: the client opened the channel
    Out.WriteBit(1); // reliable
    Out.WriteInt(0, MAX_CHANNELS);
    Out.WriteInt(GREETING_SEQUENCE, MAX_CHSEQUENCE);
    Out.WriteInt(CHTYPE_Control, CHTYPE_MAX);
    Out.WriteInt(static_cast<uint32_t>(Text.GetNumBits()), static_cast<uint32_t>(MaxPacket) * 8);
    Out.SerializeBits(Text.GetData(), Text.GetNumBits());
    Out.WriteBit(1);
    while (Out.GetNumBits() & 7)
        Out.WriteBit(0);
    if (Out.IsError() || Text.IsError())
        return 0;
    std::memcpy(Reply, Out.GetData(), static_cast<size_t>(Out.GetNumBytes()));
    return Out.GetNumBytes();
}
} // namespace

int32_t AgreedVersion(const char* HelloText)
{
    int32_t MinVer = UNNUMBERED_HELLO_VERSION;
    int32_t Ver = UNNUMBERED_HELLO_VERSION;
    Parse(HelloText, "MINVER=", MinVer);
    Parse(HelloText, "VER=", Ver);
    if (Ver < NET_PROTOCOL_VERSION || MinVer > NET_PROTOCOL_VERSION)
        return 0;
    return Ver < NET_PROTOCOL_VERSION ? Ver : NET_PROTOCOL_VERSION;
}

FString GreetingReply(int32_t Version, int32_t Challenge)
{
    if (!Version)
        return FString::Printf("UPGRADE MINVER=%i VER=%i", NET_PROTOCOL_VERSION, NET_PROTOCOL_VERSION);
    return FString::Printf("CHALLENGE VER=%i CHALLENGE=%i", Version, Challenge);
}

FLoginGate::FLoginGate()
{
    const FGuid Random = appCreateGuid();
    Key[0] = uint64_t{Random.A} << 32 | Random.B;
    Key[1] = uint64_t{Random.C} << 32 | Random.D;
}

int32_t FLoginGate::ChallengeFor(uint32_t AddrNetOrder, uint16_t PortNetOrder, double Time) const
{
    const uint64_t Sender = uint64_t{AddrNetOrder} << 16 | PortNetOrder;
    const auto Challenge = static_cast<int32_t>(SipHash(Key, Sender, static_cast<uint64_t>(WindowOf(Time))));
    return Challenge != NO_CHALLENGE ? Challenge : 1;
}

int32_t FLoginGate::AnswerGreeting(const FControlPacket& Packet, uint32_t AddrNetOrder, uint16_t PortNetOrder,
                                   double Time, uint8_t* Reply, int32_t MaxPacket) const
{
    return AnswerGreetingWith(Packet, ChallengeFor(AddrNetOrder, PortNetOrder, Time), Reply, MaxPacket);
}

int32_t FLoginGate::AnswerGreetingWith(const FControlPacket& Packet, int32_t Challenge, uint8_t* Reply,
                                       int32_t MaxPacket, bool bAcknowledge)
{
    if (!Packet.bOpensControl || !Packet.Lines.Num())
        return 0;
    const char* Text = *Packet.Lines(0);
    if (!ParseCommand(Text, "HELLO"))
        return 0;
    return WriteReply(bAcknowledge ? Packet.PacketId : NO_ACK, GreetingReply(AgreedVersion(Text), Challenge), Reply,
                      MaxPacket);
}

namespace
{
// The response of the packet's first LOGIN line that gives one; false when none does.
bool LoginResponse(const FControlPacket& Packet, int32_t& Response)
{
    for (int32_t i = 0; i < Packet.Lines.Num(); i++)
    {
        const char* Text = *Packet.Lines(i);
        if (ParseCommand(Text, "LOGIN") && Parse(Text, "RESPONSE=", Response))
            return true;
    }
    return false;
}
} // namespace

bool FLoginGate::AnswersChallenge(const FControlPacket& Packet, int32_t Challenge)
{
    int32_t Response = 0;
    return Challenge != NO_CHALLENGE && LoginResponse(Packet, Response) && ChallengeResponse(Challenge) == Response;
}

// The window of the greeting's reply, or the one before when the answer crossed into the next.
int32_t FLoginGate::AnsweredChallenge(const FControlPacket& Packet, uint32_t AddrNetOrder, uint16_t PortNetOrder,
                                      double Time) const
{
    for (const double When : {Time, Time - WINDOW_SECONDS})
    {
        const int32_t Challenge = ChallengeFor(AddrNetOrder, PortNetOrder, When);
        if (AnswersChallenge(Packet, Challenge))
            return Challenge;
    }
    return NO_CHALLENGE;
}

bool FLoginGate::Admit(UNetConnection* Connection, int32_t Challenge, int32_t PacketId)
{
    UChannel* Control = Connection->CreateChannel(CHTYPE_Control, 0, 0);
    if (!Connection->Driver->Notify->NotifyAcceptingChannel(Control))
    {
        Connection->State = USOCK_Closed;
        delete Control;
        return false;
    }
    Control->OpenPacketNumber = REPLY_PACKET;
    Control->OpenAcknowledged = 1;
    Connection->InReliable[0] = GREETING_SEQUENCE;
    Connection->OutReliable[0] = GREETING_SEQUENCE;
    Connection->NextOutPacket = REPLY_PACKET + 1;
    Connection->HighestAckedPacket = REPLY_PACKET;
    Connection->HighestInPacket = WidenNumber(PacketId, -1, MAX_PACKETID) - 1;
    Connection->InPacketsTaken = 1; // the greeting's
    Connection->ChallengeNumber = Challenge;
    Connection->PeerVersion = NET_PROTOCOL_VERSION;
    return true;
}
