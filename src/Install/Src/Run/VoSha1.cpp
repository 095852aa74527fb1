/*
 * Computes SHA-1 one 64-byte block at a time. Update cuts input of any length into whole blocks
 * for Transform and holds the rest in Buffer; Final sends its padding through Update too, so the
 * last block takes the same path. State carries the result from block to block, and ByteCount
 * gives both the message length and how full Buffer is.
 */
#include "VoSha1.h"

#include <bit>
#include <cstring>

namespace
{
constexpr size_t BlockSize = 64;

inline uint32_t LoadBigEndian32(const uint8_t* Bytes)
{
    return (uint32_t(Bytes[0]) << 24) | (uint32_t(Bytes[1]) << 16) | (uint32_t(Bytes[2]) << 8) | uint32_t(Bytes[3]);
}

// One round of the compression; F is the round's boolean function plus its constant.
#define SHA1_ROUND(A, B, C, D, E, F, W) \
    E += std::rotl(A, 5) + (F) + (W);   \
    B = std::rotl(B, 30)

// Takes C's bit where B has a 1 and D's where B has a 0. The added constant relies on the
// parentheses SHA1_ROUND puts around F.
#define SHA1_CHOOSE(B, C, D) ((((C) ^ (D)) & (B)) ^ (D)) + 0x5A827999u
#define SHA1_PARITY1(B, C, D) ((B) ^ (C) ^ (D)) + 0x6ED9EBA1u
#define SHA1_MAJORITY(B, C, D) (((B) & (C)) | (((B) | (C)) & (D))) + 0x8F1BBCDCu
#define SHA1_PARITY2(B, C, D) ((B) ^ (C) ^ (D)) + 0xCA62C1D6u

// The message schedule kept as a 16-word ring: word I replaces word I - 16.
#define SHA1_EXPAND(W, I) \
    (W[(I) & 15] = std::rotl(W[((I) - 3) & 15] ^ W[((I) - 8) & 15] ^ W[((I) - 14) & 15] ^ W[(I) & 15], 1))

// Five rounds rotate the roles of the five working words back to where they started.
#define SHA1_FIVE(F, W0, W1, W2, W3, W4)                 \
    SHA1_ROUND(A, B, C, D, E, F(B, C, D), W0);          \
    SHA1_ROUND(E, A, B, C, D, F(A, B, C), W1);          \
    SHA1_ROUND(D, E, A, B, C, F(E, A, B), W2);          \
    SHA1_ROUND(C, D, E, A, B, F(D, E, A), W3);          \
    SHA1_ROUND(B, C, D, E, A, F(C, D, E), W4)

#define SHA1_FIVE_LOADED(F, I) \
    SHA1_FIVE(F, W[(I)], W[(I) + 1], W[(I) + 2], W[(I) + 3], W[(I) + 4])

// SHA1_EXPAND writes to W, so each word must be expanded once and in rising order; SHA1_ROUND
// therefore names its W argument only once. Word 16, for example, is made from slots 13, 8, 2 and
// 0 and replaces slot 0.
#define SHA1_FIVE_EXPANDED(F, I)                                                                      \
    SHA1_FIVE(F, SHA1_EXPAND(W, (I)), SHA1_EXPAND(W, (I) + 1), SHA1_EXPAND(W, (I) + 2), SHA1_EXPAND(W, (I) + 3), \
        SHA1_EXPAND(W, (I) + 4))
}

void FSha1::Init()
{
    State[0] = 0x67452301u;
    State[1] = 0xEFCDAB89u;
    State[2] = 0x98BADCFEu;
    State[3] = 0x10325476u;
    State[4] = 0xC3D2E1F0u;
    // A count of 0 also marks Buffer as empty, so its old bytes need no clearing.
    ByteCount = 0;
}

