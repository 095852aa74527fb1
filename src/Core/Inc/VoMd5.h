// MD5 message digests as RFC 1321 defines them: initial state, padding and the byte order
// of the digest are the RFC's, so digests match any other MD5 tool.
#pragma once

#include "CoreTypes.h"

struct FMD5Context
{
    uint32_t State[4];
    uint64_t Count;      // message length in bits
    uint8_t Buffer[64];  // the block being filled
};

void appMD5Init(FMD5Context* Context);
void appMD5Update(FMD5Context* Context, const uint8_t* Input, int32_t InputLength);
// Writes the 16-byte digest and clears the whole context.
void appMD5Final(uint8_t* Digest, FMD5Context* Context);
// The compression step over one 64-byte block.
void appMD5Transform(uint32_t* State, const uint8_t* Block);
