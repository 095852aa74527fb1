/*
 * Works out how many bytes an archive has left, or -1 when its position or size is unknown.
 */
#include "Y3DArray.h"

int64_t Y3DBytesLeft(FArchive& Ar)
{
    const int32_t Position = Ar.Tell();
    const int32_t Size = Ar.TotalSize();
    if (Position == INDEX_NONE || Size == INDEX_NONE)
        return -1;
    return static_cast<int64_t>(Size) - Position;
}
