// Mip records and the stored form of mip chains.
#include "VoTextureMips.h"

#include <algorithm>
#include <cstdint>

#include "CoreGlobals.h"
#include "VoLinker.h"
#include "VoOutputDevice.h"

namespace
{
// A record's least stored size: a one-byte texel count and the four size fields.
constexpr int32_t MIN_MIP_RECORD_BYTES = 11;

// The texels of a package reader's mip: their count is read here to check the record (the
// lazy array reads it again when it loads); the reader is left just after them.
int32_t LoadAttachedTexels(FArchive& Ar, FTextureMip& Mip, int32_t SkipTo, UBOOL LeaveInPackage)
{
    int32_t ByteCount = 0;
    Ar.SerializePackedIndex(ByteCount);
    if (!Ar.IsLoadedCountSound(ByteCount, 1))
        appThrowf("Texture mip: %i texel bytes do not fit in the file", ByteCount);
    const int32_t DataEnd = Ar.Tell() + ByteCount;
    if (Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION && SkipTo != DataEnd)
        appThrowf("Texture mip: skip position %i, but its texels end at %i", SkipTo, DataEnd);
    if (!LeaveInPackage)
        Mip.Data.Load();
    Ar.Seek(DataEnd);
    return ByteCount;
}

// Format is null where the texels are made at run time, so any count will do.
void LoadMip(FArchive& Ar, FTextureMip& Mip, const uint8_t* Format, UBOOL LeaveInPackage)
{
    int32_t SkipTo = INDEX_NONE;
    if (Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION)
        Ar << SkipTo;
    Ar.AttachLazyLoader(&Mip.Data);
    int32_t ByteCount;
    if (Mip.Data.SavedArchive == &Ar)
        ByteCount = LoadAttachedTexels(Ar, Mip, SkipTo, LeaveInPackage);
    else
    {
        // Any other archive holds the texels in place.
        Ar << static_cast<TArray<uint8_t>&>(Mip.Data);
        ByteCount = Mip.Data.Num();
    }
    Ar << Mip.USize << Mip.VSize << Mip.UBits << Mip.VBits;
    if (Ar.IsError())
        appThrowf("Texture mip: the record runs past the end of its data");
    if (Format && (Mip.USize < 0 || Mip.VSize < 0 || ByteCount < Mip.TexelBytes(*Format)))
        appThrowf("Texture mip: %i bytes cannot hold %ix%i texels of format %i", ByteCount, Mip.USize, Mip.VSize,
                  *Format);
}

void LoadMipChain(FArchive& Ar, TArray<FTextureMip>& Mips, const uint8_t* Format, uint8_t LODSet)
{
    int32_t Count = 0;
    Ar.SerializePackedIndex(Count);
    if (!Ar.IsLoadedCountSound(Count, MIN_MIP_RECORD_BYTES))
        appThrowf("Texture mip chain: %i mips do not fit in the file", Count);
    // Reserved whole: the package reader holds on to each mip's texel array by address.
    Mips.Empty(Count);
    const int32_t LeftInPackage = MipsLeftInPackage(Count, LODSet);
    for (int32_t i = 0; i < Count; i++)
        LoadMip(Ar, *new (Mips) FTextureMip, Format, GLazyLoad || i < LeftInPackage);
}

void SaveMipChain(FArchive& Ar, TArray<FTextureMip>& Mips)
{
    int32_t Count = Mips.Num();
    Ar.SerializePackedIndex(Count);
    for (int32_t i = 0; i < Count; i++)
    {
        FTextureMip& Mip = Mips(i);
        // A mip still in its package is written whole, not as the empty array it is now.
        Mip.Data.Load();
        Ar << Mip.Data << Mip.USize << Mip.VSize << Mip.UBits << Mip.VBits;
    }
}
}

FTextureMip::FTextureMip(uint8_t InUBits, uint8_t InVBits)
    : FTextureMip(InUBits, InVBits, (1 << InUBits) * (1 << InVBits))
{
}

FTextureMip::FTextureMip(uint8_t InUBits, uint8_t InVBits, int32_t ByteCount)
    : USize(1 << InUBits), VSize(1 << InVBits), UBits(InUBits), VBits(InVBits)
{
    Data.Add(ByteCount);
}

int64_t FTextureMip::TexelBytes(uint8_t Format) const
{
    const int64_t Texels = static_cast<int64_t>(USize) * VSize;
    switch (Format)
    {
    case TEXF_RGB7:
    case TEXF_RGBA8:
        // Two sizes near 2^31 make nearly 2^62 texels, whose four bytes each would wrap past
        // 2^63 to a count that a few stored bytes seem to cover. No array holds more than
        // 2^31 bytes, so any count past that is as good as the true one.
        return std::min(Texels, int64_t(INT32_MAX)) * 4;
    case TEXF_DXT:
        return (Texels + 1) / 2; // four bits a texel, the least of the compressed forms
    default:
        return Texels;
    }
}

int32_t MipsLeftInPackage(int32_t Count, uint8_t LODSet)
{
    if (!GTextureDetail)
        return 0;
    const int32_t Reduce = LODSet != 0 && GTextureDetail->ForceTextureReduce ? 1 : 0;
    return std::min(Count - 1, GTextureDetail->LevelOf(LODSet) + Reduce);
}

void SerializeMipChain(FArchive& Ar, TArray<FTextureMip>& Mips, uint8_t Format, uint8_t LODSet, UBOOL Procedural)
{
    if (Ar.IsLoading())
        LoadMipChain(Ar, Mips, Procedural ? nullptr : &Format, LODSet);
    else if (Ar.IsSaving())
        SaveMipChain(Ar, Mips);
    else
    {
        Mips.CountBytes(Ar);
        for (int32_t i = 0; i < Mips.Num(); i++)
            Ar << Mips(i).Data;
    }
}
