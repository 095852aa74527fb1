// The login challenge's answer against an independent computation of the same mix in python3.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "VoChallengeResponse.h"

namespace
{
// Passes a list of challenges to a Python script on one command line and compares
// ChallengeResponse with the answers it prints. The script prints a pair for each challenge, the
// challenge and its answer, and the pairs are read back in the order they were sent.
TEST(ChallengeResponse, AgreesWithTheIndependentMixOverSignsAndEdges)
{
    const std::vector<int32_t> Challenges = {0,           1,         -1,        2,          127,
                                             128,         -128,      -129,      0x7FFFFFFF, INT32_MIN,
                                             0x12345678, -0x2468ACE, 1 << 18,   1 << 19,    -(1 << 24),
                                             1000000007, 42,        -42,       0x55555555, -0x55555556};
    std::string Arguments;
    for (int32_t Challenge : Challenges)
        Arguments += " " + std::to_string(Challenge);
    std::string Printed;
    ASSERT_EQ(RunTool("challenge_response.py", Arguments, &Printed), "");
    std::istringstream Lines(Printed);
    for (int32_t Challenge : Challenges)
    {
        int64_t Echoed = 0, Expected = 0;
        ASSERT_TRUE(Lines >> Echoed >> Expected) << Printed;
        // The echoed challenge ties each pair to its input, so a skipped or misread argument stops
        // the test here instead of comparing unrelated answers.
        ASSERT_EQ(Echoed, Challenge);
        EXPECT_EQ(ChallengeResponse(Challenge), Expected) << Challenge;
    }
}
}
