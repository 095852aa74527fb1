// The bitmap of a span buffer's open pixels: kept in step with merges and occlusions, asked
// about rectangles.
#include "VoSpanCoverage.h"

#include <algorithm>
#include <bit>

#include "VoOutputDevice.h"
#include "VoSpanPrivate.h"

namespace
{
constexpr int32_t WordBits = 64;
constexpr uint64_t AllBits = ~uint64_t(0);

int32_t WordsForBits(int32_t Bits)
{
    return (Bits + WordBits - 1) / WordBits;
}

// The word of a bit and the bit within it. Bit positions are never negative here, and unsigned
// division is a shift where signed division needs a correction for negatives: these run a few
// times for every line the traversal occludes.
int32_t WordOf(int32_t Bit)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Bit) / WordBits);
}

uint32_t BitOf(int32_t Bit)
{
    return static_cast<uint32_t>(Bit) % WordBits;
}

// The bits of a bit range Lo <= b < Hi (Lo < Hi) in its first and its last word; when both are
// one word, the range is Head & Tail.
struct FWordRange
{
    int32_t First;
    int32_t Last;
    uint64_t Head;
    uint64_t Tail;
};

FWordRange WordRangeOf(int32_t Lo, int32_t Hi)
{
    return {WordOf(Lo), WordOf(Hi - 1), AllBits << BitOf(Lo), AllBits >> (WordBits - 1 - BitOf(Hi - 1))};
}

// Where the open pixels of a column range X1 <= x < X2 are read on any line: the range's end
// words with their masks and, for the words wholly inside, their summary bits. Worked out once
// for a whole rectangle, so that each of its lines costs a few loads.
struct FRangeProbe
{
    FWordRange Ends;
    bool Inner; // there are words between the ends
    FWordRange InnerSummary;
};

FRangeProbe ProbeOf(int32_t X1, int32_t X2)
{
    const FWordRange Ends = WordRangeOf(X1, X2);
    const bool Inner = Ends.Last - Ends.First > 1;
    return {Ends, Inner, Inner ? WordRangeOf(Ends.First + 1, Ends.Last) : FWordRange{}};
}

bool AnyOpenIn(const uint64_t* Pixels, const uint64_t* Summary, const FRangeProbe& Probe)
{
    const FWordRange& R = Probe.Ends;
    if (R.First == R.Last)
        return (Pixels[R.First] & R.Head & R.Tail) != 0;
    if ((Pixels[R.First] & R.Head) | (Pixels[R.Last] & R.Tail))
        return true;
    if (!Probe.Inner)
        return false;
    const FWordRange& S = Probe.InnerSummary;
    if (S.First == S.Last)
        return (Summary[S.First] & S.Head & S.Tail) != 0;
    if ((Summary[S.First] & S.Head) | (Summary[S.Last] & S.Tail))
        return true;
    for (int32_t i = S.First + 1; i < S.Last; i++)
    {
        if (Summary[i])
            return true;
    }
    return false;
}

bool AllBitsIn(const uint64_t* Words, int32_t Lo, int32_t Hi)
{
    const FWordRange R = WordRangeOf(Lo, Hi);
    if (R.First == R.Last)
        return (Words[R.First] & R.Head & R.Tail) == (R.Head & R.Tail);
    if ((Words[R.First] & R.Head) != R.Head || (Words[R.Last] & R.Tail) != R.Tail)
        return false;
    for (int32_t i = R.First + 1; i < R.Last; i++)
    {
        if (Words[i] != AllBits)
            return false;
    }
    return true;
}

void SetBitsIn(uint64_t* Words, int32_t Lo, int32_t Hi)
{
    const FWordRange R = WordRangeOf(Lo, Hi);
    if (R.First == R.Last)
    {
        Words[R.First] |= R.Head & R.Tail;
        return;
    }
    Words[R.First] |= R.Head;
    for (int32_t i = R.First + 1; i < R.Last; i++)
        Words[i] = AllBits;
    Words[R.Last] |= R.Tail;
}

