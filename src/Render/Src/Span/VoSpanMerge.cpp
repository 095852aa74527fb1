// Merging one span buffer into another: the union of their open pixels, line by line.
#include <algorithm>

#include "VoSpanBuffer.h"
#include "VoSpanPrivate.h"

namespace
{
// A new index for FirstLine..EndLine with the old lines in place and the rest empty.
void GrowLines(FSpanBuffer& Buffer, int32_t FirstLine, int32_t EndLine)
{
    FSpan** Heads = NewPointerArray<FSpan>(*Buffer.Memory, EndLine - FirstLine, 8);
    std::fill(Heads, Heads + (EndLine - FirstLine), nullptr);
    for (int32_t y = Buffer.FirstLine; y < Buffer.EndLine; y++)
        Heads[y - FirstLine] = Buffer.LineHeads[y - Buffer.FirstLine];
    Buffer.LineHeads = Heads;
    Buffer.FirstLine = static_cast<int16_t>(FirstLine);
    Buffer.EndLine = static_cast<int16_t>(EndLine);
}

// Widens A over whatever now overlaps or touches its right end: the runs of this line after
// it (absorbed and unlinked) and the runs of Other's line from B on (consumed). Returns the
// first B left untouched.
const FSpan* ExtendRun(FSpanBuffer& Buffer, FSpan* A, const FSpan* B)
{
    for (;;)
    {
        if (A->Next && A->Next->Left <= A->Right)
        {
            A->Right = std::max(A->Right, A->Next->Right);
            A->Next = A->Next->Next;
            Buffer.SpanCount--;
        }
        else if (B && B->Left <= A->Right)
        {
            A->Right = std::max(A->Right, B->Right);
            B = B->Next;
        }
        else
            return B;
    }
}

void MergeLine(FSpanBuffer& Buffer, FSpan** Link, const FSpan* B)
{
    while (B)
    {
        FSpan* A = *Link;
        if (!A)
        {
            // This line is exhausted: the rest of Other's runs follow as copies.
            for (; B; B = B->Next)
            {
                *Link = NewSpan(*Buffer.Memory, B->Left, B->Right, nullptr);
                Link = &(*Link)->Next;
                Buffer.SpanCount++;
            }
            return;
        }
        if (B->Right < A->Left)
        {
            *Link = NewSpan(*Buffer.Memory, B->Left, B->Right, A);
            Link = &(*Link)->Next;
            Buffer.SpanCount++;
            B = B->Next;
        }
        else if (B->Left > A->Right)
            Link = &A->Next;
        else
        {
            A->Left = std::min(A->Left, B->Left);
            A->Right = std::max(A->Right, B->Right);
            B = ExtendRun(Buffer, A, B->Next);
        }
    }
}
}

void FSpanBuffer::Merge(const FSpanBuffer& Other)
{
    if (Other.FirstLine < FirstLine || Other.EndLine > EndLine)
        GrowLines(*this, std::min(FirstLine, Other.FirstLine), std::max(EndLine, Other.EndLine));
    for (int32_t y = Other.FirstLine; y < Other.EndLine; y++)
        MergeLine(*this, &LineHeads[y - FirstLine], Other.LineHeads[y - Other.FirstLine]);
}
