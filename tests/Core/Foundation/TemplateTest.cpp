/*
 * Fixes how the containers TArray, FString and TMap allocate, copy and search, and how
 * appStaticString1024 hands out its buffers. Many checks read Max() besides Num(), so they hold
 * the exact growth and shrink rules and not just the contents; a change of rule needs new numbers
 * in the tables. Where allocator calls matter, FCountingMallocScope surrounds just the measured
 * code. The death tests expect the statement to abort in a child process and match the text it
 * prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountingMalloc.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"

namespace
{
class FLineCollector : public FOutputDevice
{
public:
    void Serialize(const char* V, FName) override { Lines.emplace_back(V); }
    std::vector<std::string> Lines;
};

// One add at a time grows by the rule at each count it outgrows; one add of them all grows by
// the rule at the whole count.
TEST(TArray, GrowthGivesRoomForThreeEighthsPlus32)
{
    struct FCase { int32_t Count; int32_t ExpectedMax; int32_t ExpectedBulkMax; };
    // The rule is count + 3 x count / 8 + 32, rounded down. Adding one at a time, the first
    // element gives 1 + 0 + 32 = 33, which lasts until the 34th gives 34 + 12 + 32 = 78. A single
    // add of 33 applies the rule to 33 at once: 33 + 12 + 32 = 77.
    const FCase Cases[] = { { 1, 33, 33 }, { 33, 33, 77 }, { 34, 78, 78 }, { 78, 78, 139 }, { 79, 79 + 29 + 32, 140 } };
    for (const FCase& Case : Cases)
    {
        TArray<int32_t> Array;
        for (int32_t i = 0; i < Case.Count; i++)
            EXPECT_EQ(Array.AddItem(i), i);
        EXPECT_EQ(Array.Num(), Case.Count);
        EXPECT_EQ(Array.Max(), Case.ExpectedMax) << Case.Count << " elements";
        for (int32_t i = 0; i < Case.Count; i++)
            EXPECT_EQ(Array(i), i);
        TArray<int32_t> Bulk;
        EXPECT_EQ(Bulk.Add(Case.Count), 0);
        EXPECT_EQ(Bulk.Num(), Case.Count);
        EXPECT_EQ(Bulk.Max(), Case.ExpectedBulkMax) << Case.Count << " elements in one add";
    }
}

TEST(TArray, ShrinkRuleOnBothSidesOfEachThreshold)
{
    struct FCase { int32_t ElementSize, Max, Num, NumAfter, ExpectedMax; };
    // Storage shrinks to the exact count when the slack is above 64 elements and either 3 x Num <
    // 2 x Max or the slack in bytes is large. With 235 of 300 left, 705 < 600 fails and bytes
    // decide: 65 x 252 = 16380 keeps the block, 65 x 256 = 16640 shrinks it.
    const FCase Cases[] = {
        { 4, 100, 100, 50, 100 },    // slack 50 is not above 64
        { 4, 100, 100, 36, 100 },    // slack 64
        { 4, 100, 100, 35, 35 },     // slack 65
        { 4, 100, 100, 30, 30 },
        { 4, 100, 100, 0, 0 },       // emptied: storage freed
        { 4, 300, 300, 200, 300 },   // 3 x 200 < 2 x 300 fails
        { 4, 300, 300, 199, 199 },
        { 300, 200, 150, 149, 200 }, // 15300 bytes of slack, 447 < 400 fails
        { 300, 200, 150, 130, 130 }, // 21000 bytes of slack
        { 252, 300, 300, 235, 300 }, // 16380 bytes of slack
        { 256, 300, 300, 235, 235 }, // 16640 bytes of slack
        { 4, 10, 10, 1, 10 },        // small arrays keep their slack
    };
    for (const FCase& Case : Cases)
    {
        FArray Array;
        // Reserves exactly Max, so the add that follows fits without growing. FArray does not know
        // its element type, so each call must be given the same size.
        Array.Empty(Case.ElementSize, Case.Max);
        Array.Add(Case.Num, Case.ElementSize);
        Array.Remove(0, Case.Num - Case.NumAfter, Case.ElementSize);
        EXPECT_EQ(Array.Num(), Case.NumAfter);
        EXPECT_EQ(Array.Max(), Case.ExpectedMax) << Case.ElementSize << "-byte elements, " << Case.Max << " -> "
                                                  << Case.NumAfter;
        EXPECT_EQ(Array.GetData() == nullptr, Case.ExpectedMax == 0);
    }
}

TEST(TArray, RemovingNothingChangesNothing)
{
    TArray<int32_t> Array;
    Array.AddItem(7);
    Array.Remove(0, 0);
    EXPECT_EQ(Array.Num(), 1);
    EXPECT_EQ(Array.Max(), 33);
}

TEST(TArray, RemoveAndInsertKeepOrder)
{
    TArray<int32_t> Array;
    for (int32_t i = 0; i < 6; i++)
        Array.AddItem(i);
    // The removal leaves 0 3 4 5; the insert then opens a slot in front, which is assigned before
    // it is read.
    Array.Remove(1, 2);
    Array.Insert(0);
    Array(0) = 9;
    EXPECT_EQ(Array.Num(), 5);
    const int32_t Expected[] = { 9, 0, 3, 4, 5 };
    for (int32_t i = 0; i < 5; i++)
        EXPECT_EQ(Array(i), Expected[i]);
    EXPECT_EQ(Array.Last(), 5);
    EXPECT_EQ(Array.Last(1), 4);
    EXPECT_EQ(Array.Pop(), 5);
    EXPECT_EQ(Array.Num(), 4);
}

TEST(TArray, RemoveItemRemovesAdjacentDuplicates)
{
    TArray<FString> Array;
    // Text compares without regard to case, so B goes too. Removing it moves the next b into its
    // place, which a scan that always stepped on would miss.
    for (const char* Text : { "a", "B", "b", "c", "b" })
        Array.AddItem(Text);
    EXPECT_EQ(Array.RemoveItem(FString("b")), 3);
    ASSERT_EQ(Array.Num(), 2);
    EXPECT_STREQ(*Array(0), "a");
    EXPECT_STREQ(*Array(1), "c");
}

TEST(TArray, CopiesAllocateExactlyTheirCount)
{
    TArray<FString> Source;
    Source.AddItem("x");
    Source.AddItem("y");
    TArray<FString> Copy(Source);
    EXPECT_EQ(Copy.Max(), 2);
    TArray<FString> Target;
    for (int32_t i = 0; i < 5; i++)
        Target.AddItem("old");
    Target = Source;
    EXPECT_EQ(Target.Num(), 2);
    EXPECT_EQ(Target.Max(), 2);
    EXPECT_STREQ(*Target(1), "y");
    Target = Target;
    EXPECT_STREQ(*Target(0), "x");
}

// A reset destroys every element and holds exactly the count asked for, in a block of its own
// (none for a count of 0): the elements' blocks and the array's are freed, and one is taken.
TEST(TArray, ResetHoldsExactlyItsCountInAFreshBlock)
{
    constexpr int32_t Held = 5;
    for (const int32_t Count : {0, 1, 40})
    {
        TArray<FString> Array;
        for (int32_t i = 0; i < Held; i++)
            Array.AddItem("long enough to live on the heap");
        int64_t Calls = 0;
        {
            // Only the reset is counted: a count of 40 gives five strings freed, the old block
            // freed and one block taken, 7 calls, and a count of 0 gives 6.
            FCountingMallocScope Counting;
            Array.ResetUninitialised(Count);
            Calls = Counting.Calls;
        }
        EXPECT_EQ(Calls, Held + 1 + (Count > 0)) << Count;
        EXPECT_EQ(Array.Num(), Count);
        EXPECT_EQ(Array.Max(), Count);
        EXPECT_EQ(Array.GetData() == nullptr, Count == 0) << Count;
        // The reset leaves raw memory that already counts as elements, so each must be constructed
        // before the array's destructor runs on it.
        for (int32_t i = 0; i < Count; i++)
            new (&Array(i)) FString("new");
    }
}

// Adding a copy of one of its own elements must survive the reallocation it causes, for an
// element constructed in place as for a small plain one, which is copied out first.
TEST(TArray, AddItemOfOwnElementAtFullCapacity)
{
    TArray<FString> Array;
    for (int32_t i = 0; i < 33; i++)
        Array.AddItem("element");
    // 33 elements fill the first block, so this add moves the storage while its argument still
    // refers into the old one.
    Array.AddItem(Array(0));
    EXPECT_STREQ(*Array.Last(), "element");

    TArray<int32_t> Numbers;
    for (int32_t i = 0; i < 33; i++)
        Numbers.AddItem(1000 + i);
    ASSERT_EQ(Numbers.Num(), Numbers.Max());
    Numbers.AddItem(Numbers(32));
    EXPECT_EQ(Numbers.Last(), 1032);
    EXPECT_EQ(Numbers.Num(), 34);
}

TEST(TArrayDeathTest, IndexViolationsAreAssertions)
{
    TArray<int32_t> Array;
    EXPECT_DEATH(Array.Last(), "Assertion failed: c<ArrayNum \\[File:VoTemplate\\]");
    EXPECT_DEATH(Array.Pop(), "Assertion failed: ArrayNum>0 \\[File:VoTemplate\\]");
    Array.AddItem(1);
    EXPECT_DEATH(Array.Remove(-1), "Assertion failed: Index>=0 ");
    EXPECT_DEATH(Array.Remove(2, 0), "Assertion failed: Index<=ArrayNum ");
    EXPECT_DEATH(Array.Remove(0, 2), "Assertion failed: Index\\+Count<=ArrayNum ");
}

// Slack past Num() is allocated memory, so only the build's own check can catch an index there.
TEST(TArrayDeathTest, IndexInsideTheSlackIsCaughtInSanitizerBuilds)
{
#if defined(__SANITIZE_ADDRESS__)
    TArray<int32_t> Array;
    Array.Empty(8);
    Array.AddItem(1);
    EXPECT_EQ(Array(0), 1);
    EXPECT_DEATH(Array(1), "Assertion failed: i>=0 && i<ArrayNum \\[File:VoTemplate\\]");
    EXPECT_DEATH(Array(-1), "Assertion failed: i>=0 && i<ArrayNum \\[File:VoTemplate\\]");
#else
    GTEST_SKIP() << "element access is checked only in sanitizer builds";
#endif
}

// Sizes that do not fit the allocator's 32-bit requests are out of memory, never a small block.
TEST(TArrayDeathTest, OversizedStorageIsOutOfMemory)
{
    FArray Array;
    // 4096 elements of 2^20 bytes are 2^32 bytes even before slack, one more than 32 bits can
    // express.
    EXPECT_DEATH(Array.Add(4096, 1 << 20), "OutOfMemory");
    EXPECT_DEATH(Array.Add(0x7ffffff0, 1), "OutOfMemory"); // the capacity wraps negative
}

TEST(FString, CountIncludesTheTerminator)
{
    FString Empty, FromEmpty("");
    // However an empty string is made, it has no block, yet * must give a readable "" and not
    // null.
    for (const FString* String : { &Empty, &FromEmpty })
    {
        EXPECT_EQ(String->Num(), 0);
        EXPECT_EQ(String->GetData(), nullptr);
        EXPECT_STREQ(**String, "");
    }
    FString Ab("ab");
    EXPECT_EQ(Ab.Num(), 3);
    EXPECT_EQ(Ab.Max(), 3);
    EXPECT_EQ(Ab.Len(), 2);
    Ab += "c";
    EXPECT_EQ(Ab.Num(), 4);
    // Construction allocates exactly, but += uses the growth rule on the count with terminator: 4
    // + 1 + 32 = 37.
    EXPECT_EQ(Ab.Max(), 37);
    EXPECT_STREQ(*Ab, "abc");
    FString Sum = Ab + "de";
    EXPECT_EQ(Sum.Max(), Sum.Num());
    EXPECT_STREQ(*Sum, "abcde");
    EXPECT_STREQ(*FString(2, "xyz"), "xy");
    EXPECT_EQ(FString(0, "xyz").GetData(), nullptr);
    Sum = "";
    EXPECT_EQ(Sum.GetData(), nullptr);
}

TEST(FString, AssignmentsReallocateExactly)
{
    FString Long("a rather long text");
    FString Short("ab");
    Long = Short;
    EXPECT_EQ(Long.Max(), 3);
    Long = "xyz";
    EXPECT_EQ(Long.Max(), 4);
    Long = Long;
    EXPECT_STREQ(*Long, "xyz");
}

// An empty string holds no block: making, emptying and dropping one never calls the allocator,
// so script code that passes an empty text each frame stays off the heap.
TEST(FString, EmptyStringsNeverCallTheAllocator)
{
    // The inner block ends before the count is read, so the strings' destructors are covered as
    // well.
    FCountingMallocScope Counting;
    {
        FString Empty("");
        FString None(nullptr);
        Empty = "";
        None.Empty();
        EXPECT_EQ(Empty.Num(), 0);
    }
    EXPECT_EQ(Counting.Calls, 0);
}

// Texts that lie in the string's own storage must be copied before that storage changes.
TEST(FString, OwnTextAsOperand)
{
    FString String("abc");
    String += *String;
    EXPECT_STREQ(*String, "abcabc");
    String = *String + 4;
    EXPECT_STREQ(*String, "bc");
}

TEST(FString, LeftRightMidClamp)
{
    FString Abc("abc"), Abcd("abcd");
    // Counts beyond the text are cut to it and negative ones give an empty text. A negative start
    // also gives nothing: Mid(-1, 2) is "" and not "a".
    const FString Results[] = {
        Abc.Left(-1), Abc.Left(10), Abc.Left(2), Abc.Right(-1), Abcd.Right(2), Abcd.Right(10),
        Abcd.Mid(1, 2), Abcd.Mid(-1, 2), Abcd.Mid(2, 1000), Abcd.Mid(2, -1), Abcd.Mid(9, 1), FString().Mid(0, 5),
    };
    const char* Expected[] = { "", "abc", "ab", "", "cd", "abcd", "bc", "", "cd", "", "", "" };
    for (size_t i = 0; i < std::size(Expected); i++)
        EXPECT_STREQ(*Results[i], Expected[i]) << "case " << i;
    EXPECT_EQ(Abc.Left(0).GetData(), nullptr);
}

TEST(FString, JoinPathAddsOneBackslash)
{
    struct FCase { const char* Left; const char* Right; const char* Expected; };
    // Only a trailing backslash counts as a separator, so "a/" still gets one.
    const FCase Cases[] = {
        { "C:", "x", "C:\\x" }, { "C:\\", "x", "C:\\x" }, { "", "x", "x" }, { "a/", "x", "a/\\x" },
    };
    for (const FCase& Case : Cases)
    {
        FString Joined = FString(Case.Left).JoinPath(Case.Right);
        EXPECT_STREQ(*Joined, Case.Expected);
        EXPECT_EQ(Joined.Max(), Joined.Num());
    }
}

TEST(FString, SearchCaseAndComparison)
{
    FString Text("Hello World");
    EXPECT_EQ(Text.InStr("World"), 6);
    EXPECT_EQ(Text.InStr("world"), INDEX_NONE);
    EXPECT_EQ(Text.InStr(""), 0);
    EXPECT_STREQ(*Text.Caps(), "HELLO WORLD");
    EXPECT_TRUE(Text == FString("hello world"));
    // InStr is case-sensitive while == and < ignore case; by character code 'B' would come before
    // 'a'.
    EXPECT_TRUE(FString("apple") < FString("Banana"));
    EXPECT_STREQ(*FString::Printf("%i-%s", 5, "x"), "5-x");
    EXPECT_EQ(FString::Printf("%s", "").GetData(), nullptr);
}

TEST(TMap, NewestOfEqualKeysIsFound)
{
    TMap<FString, FString> Map;
    Map.Add("A", "first");
    // Add does not replace: "A" and "a" are equal keys and both pairs stay, which is why MultiFind
    // gives two, newest first. Set changes the newest instead, so the count stays at 3.
    Map.Add("a", "second");
    Map.Add("b", "other");
    ASSERT_NE(Map.Find("A"), nullptr);
    EXPECT_STREQ(**Map.Find("A"), "second");
    EXPECT_EQ(Map.Find("c"), nullptr);

    TArray<FString> Values;
    Map.MultiFind("a", Values);
    ASSERT_EQ(Values.Num(), 2);
    EXPECT_STREQ(*Values(0), "second");
    EXPECT_STREQ(*Values(1), "first");

    Map.Set("A", "replaced");
    EXPECT_EQ(Map.Num(), 3);
    EXPECT_STREQ(**Map.Find("a"), "replaced");

    EXPECT_EQ(Map.Remove("a"), 2);
    EXPECT_EQ(Map.Remove("a"), 0);
    EXPECT_EQ(Map.Find("A"), nullptr);
    EXPECT_STREQ(**Map.Find("B"), "other");
}

TEST(TMap, BinsDoublePastTwiceBinsPlusEightAndFallBack)
{
    TMap<int32_t, int32_t> Map;
    EXPECT_EQ(Map.GetHashSize(), 8);
    struct FStep { int32_t Pairs; int32_t ExpectedBins; };
    // The bins double when the pairs pass 2 x bins + 8: 8 bins hold 24 pairs and 16 hold 40. The
    // steps share one map, so their counts must rise.
    const FStep Growth[] = { { 24, 8 }, { 25, 16 }, { 40, 16 }, { 41, 32 } };
    for (const FStep& Step : Growth)
    {
        while (Map.Num() < Step.Pairs)
            Map.Add(Map.Num(), Map.Num() * 10);
        EXPECT_EQ(Map.GetHashSize(), Step.ExpectedBins) << Step.Pairs << " pairs";
    }
    for (int32_t Key = 0; Key < 41; Key++)
        EXPECT_EQ(*Map.Find(Key), Key * 10);

    // The bins halve while they exceed 2 x pairs + 8: 12 pairs allow 32, but 11 allow only 30, so
    // 32 becomes 16. Going down from 41, removing the highest key each time keeps the keys
    // gapless.
    const FStep Shrinking[] = { { 12, 32 }, { 11, 16 }, { 1, 8 }, { 0, 8 } };
    for (const FStep& Step : Shrinking)
    {
        while (Map.Num() > Step.Pairs)
            EXPECT_EQ(Map.Remove(Map.Num() - 1), 1);
        EXPECT_EQ(Map.GetHashSize(), Step.ExpectedBins) << Step.Pairs << " pairs";
    }
}

TEST(TMap, CopyAndEmpty)
{
    TMap<FString, int32_t> Map;
    for (int32_t i = 0; i < 30; i++)
        Map.Add(*FString::Printf("key%i", i), i);
    TMap<FString, int32_t> Copy(Map);
    EXPECT_EQ(Copy.GetHashSize(), 16);
    EXPECT_EQ(*Copy.Find("KEY17"), 17);
    Map.Empty();
    EXPECT_EQ(Map.Num(), 0);
    EXPECT_EQ(Map.GetHashSize(), 8);
    // Copy must hold its own pairs, since Map was emptied in between.
    Map = Copy;
    EXPECT_EQ(*Map.Find("key29"), 29);
}

TEST(TMap, DumpOfANewMap)
{
    TMap<FString, FString> Map;
    FLineCollector Lines;
    Map.Dump(Lines);
    ASSERT_EQ(Lines.Lines.size(), 9u);
    EXPECT_EQ(Lines.Lines[0], "TMapBase: 0 items, 8 hash slots");
    for (int32_t i = 0; i < 8; i++)
        EXPECT_EQ(Lines.Lines[i + 1], "   Hash[" + std::to_string(i) + "] = 0");
}

// The ini cache relies on these operations of the string map's pair array.
TEST(TMap, StringPairArrayOperations)
{
    using FPairs = TArray<TMap<FString, FString>::TPair>;
    FPairs Source;
    new (Source) TMap<FString, FString>::TPair("Key", "Value");
    Source(0).HashNext = 5;
    FPairs Target;
    new (Target) TMap<FString, FString>::TPair("Old", "Pair");
    new (Target) TMap<FString, FString>::TPair("Old2", "Pair2");
    Target = Source;
    ASSERT_EQ(Target.Num(), 1);
    EXPECT_EQ(Target.Max(), 1);
    EXPECT_EQ(Target(0).HashNext, 5);
    EXPECT_STREQ(*Target(0).Value, "Value");
    // Empty drops the pairs and leaves room for exactly the count given; 0 frees the block.
    Target.Empty(4);
    EXPECT_EQ(Target.Max(), 4);
    Target.Empty(0);
    EXPECT_EQ(Target.GetData(), nullptr);
}

TEST(appStaticString1024, RotatesThrough256Buffers)
{
    char* First = appStaticString1024();
    First[0] = 'x';
    // With First, these 255 calls use up all 256 buffers, so the next call returns First again,
    // its text cleared. A caller must be done with a buffer before 256 further calls.
    for (int32_t i = 0; i < 255; i++)
        EXPECT_NE(appStaticString1024(), First);
    char* Again = appStaticString1024();
    EXPECT_EQ(Again, First);
    EXPECT_EQ(Again[0], 0);
}
}