bool IsSet(const uint64_t* Words, int32_t i)
{
    return (Words[WordOf(i)] >> BitOf(i)) & 1;
}

// The first bit from Lo on, below Hi, that is set (WantSet) or clear; Hi when there is none.
int32_t NextBit(const uint64_t* Words, int32_t Lo, int32_t Hi, bool WantSet)
{
    if (Lo >= Hi)
        return Hi;
    const uint64_t Flip = WantSet ? 0 : AllBits;
    int32_t i = WordOf(Lo);
    const int32_t Last = WordOf(Hi - 1);
    uint64_t Word = (Words[i] ^ Flip) & (AllBits << BitOf(Lo));
    while (!Word)
    {
        if (++i > Last)
            return Hi;
        Word = Words[i] ^ Flip;
    }
    return std::min(i * WordBits + std::countr_zero(Word), Hi);
}

// Calls Run(Left, Right) for each maximal run of set bits within Lo <= b < Hi; their count.
template <class FRun> int32_t ForEachRun(const uint64_t* Words, int32_t Lo, int32_t Hi, FRun&& Run)
{
    int32_t Count = 0;
    for (int32_t Left = NextBit(Words, Lo, Hi, true); Left < Hi; Count++)
    {
        const int32_t Right = NextBit(Words, Left, Hi, false);
        Run(Left, Right);
        Left = NextBit(Words, Right, Hi, true);
    }
    return Count;
}

// The first open bit from From on, below Hi, of a line whose one summary word is Summary; Hi
// when there is none. The summary leads past closed words: a line that occluders have closed
// is mostly closed words.
int32_t NextOpenBit(const uint64_t* Pixels, uint64_t Summary, int32_t From, int32_t Hi)
{
    if (From >= Hi)
        return Hi;
    int32_t i = WordOf(From);
    uint64_t Word = Pixels[i] & (AllBits << BitOf(From));
    if (!Word)
    {
        const uint64_t Later = Summary & ((AllBits << i) << 1);
        if (!Later)
            return Hi;
        i = std::countr_zero(Later);
        Word = Pixels[i];
    }
    return std::min(i * WordBits + std::countr_zero(Word), Hi);
}

// ForEachRun over a whole line 0 <= b < Width of one summary word.
template <class FRun> void ForEachSummarisedRun(const uint64_t* Pixels, uint64_t Summary, int32_t Width, FRun&& Run)
{
    for (int32_t Left = NextOpenBit(Pixels, Summary, 0, Width); Left < Width;)
    {
        const int32_t Right = NextBit(Pixels, Left, Width, false);
        Run(Left, Right);
        Left = NextOpenBit(Pixels, Summary, Right, Width);
    }
}

// Keeps the summary bit of pixel word i in step with the word.
void SummariseWord(uint64_t* Summary, const uint64_t* Pixels, int32_t i)
{
    const uint64_t Bit = uint64_t(1) << BitOf(i);
    Summary[WordOf(i)] = Pixels[i] ? Summary[WordOf(i)] | Bit : Summary[WordOf(i)] & ~Bit;
}

