// Span buffers: making them, asking them about rectangles, giving their memory back.
#include "VoSpanBuffer.h"

#include <algorithm>

#include "VoSpanPrivate.h"

void FSpanBuffer::Init(int32_t InFirstLine, int32_t InEndLine, FMemoryStack* InMemory)
{
    FirstLine = static_cast<int16_t>(InFirstLine);
    EndLine = static_cast<int16_t>(InEndLine);
    SpanCount = 0;
    Memory = InMemory;
    LineHeads = InEndLine > InFirstLine ? NewPointerArray<FSpan>(*Memory, InEndLine - InFirstLine, 8) : nullptr;
    MemoryMark.emplace(*Memory);
}

void FSpanBuffer::InitScreen(int32_t SizeX, int32_t SizeY, FMemoryStack* InMemory)
{
    FirstLine = 0;
    EndLine = static_cast<int16_t>(SizeY);
    SpanCount = SizeY;
    Memory = InMemory;
    MemoryMark.reset();
    LineHeads = SizeY > 0 ? NewPointerArray<FSpan>(*Memory, SizeY, 8) : nullptr;
    for (int32_t y = 0; y < SizeY; y++)
        LineHeads[y] = NewSpan(*Memory, 0, SizeX, nullptr);
}

namespace
{
bool LineOverlaps(const FSpan* Span, int32_t X1, int32_t X2)
{
    for (; Span && Span->Left < X2; Span = Span->Next)
        if (Span->Right > X1)
            return true;
    return false;
}
}

// The last line first: a polygon hidden at its last test is usually hidden by what covers
// the bottom of its rectangle, so most hidden answers cost one line.
bool FSpanBuffer::RectVisible(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const
{
    if (Y1 >= EndLine || Y2 <= FirstLine)
        return false;
    Y1 = std::max<int32_t>(Y1, FirstLine);
    Y2 = std::min<int32_t>(Y2, EndLine);
    if (Y1 >= Y2)
        return false;
    if (LineOverlaps(LineHeads[Y2 - 1 - FirstLine], X1, X2))
        return true;
    for (int32_t y = Y1; y < Y2 - 1; y++)
        if (LineOverlaps(LineHeads[y - FirstLine], X1, X2))
            return true;
    return false;
}

void FSpanBuffer::Pop()
{
    if (MemoryMark)
        MemoryMark->Pop();
}

FSpriteRaster* FSpriteRaster::New(FMemoryStack& Memory, int32_t InFirstLine, int32_t InEndLine)
{
    const int32_t Lines = std::max(InEndLine - InFirstLine, 0);
    const int32_t Bytes = static_cast<int32_t>(sizeof(FSpriteRaster) + Lines * sizeof(FRasterLine));
    return new (Memory.PushBytes(Bytes, alignof(FSpriteRaster)))
        FSpriteRaster{static_cast<int16_t>(InFirstLine), static_cast<int16_t>(InEndLine)};
}
