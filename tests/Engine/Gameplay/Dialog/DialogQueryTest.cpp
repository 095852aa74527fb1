// Finding lines by pattern, checked against a brute-force search in python3.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ToolSupport.h"

namespace
{
std::string FoundText(const TArray<int32_t>& Found)
{
    std::string Text;
    for (int32_t i = 0; i < Found.Num(); i++)
        Text += (i ? " " : "") + std::to_string(Found(i));
    return Text;
}

// What the oracle's brute-force search finds for each pattern among the engine's keys, one
// line a pattern, beside what the engine finds.
void ExpectOracleMatches(FDialogTest& T, const std::vector<std::string>& Patterns)
{
    const std::filesystem::path Keys = T.Game.System() / "keys.txt";
    const std::filesystem::path PatternFile = T.Game.System() / "patterns.txt";
    std::ofstream KeyStream(Keys), PatternStream(PatternFile);
    for (const std::string& Key : T.Keys())
        KeyStream << Key << "\n";
    for (const std::string& Pattern : Patterns)
        PatternStream << Pattern << "\n";
    KeyStream.close();
    PatternStream.close();
    std::string Expected;
    ASSERT_EQ(RunTool("dialog_oracle.py", "match \"" + Keys.string() + "\" \"" + PatternFile.string() + "\"", &Expected),
              "");
    std::string Ours;
    for (const std::string& Pattern : Patterns)
    {
        TArray<int32_t> Found;
        const int32_t Last = T.Engine.FindMatchingLines(Pattern.c_str(), Found, 0);
        EXPECT_EQ(Last, Found.Num() ? Found(Found.Num() - 1) : -1) << Pattern;
        Ours += FoundText(Found) + "\n";
    }
    EXPECT_EQ(Ours, Expected);
}
}

// Random sorted keys, some without a listener, against random patterns with "?" anywhere:
// every pattern finds what a walk over every key finds.
DIALOG_TEST(DialogQuery, FindMatchingLinesEqualsABruteForceSearch)
{
    const char* Types[] = {"HOP", "HBO", "AMB", "PAN"};
    const char* Speakers[] = {"DRV", "SLK", "JAK", "BOB", ""};
    const char* Missions[] = {"M01", "G01", "L01"};
    std::mt19937 Random(99);
    std::string Rows = DIALOG_LISTS;
    for (int32_t i = 0; i < 600; i++)
    {
        char Number[4];
        std::snprintf(Number, sizeof(Number), "%03u", static_cast<unsigned>(Random() % 6));
        Rows += DialogRecord("AAA001", Missions[Random() % 3], Types[Random() % 4], Speakers[Random() % 4],
                             Speakers[Random() % 5], Number);
    }
    T.Load(Rows);
    T.Engine.Init(nullptr);
    std::vector<std::string> Patterns = {"", "?", "HOP", "HOPDRV", "HOPDRVSLK", "HOPDRV???002", "???DRV",
                                         "AMBJAK___", "PANBOB???00?G01", "HOPDRVSLK003M01X", "ZZZ", "A"};
    const std::string Alphabet = "HOPBAMNDRVSLKJ_0123G?";
    for (int32_t i = 0; i < 300; i++)
    {
        std::string Pattern = T.Keys()[Random() % T.Keys().size()].substr(0, Random() % 16);
        for (char& Char : Pattern)
        {
            if (Random() % 4 == 0)
                Char = Alphabet[Random() % Alphabet.size()];
        }
        Patterns.push_back(Pattern);
    }
    ExpectOracleMatches(T, Patterns);
}

// A restored database arrives sorted and is only checked, and a stored key may be of any
// length: short keys, keys of fifteen characters and longer ones answer patterns of every
// length, before and after entries are added to the linked database.
DIALOG_TEST(DialogQuery, RestoredKeysOfEveryLengthAnswerAsTheirTexts)
{
    const std::vector<std::string> Keys = {"AMB",
                                           "AMBDRV",
                                           "AMBDRVSLK002M01",
                                           "AMBDRVSLK002M01LONGER",
                                           "AMBDRV___001M0",
                                           "AMBDRV___001M01",
                                           "AMBDRV___001M01X",
                                           "AMBDRV___001M01XYZ",
                                           "HOPJAKBOB003G01",
                                           "HOPJAK___003G01"};
    T.Engine.bInitialized = 1;
    for (const std::string& Key : Keys)
        (new (T.Engine.Entries) FDialogEntry())->Key = Key.c_str();
    T.Engine.Init(nullptr);
    const std::vector<std::string> Patterns = {"AMB",
                                               "AMBDRV",
                                               "AMBDRV___",
                                               "AMBDRV???001M01",
                                               "AMBDRV???001M01X",
                                               "AMBDRV???001M01X?Z",
                                               "AMBDRVSLK002M01LONG",
                                               "AMBDRVSLK002M01LONGERSTILL",
                                               "???DRV",
                                               "AMBDRV???00????",
                                               "AMBD",
                                               "HOPJAKBOB",
                                               "HOPJAK???003G01",
                                               "HOPJAKXYZ003G01",
                                               ""};
    ExpectOracleMatches(T, Patterns);
    (new (T.Engine.Entries) FDialogEntry())->Key = "ZZZDRV___001M01";
    ExpectOracleMatches(T, Patterns);
}

// The mask leaves out entries with any of its flags; the empty pattern walks every entry;
// FindLink sets its index only for a single match.
DIALOG_TEST(DialogQuery, MasksAndLinks)
{
    T.Load(DIALOG_LISTS + DialogRecord("AAA001", "M01", "AMB", "DRV", "", "001") +
           DialogRecord("BBB001", "M01", "AMB", "DRV", "", "002") +
           DialogRecord("CCC001", "M01", "HOP", "DRV", "", "001"));
    T.Engine.Init(nullptr);
    TArray<int32_t> Found;
    EXPECT_EQ(T.Engine.FindMatchingLines("", Found, 0), 2);
    EXPECT_EQ(FoundText(Found), "0 1 2");
    Found.Empty();
    EXPECT_EQ(T.Engine.FindMatchingLines("AMB", Found, DEF_Continuation), 0) << "the numbered successor is left out";
    EXPECT_EQ(FoundText(Found), "0");
    Found.Empty();
    EXPECT_EQ(T.Engine.FindMatchingLines("PAN", Found, 0), -1);
    EXPECT_EQ(Found.Num(), 0);
    int16_t Index = 7;
    EXPECT_TRUE(T.Engine.FindLink("AMB", Index));
    EXPECT_EQ(Index, 7) << "two matches leave the index";
    EXPECT_TRUE(T.Engine.FindLink("AMBDRVJAK002", Index)) << "a line for any listener answers every listener";
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(T.Engine.FindLink("HBO", Index));
    EXPECT_EQ(Index, 1);
}