// Takes the open pixels of Lo <= b < Hi (Lo < Hi) out of Pixels in one pass over their words,
// calling Run(Left, Right) for each maximal run they held; their count. An occluder's lines are
// mostly long stretches of wholly open or wholly closed words: those are stepped over by tight
// loops (a compare and, when open, a store a word), and only the words where a run starts or
// ends are scanned bit by bit. A run that reaches a word's last bit stays open (Left) into the
// next word.
template <class FRun> int32_t TakeRuns(uint64_t* Pixels, int32_t Lo, int32_t Hi, FRun&& Run)
{
    const FWordRange R = WordRangeOf(Lo, Hi);
    int32_t Count = 0;
    int32_t Left = -1;
    for (int32_t i = R.First; i <= R.Last; i++)
    {
        const uint64_t Mask = (i == R.First ? R.Head : AllBits) & (i == R.Last ? R.Tail : AllBits);
        uint64_t Word = Pixels[i] & Mask;
        Pixels[i] &= ~Mask;
        const int32_t Base = i * WordBits;
        if (Left >= 0 && !(Word & 1))
        {
            Run(Left, Base);
            Count++;
            Left = -1;
        }
        while (Word)
        {
            const int32_t First = std::countr_zero(Word);
            Left = Left >= 0 ? Left : Base + First;
            const uint64_t Gap = ~Word & (AllBits << First);
            if (!Gap)
                break;
            const int32_t End = std::countr_zero(Gap);
            Run(Left, Base + End);
            Count++;
            Left = -1;
            Word &= AllBits << End;
        }
        // The words up to the last that carry on what this one ended with.
        if (Left >= 0)
        {
            while (i + 1 < R.Last && Pixels[i + 1] == AllBits)
                Pixels[++i] = 0;
        }
        else
        {
            while (i + 1 < R.Last && Pixels[i + 1] == 0)
                i++;
        }
    }
    if (Left >= 0)
    {
        Run(Left, (R.Last + 1) * WordBits);
        Count++;
    }
    return Count;
}

// The set bits of a word that holds few: the run starts of a stretch (std::popcount is a
// library call on the baseline instruction set).
int32_t CountBits(uint64_t Bits)
{
    int32_t Count = 0;
    for (; Bits; Bits &= Bits - 1)
        Count++;
    return Count;
}

// Takes the open pixels under Mask out of Word; the runs that start among them, Carry being
// the open bit (1 or 0) just left of the word's first.
int32_t TakeRunsOfWord(uint64_t& Word, uint64_t Mask, uint64_t Carry)
{
    const uint64_t Taken = Word & Mask;
    Word &= ~Mask;
    return CountBits(Taken & ~((Taken << 1) | Carry));
}

// TakeRuns, counting only, for a stretch Lo <= b < Hi of more than one word whose open words
// (in the line's one summary word) are Open.
int32_t TakeRunsOfWords(uint64_t* Pixels, int32_t Lo, int32_t Hi, uint64_t Open)
{
    const FWordRange R = WordRangeOf(Lo, Hi);
    const uint64_t Inner = (AllBits << (R.First + 1)) & (AllBits >> (WordBits - R.Last));
    bool InnerFull = false;
    if ((Open & Inner) == Inner && Inner)
    {
        uint64_t All = AllBits;
        for (int32_t i = R.First + 1; i < R.Last; i++)
            All &= Pixels[i];
        InnerFull = All == AllBits;
    }
    if (!InnerFull && (Open & Inner))
        return TakeRuns(Pixels, Lo, Hi, [](int32_t, int32_t) {});
    const uint64_t HeadCarry = (Pixels[R.First] & R.Head) >> (WordBits - 1);
    int32_t Runs = TakeRunsOfWord(Pixels[R.First], R.Head, 0);
    uint64_t Carry = Inner ? 0 : HeadCarry;
    if (InnerFull)
    {
        Runs += HeadCarry ? 0 : 1;
        Carry = 1;
        std::fill(Pixels + R.First + 1, Pixels + R.Last, uint64_t(0));
    }
    return Runs + TakeRunsOfWord(Pixels[R.Last], R.Tail, Carry);
}

// Whether a run goes on across the start of a stretch that begins at pixel X1: pixels X1 - 1
// and X1 both open.
bool RunLeavesLeft(const uint64_t* Pixels, int32_t X1)
{
    return X1 > 0 && IsSet(Pixels, X1 - 1) && IsSet(Pixels, X1);
}

// Whether a run goes on across the end of a stretch that stops before pixel X2: pixels X2 - 1
// and X2 both open.
bool RunLeavesRight(const uint64_t* Pixels, int32_t X2, int32_t Width)
{
    return X2 < Width && IsSet(Pixels, X2 - 1) && IsSet(Pixels, X2);
}

