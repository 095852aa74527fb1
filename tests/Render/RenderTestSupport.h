// What the renderer's tests share: a memory stack of their own, span buffers written and read
// as plain lists of runs, and frames set up without a viewport.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoSceneFrame.h"
#include "VoSpanBuffer.h"

using FRun = std::pair<int32_t, int32_t>;
using FLineRuns = std::vector<FRun>;

// A stack that lives for one test; everything pushed on it is released at the end.
class FTestStack
{
public:
    FTestStack() { Stack.Init(4096); }
    ~FTestStack()
    {
        Mark.Pop();
        Stack.Exit();
    }
    FTestStack(const FTestStack&) = delete;
    FTestStack& operator=(const FTestStack&) = delete;

    FMemoryStack* operator->() { return &Stack; }
    FMemoryStack* Get() { return &Stack; }

private:
    FMemoryStack Stack;
    FMemoryMark Mark{Stack};
};

// The renderer's stacks and point cache for one test.
class FRenderMemoryScope
{
public:
    FRenderMemoryScope()
    {
        InitRenderMemory();
        ResetRenderStats();
        ItemMark.emplace(GRenderItemStack);
        PointMark.emplace(GRenderPointStack);
    }
    ~FRenderMemoryScope()
    {
        ItemMark->Pop();
        PointMark->Pop();
        ExitRenderMemory();
    }
    FRenderMemoryScope(const FRenderMemoryScope&) = delete;
    FRenderMemoryScope& operator=(const FRenderMemoryScope&) = delete;

private:
    std::optional<FMemoryMark> ItemMark;
    std::optional<FMemoryMark> PointMark;
};

// The runs of every line of a buffer, from its first line.
inline std::vector<FLineRuns> RunsOf(const FSpanBuffer& Buffer)
{
    std::vector<FLineRuns> Lines;
    for (int32_t y = Buffer.FirstLine; y < Buffer.EndLine; y++)
    {
        Lines.emplace_back();
        for (const FSpan* Span = Buffer.LineHeads[y - Buffer.FirstLine]; Span; Span = Span->Next)
            Lines.back().emplace_back(Span->Left, Span->Right);
    }
    return Lines;
}

// A buffer over FirstLine.. holding Lines (one list of runs a line).
inline void FillBuffer(FSpanBuffer& Buffer, FMemoryStack* Memory, int32_t FirstLine, const std::vector<FLineRuns>& Lines)
{
    Buffer.Init(FirstLine, FirstLine + static_cast<int32_t>(Lines.size()), Memory);
    for (size_t y = 0; y < Lines.size(); y++)
    {
        FSpan** Link = &Buffer.LineHeads[y];
        for (const FRun& Run : Lines[y])
        {
            *Link = new (Memory->PushBytes(sizeof(FSpan), alignof(FSpan)))
                FSpan{static_cast<int16_t>(Run.first), static_cast<int16_t>(Run.second), nullptr};
            Link = &(*Link)->Next;
            Buffer.SpanCount++;
        }
        *Link = nullptr;
    }
}

// A perspective frame of Width by Height at the eye, looking along +X (the default view), with
// a 90 degree field of view.
inline FSceneFrame MakeFrame(int32_t Width, int32_t Height, const FVector& Eye = FVector(),
                             const FRotator& Rotation = FRotator(), int32_t RendMap = 0, float OrthoZoom = 0.0f)
{
    FSceneFrame Frame;
    Frame.X = Width;
    Frame.Y = Height;
    FSceneViewSettings View;
    View.RendMap = RendMap;
    View.OrthoZoom = OrthoZoom;
    View.ViewportSizeX = Width;
    View.ViewportSizeY = Height;
    Frame.SetupCoords(Eye, Rotation, View);
    return Frame;
}
