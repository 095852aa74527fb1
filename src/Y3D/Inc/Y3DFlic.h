// The animation library's FLIC player.
//
// The FLIC data (the frame chunks of an FLI or FLC animation: `FrameCount` frames and then the
// loop frame, which turns the last frame back into the first) stays in memory as loaded and is
// decoded one frame at a time into an 8-bit indexed frame buffer and a 256-colour palette.
//
// Ownership: `FlicData` always belongs to the player; the frame buffer only in buffer mode 1
// (`Height` lines of `Width` bytes), the palette only in palette mode 1 (256 entries of red,
// green, blue). In mode 2 both belong to the caller, the palette then holding 256 entries of red,
// green, blue, alpha. Own blocks come from GMalloc with the tag "Y3DAlloc". A mode other than 1
// or 2 gives no buffer or no palette, and decoding writes nothing there.
//
// The data arrives in packages, so nothing in it is trusted: chunk sizes are bounded by the data,
// no read passes the end of its chunk, and every write stays inside `Height` lines of `Width`
// pixels and the 256 palette entries. A damaged frame chunk rewinds to the first frame, which is a
// full picture.
//
// Archive form: `FrameCount`, `Width`, `Height`, `HeaderExtra` (16-bit each), `DataSize`
// (32-bit), the FLIC data, `BufferMode`, `Pitch`, in buffer mode 1 the `Height` × `Width` pixels,
// `PaletteMode`, in palette mode 1 the 768 palette bytes.
#pragma once

#include "CoreTypes.h"

class FArchive;
class FY3DFlicReader;
struct FY3DFlicCanvas;

inline constexpr uint32_t Y3DFLIC_OwnBuffer = 1;
inline constexpr uint32_t Y3DFLIC_CallerBuffer = 2;

class Y3DFLIC
{
public:
    static constexpr const char* SectionName = "Y3DFLIC";
    static constexpr int32_t MinArchiveBytes = 24; // modes 2 and 2, no FLIC data
    static constexpr int32_t PaletteEntries = 256;
    static constexpr int32_t OwnPaletteBytes = 3 * PaletteEntries;

    Y3DFLIC() = default;
    ~Y3DFLIC();
    // The player owns its blocks, so it is never copied.
    Y3DFLIC(const Y3DFLIC&) = delete;
    Y3DFLIC& operator=(const Y3DFLIC&) = delete;

    // Rewinds to the first frame and chooses the frame buffer and the palette. Mode 1 frees the
    // player's previous own block and allocates a cleared one (the buffer `Height` × `Width`
    // with `Pitch` = `Width`); mode 2 takes the caller's Buffer with its Pitch, or its Palette.
    void SetBuffers(uint32_t InBufferMode, uint8_t* Buffer, int32_t InPitch, uint32_t InPaletteMode,
        uint8_t* InPalette);
    // Decodes the frame chunk at `ReadPos` and moves to the next one; after the loop frame, the
    // second chunk comes next and `FrameIndex` is 1 again. Returns the chunk's size, 0 when
    // nothing was decoded (no data, or a damaged chunk, which rewinds).
    uint32_t DecodeFrame();

    friend FArchive& operator<<(FArchive& Ar, Y3DFLIC& Flic);

    uint16_t FrameCount = 0; // frames of the animation, the loop frame not counted
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t HeaderExtra = 1; // stored and carried
    uint16_t FrameIndex = 0; // the frame decoded last; 0 before the first
    uint32_t DataSize = 0;
    uint8_t* FlicData = nullptr;
    uint8_t* ReadPos = nullptr; // the next frame chunk
    uint32_t BufferMode = Y3DFLIC_OwnBuffer;
    int32_t Pitch = 0; // bytes from one line of the frame buffer to the next
    uint8_t* FrameBuffer = nullptr;
    uint32_t PaletteMode = Y3DFLIC_OwnBuffer;
    uint8_t* Palette = nullptr;

private:
    // The subchunks of a frame, each reading only its own bytes.
    void DecodeColor256(FY3DFlicReader& Data);
    static void DecodeDeltaFlc(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas);
    static void DecodeDeltaFli(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas);
    static void DecodeBrun(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas);
    static void DecodeCopy(FY3DFlicReader& Data, const FY3DFlicCanvas& Canvas);

    void DecodeSubchunks(FY3DFlicReader& Chunk, uint16_t Count);
    FY3DFlicCanvas Canvas() const;
    // ReadPos back at the first chunk, FrameIndex 0.
    void Rewind();
    void FreeData();
    void FreeOwnBuffer();
    void FreeOwnPalette();
    // Back to the state of a new player, freeing what it owns.
    void Reset();
};
