// The archive form of a FLIC player in buffer and palette modes 2, built field by field: how
// the player's tests and the flic_dump tool hand FLIC data to the player.
#pragma once

#include "Y3DTestArchive.h"

inline FBytes FlicStream(uint16_t FrameCount, uint16_t Width, uint16_t Height, const FBytes& Data)
{
    FBytes Bytes;
    for (uint16_t Value : {FrameCount, Width, Height, uint16_t(1)})
        PutInt16(Bytes, static_cast<int16_t>(Value));
    PutInt32(Bytes, static_cast<int32_t>(Data.size()));
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    PutInt32(Bytes, 2);
    PutInt32(Bytes, Width);
    PutInt32(Bytes, 2);
    return Bytes;
}
