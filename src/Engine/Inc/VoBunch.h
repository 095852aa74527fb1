// Bunches: the units a channel sends and receives, and the numbers of the packet format they
// travel in.
//
// A bunch is a bit stream of payload plus the header fields that place it: its channel, whether
// it opens or closes the channel, and whether it is reliable with which sequence number. The
// connection writes and parses the header bits (VoNetClasses.h); a bunch only holds the fields.
// Both kinds stream object references and names through the connection's package map, so that
// replicated objects and names travel as network indices. Bunches live on the stack while they
// are composed or parsed; the channels keep heap copies of unacknowledged reliable bunches and
// of reliable bunches that arrived early.
#pragma once

#include "VoBitStream.h"
#include "VoBitStreamString.h"

class UChannel;
class UNetConnection;

// The packet format.
inline constexpr int32_t MAX_PACKETID = 16384;           // packet numbers travel modulo this
inline constexpr int32_t MAX_CHANNELS = 1023;            // channel indices 0 to 1022
inline constexpr int32_t MAX_CHSEQUENCE = 1024;          // reliable sequences travel modulo this
inline constexpr int32_t MAX_PACKET_HEADER_BITS = 16;    // the packet number fits in these
inline constexpr int32_t MAX_BUNCH_HEADER_BITS = 64;     // room of one bunch header
inline constexpr int32_t MAX_PACKET_TRAILER_BITS = 1;    // the end bit
inline constexpr int32_t ACK_ITEM_BITS = 15;             // the ack flag and a packet number
// Reliable bunches a channel keeps unacknowledged or queued, at most.
inline constexpr int32_t RELIABLE_BUFFER = 128;

// The value nearest to Reference that agrees with Number modulo Max (a power of two), within
// -Max/2 to Max/2 - 1 of it: how a number sent modulo Max is widened again on receipt.
constexpr int32_t WidenNumber(int32_t Number, int32_t Reference, int32_t Max)
{
    const int64_t Difference = int64_t{Number} - Reference + Max / 2;
    const int64_t Modulo = ((Difference % Max) + Max) % Max;
    return static_cast<int32_t>(Reference + Modulo - Max / 2);
}

// A bunch being composed and sent.
class FOutBunch : public FBitWriter
{
public:
    // The bunch of LastOut, which bunches are assigned to: no capacity, no fields set.
    FOutBunch();
    // A bunch for a channel: capacity MaxPacket * 8 - 81 bits (room for the packet header, one
    // bunch header and the end bit). Born overflowed when the channel already keeps
    // RELIABLE_BUFFER - 1 unacknowledged reliable bunches (one more for the closing bunch), so
    // a full channel quietly declines to send.
    FOutBunch(UChannel* InChannel, bool bInClose);
    FOutBunch(const FOutBunch&) = default;
    FOutBunch& operator=(const FOutBunch&) = default;

    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;

    FOutBunch* Next = nullptr; // in the channel's list of unacknowledged reliable bunches
    UChannel* Channel = nullptr;
    double SentTime = 0.0;     // the driver's time when a packet last carried it
    UBOOL ReceivedAck = 0;
    int32_t ChIndex = 0;
    int32_t ChType = 0;
    int32_t ChSequence = 0;    // counts up without wrapping; its low 10 bits travel
    int32_t PacketNumber = 0;  // the packet that last carried it
    uint8_t bOpen = 0;
    uint8_t bClose = 0;
    uint8_t bReliable = 0;
};

// A bunch cut out of a received packet.
class FInBunch : public FBitReader
{
public:
    explicit FInBunch(UNetConnection* InConnection);
    FInBunch(const FInBunch&) = default;
    FInBunch& operator=(const FInBunch&) = default;

    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;

    int32_t PacketNumber = 0;   // the packet it arrived in
    FInBunch* Next = nullptr;   // in the channel's queue of early reliable bunches
    UNetConnection* Connection;
    int32_t ChIndex = 0;
    int32_t ChType = 0;
    int32_t ChSequence = 0;     // widened from the 10 bits received
    uint8_t bOpen = 0;
    uint8_t bClose = 0;
    uint8_t bReliable = 0;
};
