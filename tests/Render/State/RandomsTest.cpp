// The random tables' tick: the drift of sixteen new targets a 1/35 s and a sixteenth of the way
// for the rest, and the fresh start after a jump or a clock that went back.
#include <gtest/gtest.h>

#include <array>

#include "State/VoRandoms.h"

namespace
{
using FTable = std::array<float, NUM_RANDOMS>;

FTable Copy(const float* Table)
{
    FTable Out;
    std::copy(Table, Table + NUM_RANDOMS, Out.begin());
    return Out;
}

// Whether every entry's step leads from its value to its base in sixteen steps: a fresh start.
bool AllFresh()
{
    for (int32_t i = 0; i < NUM_RANDOMS; i++)
        if (GRandomSteps[i] != (GRandomBases[i] - GRandomValues[i]) / 16)
            return false;
    return true;
}
}

TEST(Randoms, SixteenEntriesRetargetATickAndTheRestMoveASixteenth)
{
    GRandomStamp = 0;
    GRandoms->Tick(2.0f);
    EXPECT_TRUE(AllFresh()) << "the first tick starts afresh";
    EXPECT_EQ(GRandomStamp, 70u);
    const FTable Values = Copy(GRandomValues), Steps = Copy(GRandomSteps);
    GRandoms->Tick(71.5f / 35.0f);
    EXPECT_EQ(GRandomStamp, 71u);
    const int32_t First = (70 & 15) * 16;
    for (int32_t j = 0; j < NUM_RANDOMS; j++)
    {
        if (j >= First && j < First + 16)
        {
            EXPECT_EQ(GRandomValues[j], Values[j]) << "a new target, not yet moved: " << j;
            EXPECT_EQ(GRandomSteps[j], (GRandomBases[j] - Values[j]) / 16) << j;
        }
        else
        {
            EXPECT_FLOAT_EQ(GRandomValues[j], std::clamp(Values[j] + Steps[j], 0.0f, 1.0f)) << j;
            EXPECT_EQ(GRandomSteps[j], Steps[j]) << j;
        }
        EXPECT_GE(GRandomValues[j], 0.0f);
        EXPECT_LE(GRandomValues[j], 1.0f);
    }
    const FTable Held = Copy(GRandomValues);
    GRandoms->Tick(71.7f / 35.0f);
    EXPECT_EQ(Copy(GRandomValues), Held) << "no tick has passed";
}

TEST(Randoms, AJumpOfSixteenTicksOrAClockGoingBackStartsAfresh)
{
    GRandomStamp = 0;
    GRandoms->Tick(1.0f);
    GRandoms->Tick(1.0f + 15.5f / 35.0f);
    EXPECT_FALSE(AllFresh()) << "15 ticks still drift";
    GRandoms->Tick(1.0f + 31.5f / 35.0f);
    EXPECT_TRUE(AllFresh()) << "16 ticks";
    GRandoms->Tick(0.5f);
    EXPECT_TRUE(AllFresh()) << "the clock went back";
    EXPECT_EQ(GRandomStamp, 17u);
}