// Fully unrolled: the installer hashes every byte of the disc, and a rolled loop over an
// 80-word schedule runs several times slower.
void FSha1::Transform(const uint8_t* Block)
{
    uint32_t W[16];
    for (size_t Index = 0; Index < 16; Index++)
        W[Index] = LoadBigEndian32(Block + 4 * Index);

    uint32_t A = State[0], B = State[1], C = State[2], D = State[3], E = State[4];

    SHA1_FIVE_LOADED(SHA1_CHOOSE, 0);
    SHA1_FIVE_LOADED(SHA1_CHOOSE, 5);
    SHA1_FIVE_LOADED(SHA1_CHOOSE, 10);
    // Word 15 is the last one loaded from the block; rounds 16 and up take theirs from the ring.
    SHA1_FIVE(SHA1_CHOOSE, W[15], SHA1_EXPAND(W, 16), SHA1_EXPAND(W, 17), SHA1_EXPAND(W, 18), SHA1_EXPAND(W, 19));
    SHA1_FIVE_EXPANDED(SHA1_PARITY1, 20);
    SHA1_FIVE_EXPANDED(SHA1_PARITY1, 25);
    SHA1_FIVE_EXPANDED(SHA1_PARITY1, 30);
    SHA1_FIVE_EXPANDED(SHA1_PARITY1, 35);
    SHA1_FIVE_EXPANDED(SHA1_MAJORITY, 40);
    SHA1_FIVE_EXPANDED(SHA1_MAJORITY, 45);
    SHA1_FIVE_EXPANDED(SHA1_MAJORITY, 50);
    SHA1_FIVE_EXPANDED(SHA1_MAJORITY, 55);
    SHA1_FIVE_EXPANDED(SHA1_PARITY2, 60);
    SHA1_FIVE_EXPANDED(SHA1_PARITY2, 65);
    SHA1_FIVE_EXPANDED(SHA1_PARITY2, 70);
    SHA1_FIVE_EXPANDED(SHA1_PARITY2, 75);

    // Adding to the old State, not replacing it, chains this block to the ones before.
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
}

void FSha1::Update(const void* Data, size_t Count)
{
    const uint8_t* Bytes = static_cast<const uint8_t*>(Data);
    // Read before ByteCount grows: the old count tells where in Buffer the new bytes go.
    size_t Buffered = size_t(ByteCount % BlockSize);
    ByteCount += Count;

    if (Buffered > 0)
    {
        size_t Fill = BlockSize - Buffered;
        if (Count < Fill)
        {
            std::memcpy(Buffer + Buffered, Bytes, Count);
            return;
        }
        std::memcpy(Buffer + Buffered, Bytes, Fill);
        Transform(Buffer);
        Bytes += Fill;
        Count -= Fill;
    }
    // Nothing is buffered any more, so whole blocks are hashed straight from the caller's memory
    // and the tail goes to the start of Buffer.
    for (; Count >= BlockSize; Bytes += BlockSize, Count -= BlockSize)
        Transform(Bytes);
    if (Count > 0)
        std::memcpy(Buffer, Bytes, Count);
}

std::string FSha1::Final()
{
    // Taken before the padding passes through Update, which raises ByteCount as well.
    uint64_t BitCount = ByteCount * 8;
    // With 3 bytes buffered PadCount is 53, and 3 + 53 + 8 fills one block; with 56 it is 64, and
    // 56 + 64 + 8 fills two. That second case is the longest padding, 72 bytes.
    uint8_t Padding[BlockSize + 8] = {0x80};
    size_t Buffered = size_t(ByteCount % BlockSize);
    // The length takes the last 8 bytes of a block; the 0x80 needs one more.
    size_t PadCount = (Buffered < BlockSize - 8 ? BlockSize - 8 : 2 * BlockSize - 8) - Buffered;
    for (size_t Index = 0; Index < 8; Index++)
        Padding[PadCount + Index] = uint8_t(BitCount >> (56 - 8 * Index));
    Update(Padding, PadCount + 8);

    static const char HexDigits[] = "0123456789abcdef";
    std::string Digest;
    Digest.reserve(40);
    for (uint32_t Word : State)
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Digest += HexDigits[(Word >> Shift) & 15];
    return Digest;
}
