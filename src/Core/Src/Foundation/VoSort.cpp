// The system's quicksort. Saved orders (of names, exports, lists written to files) depend on
// where equal elements end up, so the steps below are fixed: median of three, partition
// around the middle element, equal elements gathered beside it, selection sort below nine.
#include "VoText.h"

namespace
{
constexpr int32_t SelectionSortMax = 8;

struct FSortRange
{
    uint8_t* First;
    uint8_t* Last;
    int32_t Size;
    QSORT_COMPARE Compare;

    int32_t Count() const { return static_cast<int32_t>((Last - First) / Size) + 1; }
};

void SwapBytes(uint8_t* A, uint8_t* B, int32_t Size)
{
    if (A == B)
        return;
    for (int32_t Index = 0; Index < Size; Index++)
    {
        const uint8_t Byte = A[Index];
        A[Index] = B[Index];
        B[Index] = Byte;
    }
}

void SwapIfGreater(uint8_t* A, uint8_t* B, const FSortRange& Range)
{
    if (Range.Compare(A, B) > 0)
        SwapBytes(A, B, Range.Size);
}

// Moves the largest element to the end, again and again; the first of equal largest wins.
void SelectionSort(FSortRange Range)
{
    for (uint8_t* Last = Range.Last; Last > Range.First; Last -= Range.Size)
    {
        uint8_t* Largest = Range.First;
        for (uint8_t* Element = Range.First + Range.Size; Element <= Last; Element += Range.Size)
            if (Range.Compare(Element, Largest) > 0)
                Largest = Element;
        SwapBytes(Largest, Last, Range.Size);
    }
}

// Compares against the partition element without ever comparing it with itself.
int32_t CompareToPivot(const uint8_t* Element, const uint8_t* Pivot, const FSortRange& Range)
{
    return Element == Pivot ? 0 : Range.Compare(Element, Pivot);
}

// Partitions Range around its middle element. Afterwards [First, LeftEnd] holds elements
// not above it and [RightStart, Last] elements above it; the elements equal to it that stood
// at the end of the lower side lie between the two and are in place.
void Partition(const FSortRange& Range, uint8_t*& LeftEnd, uint8_t*& RightStart)
{
    const int32_t Size = Range.Size;
    uint8_t* Pivot = Range.First + (Range.Count() / 2) * Size;
    SwapIfGreater(Range.First, Pivot, Range);
    SwapIfGreater(Range.First, Range.Last, Range);
    SwapIfGreater(Pivot, Range.Last, Range);

    // The first and last elements are already ordered against the middle one: the scans
    // start inside them.
    uint8_t* Left = Range.First;
    uint8_t* Right = Range.Last;
    for (;;)
    {
        do
            Left += Size;
        while (Left <= Range.Last && CompareToPivot(Left, Pivot, Range) <= 0);
        do
            Right -= Size;
        while (Right > Range.First && CompareToPivot(Right, Pivot, Range) > 0);
        if (Right < Left)
            break;
        SwapBytes(Left, Right, Size);
        if (Pivot == Right)
            Pivot = Left;
    }
    while (Right > Range.First && CompareToPivot(Right, Pivot, Range) == 0)
        Right -= Size;
    LeftEnd = Right;
    RightStart = Left;
}

void QuickSort(FSortRange Range)
{
    while (Range.Count() > SelectionSortMax)
    {
        uint8_t* LeftEnd;
        uint8_t* RightStart;
        Partition(Range, LeftEnd, RightStart);
        FSortRange Lower = Range;
        Lower.Last = LeftEnd;
        FSortRange Upper = Range;
        Upper.First = RightStart;
        const bool LowerIsSmaller = LeftEnd - Range.First < Range.Last - RightStart;
        const FSortRange& Smaller = LowerIsSmaller ? Lower : Upper;
        if (Smaller.First < Smaller.Last)
            QuickSort(Smaller);
        Range = LowerIsSmaller ? Upper : Lower;
        if (Range.First >= Range.Last)
            return;
    }
    SelectionSort(Range);
}
}

void appQsort(void* Base, int32_t Count, int32_t Size, QSORT_COMPARE Compare)
{
    if (Count < 2 || Size <= 0)
        return;
    uint8_t* First = static_cast<uint8_t*>(Base);
    QuickSort({First, First + static_cast<ptrdiff_t>(Count - 1) * Size, Size, Compare});
}
