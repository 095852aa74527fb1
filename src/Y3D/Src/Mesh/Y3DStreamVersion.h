// Data versions of the animation library's streams.
//
// Readers follow the archive's Y3D data version; writers always write the newest layout, so
// anything but a loading archive sees the newest version.
#pragma once

#include <climits>

#include "VoArchive.h"

inline int32_t Y3DStreamVersion(FArchive& Ar)
{
    return Ar.IsLoading() ? Ar.GetY3DVersion() : INT_MAX;
}

// A stored bool: int32 0 or 1, read as true when not 0.
inline void Y3DSerializeBool(FArchive& Ar, bool& Value)
{
    int32_t Stored = Value ? 1 : 0;
    Ar << Stored;
    Value = Stored != 0;
}

// Reads a value of type T that the layout of this version carries but nothing keeps.
template<class T> void Y3DSkipStored(FArchive& Ar)
{
    T Dropped{};
    Ar << Dropped;
}
