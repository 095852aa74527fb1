// What the span buffer operations share: taking runs from a stack, building a line's list at
// its tail, and the checks that start occluding a raster.
#pragma once

#include <new>

#include "VoSpanBuffer.h"

inline FSpan* NewSpan(FMemoryStack& Memory, int32_t Left, int32_t Right, FSpan* Next)
{
    return new (Memory.PushBytes(sizeof(FSpan), alignof(FSpan)))
        FSpan{static_cast<int16_t>(Left), static_cast<int16_t>(Right), Next};
}

// Appends runs to one line of a buffer, counting them in the buffer.
class FLineAppender
{
public:
    FLineAppender(FSpanBuffer& InBuffer, int32_t Line)
        : Buffer(InBuffer), Tail(&InBuffer.LineHeads[Line - InBuffer.FirstLine])
    {
        *Tail = nullptr;
    }

    void Append(int32_t Left, int32_t Right)
    {
        *Tail = NewSpan(*Buffer.Memory, Left, Right, nullptr);
        Tail = &(*Tail)->Next;
        Buffer.SpanCount++;
    }

private:
    FSpanBuffer& Buffer;
    FSpan** Tail;
};

// A range of screen lines, Lo <= y < Hi.
struct FLineRange
{
    int32_t Lo;
    int32_t Hi;
};

// Occlude's checks before its lines: Result must cover the raster's lines (else a warning and
// false); Shared becomes the lines both the raster and Other cover, Result's other lines are
// emptied. False when there is no line to do.
bool StartOcclude(FSpanBuffer& Result, const FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY,
                  FLineRange& Shared);
