#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "VoText.h"

namespace
{
struct FItem
{
    int32_t Key;
    char Tag;
};

int32_t CompareKeys(const void* A, const void* B)
{
    return static_cast<const FItem*>(A)->Key - static_cast<const FItem*>(B)->Key;
}

// Items written as key digit and tag letter: "3a 1b" is {3,'a'}, {1,'b'}.
std::vector<FItem> Items(const std::string& Text)
{
    std::vector<FItem> Result;
    for (size_t Index = 0; Index + 1 < Text.size(); Index += 3)
        Result.push_back({Text[Index] - '0', Text[Index + 1]});
    return Result;
}

std::string Describe(const std::vector<FItem>& Items)
{
    std::string Result;
    for (const FItem& Item : Items)
    {
        if (!Result.empty())
            Result += ' ';
        Result += static_cast<char>('0' + Item.Key);
        Result += Item.Tag;
    }
    return Result;
}

std::string Sorted(const std::string& Text)
{
    std::vector<FItem> Array = Items(Text);
    appQsort(Array.data(), static_cast<int32_t>(Array.size()), sizeof(FItem), CompareKeys);
    return Describe(Array);
}
}

// Where equal keys end up is part of saved orders: these were traced by hand through the
// steps of the algorithm.
TEST(Sort, EqualKeysEndWhereTheAlgorithmPutsThem)
{
    struct FCase
    {
        const char* Input;
        const char* Expected;
    };
    const FCase Cases[] = {
        // Selection sort: the first of the equal largest goes to the end.
        {"2a 1b 2c 1d 2e", "1b 1d 2c 2e 2a"},
        // Nine elements: one partition, then selection sort of the lower side.
        {"3a 1a 3b 2a 3c 1b 2b 3d 2c", "1a 1b 2a 2b 2c 3c 3b 3d 3a"},
        // The last element, equal to the partition element, stays on the upper side.
        {"1a 5a 3a 4a 2a 3b 1b 5b 2b 3c", "1b 1a 2a 2b 3a 3b 3c 4a 5a 5b"},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Sorted(Case.Input), Case.Expected) << Case.Input;
}

TEST(Sort, SortsEveryArrayItIsGiven)
{
    std::mt19937 Random(12345);
    for (int32_t Count : {0, 1, 2, 3, 8, 9, 10, 17, 64, 100, 257, 1000, 100000})
    {
        for (int32_t KeyRange : {1, 3, 50, 1000000})
        {
            std::vector<FItem> Array(Count);
            for (int32_t Index = 0; Index < Count; Index++)
                Array[Index] = {static_cast<int32_t>(Random() % KeyRange), static_cast<char>(Index % 128)};
            std::vector<FItem> Before = Array;
            appQsort(Array.data(), Count, sizeof(FItem), CompareKeys);

            auto KeyLess = [](const FItem& A, const FItem& B) { return A.Key < B.Key; };
            EXPECT_TRUE(std::is_sorted(Array.begin(), Array.end(), KeyLess)) << Count << " / " << KeyRange;
            auto Order = [](const FItem& A, const FItem& B) { return A.Key != B.Key ? A.Key < B.Key : A.Tag < B.Tag; };
            std::sort(Before.begin(), Before.end(), Order);
            std::sort(Array.begin(), Array.end(), Order);
            EXPECT_TRUE(std::equal(Array.begin(), Array.end(), Before.begin(),
                [](const FItem& A, const FItem& B) { return A.Key == B.Key && A.Tag == B.Tag; }))
                << "the elements are kept";
        }
    }
}

TEST(Sort, SortedAndReversedInputs)
{
    for (bool Reversed : {false, true})
    {
        std::vector<FItem> Array(5000);
        for (int32_t Index = 0; Index < 5000; Index++)
            Array[Index] = {Reversed ? 5000 - Index : Index, 0};
        appQsort(Array.data(), 5000, sizeof(FItem), CompareKeys);
        for (int32_t Index = 0; Index < 5000; Index++)
            ASSERT_EQ(Array[Index].Key, Reversed ? Index + 1 : Index);
    }
}

TEST(Sort, FewerThanTwoElementsAreNeverCompared)
{
    auto Fail = [](const void*, const void*) -> int32_t
    {
        ADD_FAILURE() << "compared";
        return 0;
    };
    FItem One = {1, 'a'};
    appQsort(&One, 1, sizeof(FItem), Fail);
    appQsort(nullptr, 0, sizeof(FItem), Fail);
}
