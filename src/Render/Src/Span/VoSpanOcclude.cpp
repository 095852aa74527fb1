// A raster against a span buffer: the pixels of the raster that are open in the buffer, and
// optionally closing them there.
#include <algorithm>

#include "VoOutputDevice.h"
#include "VoSpanBuffer.h"
#include "VoSpanPrivate.h"

namespace
{
// The lines both the raster and Other cover; empty when they share none.
FLineRange SharedLines(const FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY)
{
    return {std::max<int32_t>(RasterStartY, Other.FirstLine), std::min<int32_t>(RasterEndY, Other.EndLine)};
}

// Every line of Buffer outside Lines is empty (all of them when Lines is empty).
void ClearLinesOutside(FSpanBuffer& Buffer, FLineRange Lines)
{
    const int32_t Count = Buffer.EndLine - Buffer.FirstLine;
    const int32_t Lo = std::clamp(Lines.Lo - Buffer.FirstLine, 0, std::max(Count, 0));
    const int32_t Hi = Lines.Hi > Lines.Lo ? std::clamp(Lines.Hi - Buffer.FirstLine, Lo, std::max(Count, 0)) : Lo;
    std::fill(Buffer.LineHeads, Buffer.LineHeads + Lo, nullptr);
    std::fill(Buffer.LineHeads + Hi, Buffer.LineHeads + std::max(Count, 0), nullptr);
}

// The raster's lines that this buffer can receive: those both share and it covers.
FLineRange WritableLines(const FSpanBuffer& Buffer, FLineRange Shared)
{
    return {std::max<int32_t>(Shared.Lo, Buffer.FirstLine), std::min<int32_t>(Shared.Hi, Buffer.EndLine)};
}

// The runs of one line of Other inside X1 <= x < X2, appended to Out.
void IntersectLine(const FSpan* Run, int32_t X1, int32_t X2, FLineAppender& Out)
{
    if (X2 <= X1)
        return;
    while (Run && Run->Right <= X1)
        Run = Run->Next;
    if (Run && Run->Left < X1)
    {
        Out.Append(X1, std::min<int32_t>(Run->Right, X2));
        Run = Run->Next;
    }
    for (; Run && Run->Right <= X2; Run = Run->Next)
        Out.Append(Run->Left, Run->Right);
    if (Run && Run->Left < X2)
        Out.Append(Run->Left, X2);
}

// As IntersectLine, and the appended pixels leave Other's line: runs inside are unlinked, runs
// across an end are cut, and a run across both ends is split in two.
void OccludeLine(FSpanBuffer& Other, FSpan** Link, int32_t X1, int32_t X2, FLineAppender& Out)
{
    if (X2 <= X1)
        return;
    while (*Link && (*Link)->Right <= X1)
        Link = &(*Link)->Next;
    FSpan* Run = *Link;
    if (Run && Run->Left < X1)
    {
        Out.Append(X1, std::min<int32_t>(Run->Right, X2));
        if (Run->Right > X2)
        {
            Run->Next = NewSpan(*Other.Memory, X2, Run->Right, Run->Next);
            Other.SpanCount++;
            Run->Right = static_cast<int16_t>(X1);
            return;
        }
        Run->Right = static_cast<int16_t>(X1);
        Link = &Run->Next;
        Run = *Link;
    }
    while (Run && Run->Right <= X2)
    {
        Out.Append(Run->Left, Run->Right);
        *Link = Run->Next;
        Other.SpanCount--;
        Run = *Link;
    }
    if (Run && Run->Left < X2)
    {
        Out.Append(Run->Left, X2);
        Run->Left = static_cast<int16_t>(X2);
    }
}
}

bool StartOcclude(FSpanBuffer& Result, const FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY,
                  FLineRange& Shared)
{
    if (Result.FirstLine > RasterStartY || Result.EndLine < RasterEndY)
    {
        GLog->Logf(NAME_Warning, "Illegal span range <%i,%i> <%i,%i>", Result.FirstLine, Result.EndLine, RasterStartY,
                   RasterEndY);
        return false;
    }
    Shared = SharedLines(Other, RasterStartY, RasterEndY);
    ClearLinesOutside(Result, Shared);
    return Shared.Lo < Shared.Hi;
}

bool FSpanBuffer::Intersect(const FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY,
                            const FRasterLine* Lines)
{
    const FLineRange Shared = SharedLines(Other, RasterStartY, RasterEndY);
    ClearLinesOutside(*this, Shared);
    if (Shared.Lo >= Shared.Hi)
        return false;
    const int32_t CountBefore = SpanCount;
    const FLineRange Written = WritableLines(*this, Shared);
    for (int32_t y = Written.Lo; y < Written.Hi; y++)
    {
        FLineAppender Out(*this, y);
        const FRasterLine& Raster = Lines[y - RasterStartY];
        IntersectLine(Other.LineHeads[y - Other.FirstLine], Raster.X1, Raster.X2, Out);
    }
    return SpanCount != CountBefore;
}

bool FSpanBuffer::Occlude(FSpanBuffer& Other, int32_t RasterStartY, int32_t RasterEndY, const FRasterLine* Lines)
{
    FLineRange Shared;
    if (!StartOcclude(*this, Other, RasterStartY, RasterEndY, Shared))
        return false;
    const int32_t CountBefore = SpanCount;
    for (int32_t y = Shared.Lo; y < Shared.Hi; y++)
    {
        FLineAppender Out(*this, y);
        const FRasterLine& Raster = Lines[y - RasterStartY];
        OccludeLine(Other, &Other.LineHeads[y - Other.FirstLine], Raster.X1, Raster.X2, Out);
    }
    return SpanCount != CountBefore;
}