// Close on a line's stretch X1 <= x < X2 that lies in one word, the most common: settled from
// that word and the last bit of the word before. A run is counted where it starts, at an open
// bit whose left neighbour is closed; the stretch's first bit, open with its left neighbour, is
// where it takes one more. Adds the change of the buffer's count to CountChange (the runs that
// start within the stretch go; a run across the right end leaves one behind); the runs taken.
int32_t CloseInWord(uint64_t* Pixels, int32_t X1, int32_t X2, int32_t Width, int32_t& CountChange)
{
    const int32_t i = WordOf(X1);
    const uint32_t Lo = BitOf(X1);
    const uint64_t Mask = (AllBits << Lo) & (AllBits >> (WordBits - 1 - BitOf(X2 - 1)));
    const uint64_t Word = Pixels[i];
    if (!(Word & Mask))
        return 0;
    const uint64_t LeftOpen = (Word << 1) | (i > 0 ? Pixels[i - 1] >> (WordBits - 1) : 0);
    const int32_t Starts = CountBits(Word & ~LeftOpen & Mask);
    CountChange += RunLeavesRight(Pixels, X2, Width) - Starts;
    Pixels[i] = Word & ~Mask;
    return Starts + static_cast<int32_t>(((Word & LeftOpen) >> Lo) & 1);
}

// Close on a stretch over more than one word of a line whose one summary word is Summary. The
// summary settles a stretch already closed; when nothing but wholly open or wholly closed
// words lies between its ends, TakeRunsOfWords reads only the end words bit by bit. Adds the
// change of the buffer's count to CountChange (the runs taken go, and a run across an end
// leaves one behind); the runs taken.
int32_t CloseAcrossWords(uint64_t* Pixels, uint64_t Summary, int32_t X1, int32_t X2, int32_t Width,
                         int32_t& CountChange)
{
    const int32_t First = WordOf(X1);
    const int32_t Last = WordOf(X2 - 1);
    const uint64_t Open = Summary & (AllBits << First) & (AllBits >> (WordBits - 1 - Last));
    if (!Open)
        return 0;
    const bool CutLeft = RunLeavesLeft(Pixels, X1);
    const bool CutRight = RunLeavesRight(Pixels, X2, Width);
    const int32_t Runs = TakeRunsOfWords(Pixels, X1, X2, Open);
    if (Runs != 0)
        CountChange += CutLeft + CutRight - Runs;
    return Runs;
}
}

int32_t FSpanCoverage::WordsFor(int32_t Width, int32_t Height)
{
    const int32_t PerLine = WordsForBits(Width);
    return (PerLine + WordsForBits(PerLine)) * Height + WordsForBits(Height);
}

void FSpanCoverage::Bind(uint64_t* InWords, int32_t InWidth, int32_t InHeight)
{
    Words = InWords;
    Width = InWidth;
    Height = InHeight;
    WordsPerLine = WordsForBits(Width);
    Stride = WordsPerLine + WordsForBits(WordsPerLine);
    Stale = PixelsOf(Height);
    FirstLine = EndLine = 0;
    std::fill(Stale, Stale + WordsForBits(Height), uint64_t(0));
}

void FSpanCoverage::Reset(const FSpanBuffer& Spans)
{
    FirstLine = Spans.FirstLine;
    EndLine = std::max<int32_t>(Spans.EndLine, FirstLine);
    CloseLines(FirstLine, EndLine);
    std::fill(Stale, Stale + WordsForBits(Height), uint64_t(0));
    OpenRunsOf(Spans);
}

