// The back-to-front sorts of mesh drawing: one quicksort over a fixed stack of ranges that
// finishes short ranges by selection; the farthest (largest key) first.
#include <utility>

#include "Mesh/VoMeshDraw.h"
#include "Raster/VoRaster.h"

namespace
{
constexpr int32_t SORT_STACK = 32;
constexpr int32_t SELECTION_RUN = 8;

// Sorts Items[0 .. Count) so that no item comes after one it should precede (Before).
template <class T, class TBefore>
void DepthSort(T* Items, int32_t Count, TBefore Before)
{
    if (Count < 2)
        return;
    struct FRange
    {
        int32_t Low, High;
    } Stack[SORT_STACK];
    int32_t Top = 0;
    int32_t Low = 0, High = Count - 1;
    for (;;)
    {
        if (High - Low + 1 > SELECTION_RUN)
        {
            std::swap(Items[Low], Items[(Low + High) / 2]);
            int32_t Last = Low;
            for (int32_t i = Low + 1; i <= High; i++)
                if (Before(Items[i], Items[Low]))
                    std::swap(Items[++Last], Items[i]);
            std::swap(Items[Low], Items[Last]);
            // Push the larger part, go on with the smaller: the stack never holds more than
            // log2(Count) ranges.
            if (Last - Low > High - Last)
            {
                Stack[Top++] = {Low, Last - 1};
                Low = Last + 1;
            }
            else
            {
                Stack[Top++] = {Last + 1, High};
                High = Last - 1;
            }
            continue;
        }
        for (int32_t End = High; End > Low; End--)
        {
            int32_t Last = Low;
            for (int32_t i = Low + 1; i <= End; i++)
                if (Before(Items[Last], Items[i]))
                    Last = i;
            std::swap(Items[Last], Items[End]);
        }
        if (Top == 0)
            return;
        Low = Stack[--Top].Low;
        High = Stack[Top].High;
    }
}
} // namespace

void SortPointsByDepth(FTransVertex** Points, int32_t Count)
{
    DepthSort(Points, Count, [](const FTransVertex* A, const FTransVertex* B) {
        return appRoundHalfEven(static_cast<double>(A->ViewPoint.Z - B->ViewPoint.Z)) > 0;
    });
}

void SortTrianglesByDepth(FMeshSortKey* Records, int32_t Count)
{
    DepthSort(Records, Count, [](const FMeshSortKey& A, const FMeshSortKey& B) { return A.Key > B.Key; });
}
