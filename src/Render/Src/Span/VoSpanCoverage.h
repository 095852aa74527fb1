// The open pixels of a span buffer as a bitmap, for the occlusion traversal's many questions
// about rectangles and its many occlusions. A line's runs are a linked list: finding the run at
// a column is a chain of loads that each wait on the one before, and a hidden rectangle walks
// every line it covers. The bitmap answers a line from at most three words: one bit a pixel,
// 64 pixels a word, and beside each line a summary of one bit a word, set while that word has
// an open pixel.
//
// The runs stay the buffer's record for everyone else: devices draw through them and the
// traversal hands them on. Every change to the buffer goes through Merge and Occlude here. The
// bitmap then holds the buffer's pixels and the buffer's SpanCount stays exact, but the runs of
// the lines Occlude changed are out of date until Sync rebuilds them (Occlude reads no run);
// whoever reads the runs syncs the lines it reads first. The buffer's runs must never touch
// (as Merge and Occlude leave them), lie within 0 <= x < Width and on lines 0 <= y < Height
// (checked as runs are opened). The words belong to the caller; main thread only.
#pragma once

#include <cstdint>

#include "VoSpanBuffer.h"

class FSpanCoverage
{
public:
    // The words a bitmap of Width by Height pixels takes.
    static int32_t WordsFor(int32_t Width, int32_t Height);

    // Takes InWords (WordsFor(InWidth, InHeight) of them) and mirrors an empty buffer.
    void Bind(uint64_t* InWords, int32_t InWidth, int32_t InHeight);
    // Mirrors Spans: its lines, exactly its runs open.
    void Reset(const FSpanBuffer& Spans);
    // Spans.Merge(Other) (Spans synced first), Other's runs opened here too.
    void Merge(FSpanBuffer& Spans, const FSpanBuffer& Other);
    // Result.Occlude(Spans, ...): the same runs in Result, the same pixels and SpanCount in
    // Spans and the same answer; Spans' runs on the lines it changes wait for Sync.
    bool Occlude(FSpanBuffer& Result, FSpanBuffer& Spans, int32_t RasterStartY, int32_t RasterEndY,
                 const FRasterLine* Lines);
    // Occlude for a caller that would throw Result's runs away: Spans loses the same pixels and
    // its SpanCount changes alike, and Runs gets the count of the runs Result would hold. The
    // same answer (whether any pixel under the raster was open).
    bool Close(FSpanBuffer& Spans, int32_t RasterStartY, int32_t RasterEndY, const FRasterLine* Lines,
               int32_t& Runs);
    // Rebuilds Spans' out-of-date runs on the lines Lo <= y < Hi from the bitmap, with new runs
    // from Spans' memory.
    void Sync(FSpanBuffer& Spans, int32_t Lo, int32_t Hi);
    // Spans.RectVisible(X1, Y1, X2, Y2).
    bool RectVisible(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const;

private:
    uint64_t* PixelsOf(int32_t Line) const { return Words + static_cast<int64_t>(Line) * Stride; }
    uint64_t* SummaryOf(int32_t Line) const { return PixelsOf(Line) + WordsPerLine; }
    // Whether every pixel Lo <= x < Hi of Line is open (false when the stretch leaves the line).
    bool WholeStretchOpen(int32_t Line, int32_t Lo, int32_t Hi) const;
    // Whether Line has an open pixel in X1 <= x < X2.
    bool AnyOpen(int32_t Line, int32_t X1, int32_t X2) const;
    void OpenRun(int32_t Line, int32_t X1, int32_t X2);
    // Close on one line of a bitmap wider than one summary word covers: the runs taken.
    int32_t CloseLongStretch(FSpanBuffer& Spans, int32_t Line, int32_t X1, int32_t X2);
    // What Occlude and Close do to Spans' count and the line's records once the open pixels
    // under X1 <= x < X2 were taken as Runs runs; CutLeft and CutRight say whether a run went
    // on across that end.
    void NoteClosed(FSpanBuffer& Spans, int32_t Line, int32_t X1, int32_t X2, int32_t Runs, bool CutLeft,
                    bool CutRight);
    // Brings Line's summary in step after its pixels X1 <= x < X2 (X1 < X2) were closed.
    void SummariseCleared(int32_t Line, int32_t X1, int32_t X2);
    void CloseLines(int32_t First, int32_t End);
    void OpenRunsOf(const FSpanBuffer& Spans);

    uint64_t* Words = nullptr;
    uint64_t* Stale = nullptr; // a bit a line whose runs wait for Sync, after the lines' words
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t WordsPerLine = 0;
    int32_t Stride = 0; // the pixel words and the summary words of a line
    int32_t FirstLine = 0; // the mirrored buffer's lines
    int32_t EndLine = 0;
};
