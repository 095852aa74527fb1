// The Cinepak decoder: frames of strips, each with a V1 and a V4 codebook of 2 x 2 colour
// blocks and vector chunks that paint 4 x 4 blocks of the picture from them. Fields are
// big-endian. Every size read from a frame is checked against the bytes that remain, and
// every pixel against the picture, so a damaged frame draws what it can and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The four pixels of a 2 x 2 block, 0xAARRGGBB: top-left, top-right, bottom-left, bottom-right.
struct FCinepakEntry
{
    uint32_t Pixels[4];
};

// A strip's two codebooks, the V1 codebook first.
struct FCinepakStripBooks
{
    FCinepakEntry V1[256];
    FCinepakEntry V4[256];
};

// A strip's place in the picture: rows Top up to Bottom, columns Left up to Right.
struct FCinepakArea
{
    int32_t Top;
    int32_t Left;
    int32_t Bottom;
    int32_t Right;
};

inline constexpr int32_t CINEPAK_MAX_STRIPS = 32;

class FCinepakDecoder
{
public:
    // Width and Height above 0; the picture starts opaque black, the codebooks zero.
    FCinepakDecoder(int32_t InWidth, int32_t InHeight);

    // Decodes one frame over the picture; frames under 10 bytes are ignored.
    void DecodeFrame(const uint8_t* Data, int32_t Size);

    const uint32_t* GetPixels() const { return Pixels.data(); }

    int32_t Width;
    int32_t Height;
    std::vector<uint32_t> Pixels; // Width x Height, 0xAARRGGBB
    std::vector<FCinepakStripBooks> Codebooks; // one pair per strip seen, kept from frame to frame

private:
    void DecodeStrip(FCinepakStripBooks& Books, const FCinepakArea& Area, const uint8_t* Data, int32_t Size);
    void DecodeVectors(const FCinepakStripBooks& Books, const FCinepakArea& Area, uint16_t Id, const uint8_t* Data,
                       int32_t Size);
    void DrawV1(int32_t X, int32_t Y, const FCinepakEntry& Entry);
    void DrawV4(int32_t X, int32_t Y, const FCinepakEntry* const (&Quarters)[4]);
};

// Reads a codebook chunk of the given id into its codebook (Cinepak/VoCinepakCodebook.cpp).
void DecodeCinepakCodebook(FCinepakStripBooks& Books, uint16_t Id, const uint8_t* Data, int32_t Size);

inline uint16_t CinepakRead16(const uint8_t* At)
{
    return uint16_t(At[0] << 8 | At[1]);
}

inline uint32_t CinepakRead32(const uint8_t* At)
{
    return uint32_t(At[0]) << 24 | uint32_t(At[1]) << 16 | uint32_t(At[2]) << 8 | uint32_t(At[3]);
}