void FSpanCoverage::Merge(FSpanBuffer& Spans, const FSpanBuffer& Other)
{
    Sync(Spans, FirstLine, EndLine);
    const bool WasEmpty = Spans.EndLine <= Spans.FirstLine;
    const int32_t OldFirst = Spans.FirstLine, OldEnd = Spans.EndLine;
    Spans.Merge(Other);
    FirstLine = Spans.FirstLine;
    EndLine = std::max<int32_t>(Spans.EndLine, FirstLine);
    // Lines the merge added to the buffer start with every pixel closed.
    if (WasEmpty)
        CloseLines(FirstLine, EndLine);
    else
    {
        CloseLines(FirstLine, OldFirst);
        CloseLines(OldEnd, EndLine);
    }
    OpenRunsOf(Other);
}

// A line's runs are the maximal runs of its open pixels (runs never touch), so the runs Occlude
// takes out are read from the bits alone. The buffer's count follows what Occlude does to the
// list: a run across both ends of the raster line splits in two, one across one end is cut,
// and every other run met leaves.
bool FSpanCoverage::Occlude(FSpanBuffer& Result, FSpanBuffer& Spans, int32_t RasterStartY, int32_t RasterEndY,
                            const FRasterLine* Lines)
{
    FLineRange Shared;
    if (!StartOcclude(Result, Spans, RasterStartY, RasterEndY, Shared))
        return false;
    const int32_t CountBefore = Result.SpanCount;
    for (int32_t y = Shared.Lo; y < Shared.Hi; y++)
    {
        FLineAppender Out(Result, y);
        const int32_t X1 = std::max<int32_t>(Lines[y - RasterStartY].X1, 0);
        const int32_t X2 = std::min<int32_t>(Lines[y - RasterStartY].X2, Width);
        if (!AnyOpen(y, X1, X2))
            continue;
        uint64_t* Pixels = PixelsOf(y);
        const bool CutLeft = RunLeavesLeft(Pixels, X1);
        const bool CutRight = RunLeavesRight(Pixels, X2, Width);
        const int32_t Runs = TakeRuns(Pixels, X1, X2, [&](int32_t Left, int32_t Right) { Out.Append(Left, Right); });
        NoteClosed(Spans, y, X1, X2, Runs, CutLeft, CutRight);
    }
    return Result.SpanCount != CountBefore;
}

// Occlude's lines with the runs counted where Occlude makes them: no run is allocated, linked
// or written, and the result's lines are never touched. Occlude's open-line check goes too:
// a stretch already closed is settled by the line's summary or its one word.
bool FSpanCoverage::Close(FSpanBuffer& Spans, int32_t RasterStartY, int32_t RasterEndY, const FRasterLine* Lines,
                          int32_t& Runs)
{
    Runs = 0;
    const int32_t Lo = std::max<int32_t>(RasterStartY, Spans.FirstLine);
    const int32_t Hi = std::min<int32_t>(RasterEndY, Spans.EndLine);
    if (WordsPerLine > WordBits)
    {
        for (int32_t y = Lo; y < Hi; y++)
            Runs += CloseLongStretch(Spans, y, Lines[y - RasterStartY].X1, Lines[y - RasterStartY].X2);
        return Runs != 0;
    }
    // A line of one summary word (up to 4096 pixels). Most lines take a few dozen instructions,
    // with what they need held in locals: the build allows any store to alias the members.
    uint64_t* const FirstWords = Words;
    uint64_t* const StaleLines = Stale;
    const int64_t LineStride = Stride;
    const int32_t SummaryWord = WordsPerLine;
    const int32_t LineWidth = Width;
    int32_t CountChange = 0;
    int32_t Taken = 0;
    for (int32_t y = Lo; y < Hi; y++)
    {
        const int32_t X1 = std::max<int32_t>(Lines[y - RasterStartY].X1, 0);
        const int32_t X2 = std::min<int32_t>(Lines[y - RasterStartY].X2, LineWidth);
        if (X1 >= X2)
            continue;
        uint64_t* Pixels = FirstWords + y * LineStride;
        uint64_t& Summary = Pixels[SummaryWord];
        const int32_t First = WordOf(X1);
        const int32_t Last = WordOf(X2 - 1);
        int32_t LineRuns = 0;
        if (First == Last)
        {
            LineRuns = CloseInWord(Pixels, X1, X2, LineWidth, CountChange);
            // The word's summary bit goes when nothing is left open in it.
            Summary &= ~(static_cast<uint64_t>(Pixels[First] == 0) << First);
        }
        else
        {
            LineRuns = CloseAcrossWords(Pixels, Summary, X1, X2, LineWidth, CountChange);
            const uint64_t Stretch = (AllBits << First) & (AllBits >> (WordBits - 1 - Last));
            if (LineRuns != 0)
                Summary = (Summary & ~Stretch) | (static_cast<uint64_t>(Pixels[First] != 0) << First) |
                          (static_cast<uint64_t>(Pixels[Last] != 0) << Last);
        }
        if (LineRuns == 0)
            continue;
        StaleLines[WordOf(y)] |= uint64_t(1) << BitOf(y);
        Taken += LineRuns;
    }
    Spans.SpanCount += CountChange;
    Runs = Taken;
    return Taken != 0;
}

