// Datagram framing: a packet's bits end at the highest set bit of its last byte. And the test a
// transport makes before it spends a connection on a sender it does not know.
#pragma once

#include <cstdint>

#include "CoreTypes.h"
#include "VoTemplate.h"

// The bits of a datagram's packet, framed by its end bit; -1 when it has none.
int32_t PacketBitSize(const uint8_t* Data, int32_t Count);

// Whether a datagram is a packet, well formed up to the bunch, that opens control channel 0 (a
// client's greeting, and each resend of it).
UBOOL OpensControlChannel(const uint8_t* Data, int32_t Count, int32_t MaxPacket);

// What a transport reads of a packet from a sender it has no connection for: the packet's
// number, whether it opens control channel 0, and the lines of its reliable control bunches in
// the order they come.
struct FControlPacket
{
    int32_t PacketId = 0;
    UBOOL bOpensControl = 0;
    TArray<FString> Lines;
};

// The datagram's packet read up to its first fault; 0 when it has no packet number.
UBOOL ReadControlPacket(const uint8_t* Data, int32_t Count, int32_t MaxPacket, FControlPacket& Packet);
