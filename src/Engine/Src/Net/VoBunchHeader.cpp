#include "VoBunchHeader.h"

#include "VoBitStream.h"

// The flags are tested as read, not from the header: the compiler tests two of its byte fields
// with one load, which waits for both bytes' stores to reach the cache.
void ReadBunchHeader(FBitReader& Reader, int32_t MaxPacket, FBunchHeader& Header)
{
    const uint8_t bControl = Reader.ReadBit();
    const uint8_t bOpen = bControl ? Reader.ReadBit() : 0;
    Header.bOpen = bOpen;
    Header.bClose = bControl ? Reader.ReadBit() : 0;
    const uint8_t bReliable = Reader.ReadBit();
    Header.bReliable = bReliable;
    Header.ChIndex = static_cast<int32_t>(Reader.ReadInt(MAX_CHANNELS));
    if (bReliable)
        Header.SentSequence = static_cast<int32_t>(Reader.ReadInt(MAX_CHSEQUENCE));
    Header.ChType = bReliable || bOpen ? static_cast<int32_t>(Reader.ReadInt(CHTYPE_MAX)) : CHTYPE_None;
    Header.DataBits = static_cast<int32_t>(Reader.ReadInt(MaxPacket * 8));
}