// Close on a line wider than one summary word covers: every word of the stretch is read.
int32_t FSpanCoverage::CloseLongStretch(FSpanBuffer& Spans, int32_t Line, int32_t X1, int32_t X2)
{
    X1 = std::max<int32_t>(X1, 0);
    X2 = std::min<int32_t>(X2, Width);
    if (X1 >= X2)
        return 0;
    uint64_t* Pixels = PixelsOf(Line);
    const bool CutLeft = RunLeavesLeft(Pixels, X1);
    const bool CutRight = RunLeavesRight(Pixels, X2, Width);
    const int32_t Runs = TakeRuns(Pixels, X1, X2, [](int32_t, int32_t) {});
    if (Runs != 0)
        NoteClosed(Spans, Line, X1, X2, Runs, CutLeft, CutRight);
    return Runs;
}

void FSpanCoverage::NoteClosed(FSpanBuffer& Spans, int32_t Line, int32_t X1, int32_t X2, int32_t Runs, bool CutLeft,
                               bool CutRight)
{
    Spans.SpanCount += (Runs == 1 && CutLeft && CutRight) ? 1 : CutLeft + CutRight - Runs;
    SummariseCleared(Line, X1, X2);
    Stale[WordOf(Line)] |= uint64_t(1) << BitOf(Line);
}

void FSpanCoverage::Sync(FSpanBuffer& Spans, int32_t Lo, int32_t Hi)
{
    Lo = std::max(Lo, FirstLine);
    Hi = std::min(Hi, EndLine);
    for (int32_t y = NextBit(Stale, Lo, Hi, true); y < Hi; y = NextBit(Stale, y + 1, Hi, true))
    {
        Stale[WordOf(y)] &= ~(uint64_t(1) << BitOf(y));
        FSpan** Tail = &Spans.LineHeads[y - Spans.FirstLine];
        const auto AddRun = [&](int32_t Left, int32_t Right) {
            *Tail = NewSpan(*Spans.Memory, Left, Right, nullptr);
            Tail = &(*Tail)->Next;
        };
        if (WordsPerLine <= WordBits)
            ForEachSummarisedRun(PixelsOf(y), *SummaryOf(y), Width, AddRun);
        else
            ForEachRun(PixelsOf(y), 0, Width, AddRun);
        *Tail = nullptr;
    }
}

