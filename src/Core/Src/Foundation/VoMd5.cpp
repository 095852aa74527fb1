/*
 * Computes MD5 digests of data that may arrive in pieces. Call appMD5Init first, appMD5Update for
 * each piece in order, then appMD5Final, which pads the message, writes the 16-byte digest and
 * clears the context; another message needs a new appMD5Init. The context carries the chaining
 * state, the message length in bits and a 64-byte buffer for an incomplete block. How full that
 * buffer is follows from the length and is not stored.
 */
#include "VoMd5.h"

#include <bit>

#include "VoText.h"

namespace
{
// Per step: the RFC's sine-derived constant and the left rotation.
constexpr uint32_t StepConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int32_t StepRotations[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

uint32_t LoadLittleEndian32(const uint8_t* Bytes)
{
    // The top byte is widened to unsigned first: as a promoted signed int, a byte of 0x80 or more
    // would shift into the sign bit.
    return Bytes[0] | (Bytes[1] << 8) | (Bytes[2] << 16) | (static_cast<uint32_t>(Bytes[3]) << 24);
}

void StoreLittleEndian(uint64_t Value, uint8_t* Bytes, int32_t Count)
{
    for (int32_t i = 0; i < Count; i++)
        Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

// The round function of step i and the message word it takes.
uint32_t RoundFunction(int32_t Step, uint32_t B, uint32_t C, uint32_t D, int32_t& Word)
{
    // Each round of 16 steps uses every message word once, since the multipliers 5, 3 and 7 share
    // no factor with 16. Step 17, for example, takes word (5 * 17 + 1) % 16 = 6.
    switch (Step / 16)
    {
    case 0:
        Word = Step;
        return (B & C) | (~B & D);
    case 1:
        Word = (5 * Step + 1) % 16;
        return (D & B) | (~D & C);
    case 2:
        Word = (3 * Step + 5) % 16;
        return B ^ C ^ D;
    default:
        Word = (7 * Step) % 16;
        return C ^ (B | ~D);
    }
}
}

void appMD5Init(FMD5Context* Context)
{
    Context->State[0] = 0x67452301;
    Context->State[1] = 0xefcdab89;
    Context->State[2] = 0x98badcfe;
    Context->State[3] = 0x10325476;
    Context->Count = 0;
}

void appMD5Transform(uint32_t* State, const uint8_t* Block)
{
    uint32_t Words[16];
    for (int32_t i = 0; i < 16; i++)
        Words[i] = LoadLittleEndian32(Block + 4 * i);
    uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    for (int32_t Step = 0; Step < 64; Step++)
    {
        int32_t Word = 0;
        const uint32_t Mixed = RoundFunction(Step, B, C, D, Word) + A + StepConstants[Step] + Words[Word];
        // The registers move along by one, each read before it is overwritten; B changes last
        // because C needs its old value.
        A = D;
        D = C;
        C = B;
        B += std::rotl(Mixed, StepRotations[Step]);
    }
    // Adding to the old state, not replacing it, chains this block to those before it.
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

void appMD5Update(FMD5Context* Context, const uint8_t* Input, int32_t InputLength)
{
    // Must be read before Count grows. After 100 bytes Count is 800, so 36 bytes are waiting in
    // the buffer.
    int32_t Filled = static_cast<int32_t>((Context->Count / 8) % 64);
    // Widened before multiplying, as 2^28 bytes already make more bits than an int32 holds.
    Context->Count += static_cast<uint64_t>(InputLength) * 8;
    while (InputLength > 0)
    {
        // With 36 bytes waiting and 50 given, 28 complete the block and the next pass buffers the
        // other 22.
        const int32_t Taken = InputLength < 64 - Filled ? InputLength : 64 - Filled;
        appMemcpy(Context->Buffer + Filled, Input, Taken);
        Filled += Taken;
        Input += Taken;
        InputLength -= Taken;
        if (Filled == 64)
        {
            appMD5Transform(Context->State, Context->Buffer);
            Filled = 0;
        }
    }
}

// Padding: 0x80, zeros up to 56 bytes modulo 64, then the bit count, little-endian.
void appMD5Final(uint8_t* Digest, FMD5Context* Context)
{
    uint8_t Length[8];
    // Saved before padding, because appMD5Update counts the padding bytes too.
    StoreLittleEndian(Context->Count, Length, 8);
    const int32_t Filled = static_cast<int32_t>((Context->Count / 8) % 64);
    // From 56 bytes on, the length no longer fits in this block and the padding runs into the
    // next: 60 waiting bytes take 60 more, then 8 of length, 128 in all. The longest padding is 64
    // bytes, at 56 waiting.
    const int32_t PadLength = Filled < 56 ? 56 - Filled : 120 - Filled;
    uint8_t Padding[64] = {0x80};
    appMD5Update(Context, Padding, PadLength);
    appMD5Update(Context, Length, 8);
    for (int32_t i = 0; i < 4; i++)
        StoreLittleEndian(Context->State[i], Digest + 4 * i, 4);
    appMemset(Context, 0, sizeof(*Context));
}
