// Span buffers: per screen line, the sorted runs of pixels that are still open. The occlusion
// traversal keeps one per zone and closes the pixels of every opaque surface it finds; frames,
// visible surfaces and visible actors carry one, and render devices draw through them.
//
// Coordinates are 16-bit and half-open: a run (Left, Right) covers Left <= x < Right, a buffer
// covers FirstLine <= y < EndLine. On every line the runs are sorted by Left and never overlap;
// after Merge they never touch either; SpanCount is the number of runs on all lines. Runs and
// line indexes come from the buffer's memory stack and are never freed one by one: a Pop, or
// popping the stack below them, releases them. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "VoMem.h"

// One open run of pixels on a screen line.
struct FSpan
{
    int16_t Left;  // first pixel of the run
    int16_t Right; // the pixel after the last one
    FSpan* Next;   // next run on the same line, null at the end
};

// The pixels of one line of a raster: X1 <= x < X2; X2 <= X1 is an empty line.
struct FRasterLine
{
    int16_t X1;
    int16_t X2;
};

struct FSpanBuffer
{
    int16_t FirstLine;
    int16_t EndLine;
    // Runs in the buffer; 0 means every pixel is closed. 32 bits: a tall frame holds more runs
    // than a 16-bit count can.
    int32_t SpanCount;
    FSpan** LineHeads; // one list head per line from FirstLine to EndLine - 1
    FMemoryStack* Memory;
    std::optional<FMemoryMark> MemoryMark; // taken right after the index (Init only)

    // Covers InFirstLine..InEndLine with an index whose heads the filling operation writes,
    // then marks the stack. Init(0, 0) is an empty buffer that Merge can grow.
    void Init(int32_t InFirstLine, int32_t InEndLine, FMemoryStack* InMemory);
    // Every pixel of a SizeX by SizeY screen open: one run a line. Sets no mark.
    void InitScreen(int32_t SizeX, int32_t SizeY, FMemoryStack* InMemory);
    // Whether any run overlaps X1 <= x < X2, Y1 <= y < Y2; the last line is tried first.
    bool RectVisible(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const;
    // Fills this buffer (already Init'ed over the raster's lines) with the pixels of the
    // raster that are open in Other; Lines is the raster line of RasterStartY. True when at
    // least one run was made.
    bool Intersect(const FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY, const FRasterLine* Lines);
    // As Intersect, and closes those pixels in Other. A buffer that does not cover the
    // raster's lines is refused with a warning and nothing changes.
    bool Occlude(FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY, const FRasterLine* Lines);
    // Adds Other's runs line by line, growing the line range when Other reaches beyond it;
    // overlapping and touching runs join.
    void Merge(const FSpanBuffer& Other);
    // Gives the memory taken since Init back to the stack.
    void Pop();
};

// The raster of a sprite piece: FirstLine, EndLine, then one FRasterLine per line.
struct FSpriteRaster
{
    int16_t FirstLine;
    int16_t EndLine;

    FRasterLine* Lines() { return reinterpret_cast<FRasterLine*>(this + 1); }
    const FRasterLine* Lines() const { return reinterpret_cast<const FRasterLine*>(this + 1); }

    // A raster of the lines InFirstLine..InEndLine from Memory, its lines not yet written.
    static FSpriteRaster* New(FMemoryStack& Memory, int32_t InFirstLine, int32_t InEndLine);
};
static_assert(sizeof(FSpriteRaster) == 4 && alignof(FSpriteRaster) == alignof(FRasterLine));

// Room for Count pointers from Memory, its top rounded up to Alignment first; a chunk that is
// too small is left for a new one with room for both.
template <class T>
T** NewPointerArray(FMemoryStack& Memory, int32_t Count, int32_t Alignment)
{
    return reinterpret_cast<T**>(Memory.PushBytes(Count * static_cast<int32_t>(sizeof(T*)), Alignment));
}
