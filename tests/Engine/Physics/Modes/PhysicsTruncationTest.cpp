// The one float-to-int conversion of physics: toward zero, and INT32_MIN where a plain cast
// would be undefined (this file is built to trap such a cast).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VoText.h"

namespace
{
TEST(PhysicsCoreTruncation, TruncatesTowardZeroAndGivesIntMinOutOfRange)
{
    const struct
    {
        double Value;
        int32_t Expected;
    } Cases[] = {
        {6553.7, 6553},
        {-6553.7, -6553},
        {-0.99, 0},
        {2147483647.9, 2147483647},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e20, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), INT32_MIN},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(appTrunc(Case.Value), Case.Expected) << Case.Value;
    EXPECT_EQ(appTrunc(2147483648.0f), INT32_MIN) << "the first float past the range";
    EXPECT_EQ(appTrunc(2147483520.0f), 2147483520) << "the last float within it";
}
}
