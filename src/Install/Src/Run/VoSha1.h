// SHA-1 (FIPS 180-1) over a byte stream fed in pieces.
//
// The installer checks every file while it writes it, so the digest is built on the fly, in
// one pass and without allocation; at most one incomplete 64-byte block is buffered. `Final`
// gives the digest in the manifest's own form, 40 lower-case hexadecimal digits, so that the
// two compare byte for byte. One object per stream, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FSha1
{
public:
    FSha1() { Init(); }

    // Starts a new digest; needed again after `Final`.
    void Init();

    // Absorbs Count bytes.
    void Update(const void* Data, size_t Count);

    // Pads the stream, ends it and returns the digest as 40 lower-case hexadecimal digits.
    std::string Final();

private:
    uint32_t State[5];
    uint64_t ByteCount;
    uint8_t Buffer[64];

    void Transform(const uint8_t* Block);
};
