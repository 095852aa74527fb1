// The answer to a master server's challenge, against a python3 version of the protocol whose
// Base64 is python's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../IpDrvTestSupport.h"

namespace
{
// One python run answers the whole list, a line per challenge in the order given, which is what
// lets the caller compare by index. The single quotes keep the empty challenge as an argument of
// its own and stop the shell from expanding a tilde. The key goes in bare, so it must be a single
// plain shell word.
std::vector<std::string> PythonAnswers(const std::string& Key, const std::vector<std::string>& Challenges)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    std::string Command = "python3 '" + std::string(Tools ? Tools : "tests/tools") + "/master_validation.py' " + Key;
    for (const std::string& Challenge : Challenges)
        Command += " '" + Challenge + "'";
    std::istringstream Output(RunTool(Command));
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(Output, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Lengths from none to ten, on both sides of the six characters that count.
const std::vector<std::string> CHALLENGES = {"abcdef", "ABCDEFGHIJ", "xyz", "", "Q", "123456", "~~~~~~~"};

void ExpectAnswersOfKey(const std::string& Key)
{
    const std::vector<std::string> Expected = PythonAnswers(Key, CHALLENGES);
    // Comes before the loop, which indexes Expected: a python run that failed would give too few
    // lines.
    ASSERT_EQ(Expected.size(), CHALLENGES.size());
    for (size_t i = 0; i < CHALLENGES.size(); i++)
    {
        const std::string Answer = *ComputeValidation(CHALLENGES[i].c_str());
        EXPECT_EQ(Answer, Expected[i]) << CHALLENGES[i];
        // Eight Base64 characters carry 8 * 6 = 48 bits, six whole bytes, so no padding sign may
        // appear and the alphabet below has none.
        EXPECT_EQ(Answer.size(), 8u);
        EXPECT_EQ(Answer.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                  std::string::npos);
    }
}
} // namespace

TEST(Validation, TheGameKeyAnswersAsThePythonVersion)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        ExpectAnswersOfKey("Tarvex");
    });
}

TEST(Validation, AConfiguredKeyTakesThePlaceOfTheGamesOwn)
{
    RunInFreshProcess([] {
        // ComputeValidation takes no key argument, so the other key reaches it through the run's
        // configuration.
        FObjectSystemRun Run("[IpDrv.InternetLink]\r\nGameKey=Zq7!pm\r\n");
        ExpectAnswersOfKey("Zq7!pm");
    });
}

TEST(Validation, ALongerChallengeAnswersAsItsFirstSix)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        EXPECT_EQ(std::string(*ComputeValidation("abcdefXYZ")), std::string(*ComputeValidation("abcdef")));
        // The counterpart: the sixth character still counts, so the cut is not made earlier.
        EXPECT_NE(std::string(*ComputeValidation("abcde")), std::string(*ComputeValidation("abcdef")));
    });
}
