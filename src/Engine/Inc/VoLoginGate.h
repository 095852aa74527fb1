// A server's door for the senders it has no connection for. A datagram's sender costs nothing to
// forge, so nothing is kept for one until it shows that it receives at its address: its greeting
// is answered with a challenge the gate can work out again (a keyed hash of the address, the
// port and a time window, under a key drawn at random when the gate is made), and only a login
// that answers it makes a connection. No count of forged greetings then costs memory or evicts
// anyone.
#pragma once

#include <cstdint>

#include "VoPacketFraming.h"

class UNetConnection;

class FLoginGate
{
public:
    // A challenge stays good for one to two windows: a client answers within its round trip.
    static constexpr double WINDOW_SECONDS = 10.0;

    // A key of its own, never built in: the challenges of one run can't be foretold from another.
    FLoginGate();
    // A gate with the given key (128 bits), for a run that has to know its challenges.
    FLoginGate(uint64_t Key0, uint64_t Key1) : Key{Key0, Key1} {}

    // The challenge a sender is given at Time (driver seconds); never 0, the number of no challenge.
    int32_t ChallengeFor(uint32_t AddrNetOrder, uint16_t PortNetOrder, double Time) const;
    // A packet that opens control channel 0 with a HELLO is a greeting: the reply a connection
    // would send it (CHALLENGE, or UPGRADE for a version the server does not speak) is written to
    // Reply, of MaxPacket bytes; its size, 0 when the packet is no greeting.
    int32_t AnswerGreeting(const FControlPacket& Packet, uint32_t AddrNetOrder, uint16_t PortNetOrder, double Time,
                           uint8_t* Reply, int32_t MaxPacket) const;
    // The same with a challenge of the caller's; without the acknowledgement of the greeting's
    // packet unless bAcknowledge (a number the sender chose, for whoever receives at the address).
    static int32_t AnswerGreetingWith(const FControlPacket& Packet, int32_t Challenge, uint8_t* Reply,
                                      int32_t MaxPacket, bool bAcknowledge = true);
    // Whether the packet's LOGIN line answers Challenge rightly.
    static bool AnswersChallenge(const FControlPacket& Packet, int32_t Challenge);
    // The challenge that the packet's LOGIN line answers rightly for its sender at Time; 0 when
    // it has no LOGIN line or answers none.
    int32_t AnsweredChallenge(const FControlPacket& Packet, uint32_t AddrNetOrder, uint16_t PortNetOrder,
                              double Time) const;
    // A connection just made for a sender whose packet answered Challenge takes up the
    // conversation where the greeting left it: its control channel open (when the driver's
    // notify keeps it), the greeting and its reply counted as received and sent. False when the
    // control channel was refused, which closes the connection.
    static bool Admit(UNetConnection* Connection, int32_t Challenge, int32_t PacketId);

private:
    uint64_t Key[2];
};