// Bottom line first, as the runs' own test: a hidden polygon is usually hidden by what covers
// the bottom of its rectangle.
bool FSpanCoverage::RectVisible(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const
{
    Y1 = std::max(Y1, FirstLine);
    Y2 = std::min(Y2, EndLine);
    if (X1 >= X2)
    {
        for (int32_t y = Y2 - 1; y >= Y1; y--)
        {
            if (WholeStretchOpen(y, X2 - 1, X1 + 1))
                return true;
        }
        return false;
    }
    X1 = std::max(X1, 0);
    X2 = std::min(X2, Width);
    if (X1 >= X2)
        return false;
    const FRangeProbe Probe = ProbeOf(X1, X2);
    for (int32_t y = Y2 - 1; y >= Y1; y--)
    {
        if (AnyOpenIn(PixelsOf(y), SummaryOf(y), Probe))
            return true;
    }
    return false;
}

// A rectangle of no width (X2 <= X1) still meets a run that holds both pixel X2 - 1 and pixel
// X1: the runs' test asks for a run with Left < X2 and Right > X1. Runs never touch, so a run
// holds those pixels exactly when every pixel from one to the other is open.
bool FSpanCoverage::WholeStretchOpen(int32_t Line, int32_t Lo, int32_t Hi) const
{
    return Lo >= 0 && Hi <= Width && AllBitsIn(PixelsOf(Line), Lo, Hi);
}

bool FSpanCoverage::AnyOpen(int32_t Line, int32_t X1, int32_t X2) const
{
    X1 = std::max(X1, 0);
    X2 = std::min(X2, Width);
    return X1 < X2 && AnyOpenIn(PixelsOf(Line), SummaryOf(Line), ProbeOf(X1, X2));
}

void FSpanCoverage::OpenRun(int32_t Line, int32_t X1, int32_t X2)
{
    if (X1 >= X2)
        return;
    check(X1 >= 0 && X2 <= Width && Line >= 0 && Line < Height);
    SetBitsIn(PixelsOf(Line), X1, X2);
    SetBitsIn(SummaryOf(Line), WordOf(X1), WordOf(X2 - 1) + 1);
}

// Only the two end words of a range just closed can keep an open pixel; every word between is
// now empty. A line's summary is one or a few words, so the bits between are cleared a summary
// word at a time.
void FSpanCoverage::SummariseCleared(int32_t Line, int32_t X1, int32_t X2)
{
    const uint64_t* Pixels = PixelsOf(Line);
    uint64_t* Summary = SummaryOf(Line);
    const uint32_t First = static_cast<uint32_t>(X1) / WordBits;
    const uint32_t Last = static_cast<uint32_t>(X2 - 1) / WordBits;
    if (First / WordBits == Last / WordBits)
    {
        // One summary word (always, for lines up to 4096 pixels): its bits of the range go, and
        // the end words' bits come back as their pixels have it.
        uint64_t& Word = Summary[First / WordBits];
        const uint64_t Range = (AllBits << (First % WordBits)) & (AllBits >> (WordBits - 1 - Last % WordBits));
        Word = (Word & ~Range) | (static_cast<uint64_t>(Pixels[First] != 0) << (First % WordBits)) |
               (static_cast<uint64_t>(Pixels[Last] != 0) << (Last % WordBits));
        return;
    }
    for (uint32_t s = First / WordBits; s <= Last / WordBits; s++)
    {
        const uint32_t Lo = std::max(First + 1, s * WordBits);
        const uint32_t Hi = std::min(Last, s * WordBits + WordBits); // the bit after the last to clear
        if (Lo < Hi)
            Summary[s] &= ~((AllBits >> (WordBits - (Hi - Lo))) << (Lo % WordBits));
    }
    SummariseWord(Summary, Pixels, static_cast<int32_t>(First));
    SummariseWord(Summary, Pixels, static_cast<int32_t>(Last));
}

void FSpanCoverage::CloseLines(int32_t First, int32_t End)
{
    if (First >= End)
        return;
    check(First >= 0 && End <= Height);
    std::fill(PixelsOf(First), PixelsOf(End), uint64_t(0));
}

void FSpanCoverage::OpenRunsOf(const FSpanBuffer& Spans)
{
    for (int32_t y = Spans.FirstLine; y < Spans.EndLine; y++)
    {
        for (const FSpan* Run = Spans.LineHeads[y - Spans.FirstLine]; Run; Run = Run->Next)
            OpenRun(y, Run->Left, Run->Right);
    }
}
