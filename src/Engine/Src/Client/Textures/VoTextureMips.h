// The stored form of a texture's mip chains.
#pragma once

#include "VoTexture.h"

// A chain: a packed count, then per mip the skip position (above package version 61: the
// file position just after its texels), the texels as a count and bytes, USize, VSize,
// UBits and VBits. Loading leaves the largest mips that the client's detail for LODSet skips
// in the package until a lock asks for them (all of them while GLazyLoad is on). A mip whose
// skip position is not the end of its texels is a load error, and so is one whose texels are
// fewer than its sizes need in Format, unless the texels are made at run time (Procedural).
void SerializeMipChain(FArchive& Ar, TArray<FTextureMip>& Mips, uint8_t Format, uint8_t LODSet,
                       UBOOL Procedural = 0);

// How many of the largest mips of a chain of Count a load leaves unloaded.
int32_t MipsLeftInPackage(int32_t Count, uint8_t LODSet);
