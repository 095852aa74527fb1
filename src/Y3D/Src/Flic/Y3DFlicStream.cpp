// The FLIC player's archive form.
//
// Every size comes from the package, so each is checked against the bytes left before it
// allocates anything, and a mode other than 1 or 2 is damaged data. A load that fails sets the
// archive's error and leaves the player as new, owning nothing.
#include <algorithm>

#include "Flic/Y3DFlicBlocks.h"
#include "Y3DFlic.h"
#include "Y3DSection.h"

namespace
{
bool IsKnownMode(uint32_t Mode)
{
    return Mode == Y3DFLIC_OwnBuffer || Mode == Y3DFLIC_CallerBuffer;
}

// Loading: a new block of Size bytes and its contents, unless the archive cannot hold them.
// Otherwise the block's bytes; a player without its block saves zeros in its place.
bool SerializeBlock(FArchive& Ar, uint8_t*& Block, uint32_t Size)
{
    if (Size == 0)
        return true;
    if (Ar.IsLoading())
    {
        if (Size > static_cast<uint32_t>(INT32_MAX) || !Ar.IsLoadedCountSound(static_cast<int32_t>(Size), 1))
            return false;
        Block = Y3DFlicAllocate(Size);
        Ar.Serialize(Block, static_cast<int32_t>(Size));
        return !Ar.IsError();
    }
    if (Block)
    {
        Ar.Serialize(Block, static_cast<int32_t>(Size));
        return true;
    }
    uint8_t Zeros[256] = {};
    for (uint32_t Done = 0; Done < Size; Done += sizeof(Zeros))
        Ar.Serialize(Zeros, static_cast<int32_t>(std::min<uint32_t>(sizeof(Zeros), Size - Done)));
    return true;
}

// The parts that follow the FLIC data: the buffer and the palette with their modes.
bool SerializeBuffers(FArchive& Ar, Y3DFLIC& Flic)
{
    Ar << Flic.BufferMode << Flic.Pitch;
    if (Ar.IsLoading() && !IsKnownMode(Flic.BufferMode))
        return false;
    if (Flic.BufferMode == Y3DFLIC_OwnBuffer)
    {
        // The own buffer holds whole lines and nothing between them.
        if (Ar.IsLoading())
            Flic.Pitch = Flic.Width;
        if (!SerializeBlock(Ar, Flic.FrameBuffer, static_cast<uint32_t>(Flic.Height) * Flic.Width))
            return false;
    }
    Ar << Flic.PaletteMode;
    if (Ar.IsLoading() && !IsKnownMode(Flic.PaletteMode))
        return false;
    return Flic.PaletteMode != Y3DFLIC_OwnBuffer || SerializeBlock(Ar, Flic.Palette, Y3DFLIC::OwnPaletteBytes);
}
}

FArchive& operator<<(FArchive& Ar, Y3DFLIC& Flic)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DFLIC>());
    if (Ar.IsLoading())
        Flic.Reset();
    Ar << Flic.FrameCount << Flic.Width << Flic.Height << Flic.HeaderExtra;
    Ar << Flic.DataSize;
    bool Sound = SerializeBlock(Ar, Flic.FlicData, Flic.DataSize);
    if (Ar.IsLoading())
        Flic.ReadPos = Flic.FlicData;
    Sound = Sound && SerializeBuffers(Ar, Flic);
    if (Ar.IsLoading() && (!Sound || Ar.IsError()))
    {
        Ar.Error = 1;
        Flic.Reset();
    }
    return Ar;
}
