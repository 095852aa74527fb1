// A bunch item's header as it stands in a packet: what the receive path, its check of a packet's
// flow and a transport's look at a stranger's packet all read the same way.
#pragma once

#include <cstdint>

#include "VoNetClasses.h"

class FBitReader;

// The sequence is the sent low bits, which the receiver widens against its channel's.
struct FBunchHeader
{
    uint8_t bOpen = 0;
    uint8_t bClose = 0;
    uint8_t bReliable = 0;
    int32_t ChIndex = 0;
    int32_t SentSequence = 0;
    int32_t ChType = CHTYPE_None;
    int32_t DataBits = 0;
};

// Reads the header of the bunch item at the reader's position; the reader's error flag tells
// whether the packet ended inside it.
void ReadBunchHeader(FBitReader& Reader, int32_t MaxPacket, FBunchHeader& Header);
