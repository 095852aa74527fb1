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
// Runs are sorted and apart, so the first run that ends past X1 is the only one that can
// overlap X1 <= x < X2: any later one starts further right.
const FSpan* FirstEndingPast(const FSpan* Span, int32_t X1)
{
    while (Span && Span->Right <= X1)
        Span = Span->Next;
    return Span;
}

bool LineOverlaps(const FSpan* Span, int32_t X1, int32_t X2)
{
    Span = FirstEndingPast(Span, X1);
    return Span && Span->Left < X2;
}
}

// The last line first: a polygon hidden at its last test is usually hidden by what covers
// the bottom of its rectangle, so most hidden answers cost one line. The others go two at a
// time: a line's runs are a chain of loads that each wait on the one before, and a hidden
// rectangle reads every line, so walking two chains in one loop lets both wait at once.
bool FSpanBuffer::RectVisible(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const
{
    if (Y1 >= EndLine || Y2 <= FirstLine)
        return false;
    Y1 = std::max<int32_t>(Y1, FirstLine);
    Y2 = std::min<int32_t>(Y2, EndLine);
    if (Y1 >= Y2)
        return false;
    // Indexes into LineHeads from here on.
    const int32_t Last = Y2 - 1 - FirstLine;
    if (LineOverlaps(LineHeads[Last], X1, X2))
        return true;
    int32_t y = Y1 - FirstLine;
    for (; y + 1 < Last; y += 2)
    {
        const FSpan* A = LineHeads[y];
        const FSpan* B = LineHeads[y + 1];
        while (A && B && A->Right <= X1 && B->Right <= X1)
        {
            A = A->Next;
            B = B->Next;
        }
        A = FirstEndingPast(A, X1);
        B = FirstEndingPast(B, X1);
        if ((A && A->Left < X2) || (B && B->Left < X2))
            return true;
    }
    return y < Last && LineOverlaps(LineHeads[y], X1, X2);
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
