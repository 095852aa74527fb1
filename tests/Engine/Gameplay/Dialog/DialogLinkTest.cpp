// Linking the database: numbered successors, the sort, links and hails, conditions, the speech
// packages, and a restored level's stored indices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ToolSupport.h"

namespace
{
using FLines = std::vector<std::string>;

// The entry of a recording id.
const FDialogEntry& EntryOf(const FDialogEngine& Engine, const char* Id)
{
    for (int32_t i = 0; i < Engine.Entries.Num(); i++)
    {
        if (std::string(*Engine.Entries(i).Id) == Id)
            return Engine.Entries(i);
    }
    ADD_FAILURE() << "no entry " << Id;
    return Engine.Entries(0);
}

// The recording id of a link, "-" for none.
std::string IdAt(const FDialogEngine& Engine, int32_t Index)
{
    return Index < 0 ? "-" : *Engine.Entries(Index).Id;
}
}

// Successors are found in file order among lines of one type, whoever speaks them, and follow
// their lines through the sort.
DIALOG_TEST(DialogLink, NumberedSuccessorsFollowTheFileOrder)
{
    T.Load(DIALOG_LISTS + DialogRecord("AMB001", "M01", "AMB", "SLK", "", "001") +
           DialogRecord("AMB002", "M01", "AMB", "DRV", "", "002") +
           DialogRecord("AMB004", "M01", "AMB", "DRV", "", "004") +
           DialogRecord("PAN005", "M01", "PAN", "DRV", "", "005"));
    T.Engine.Init(nullptr);
    EXPECT_EQ(T.TakeLog(), (FLines{"*** DIALOG ENGINE - Processing T01_Dialogue.txt", "Dialog Engine - Initialized"}));
    EXPECT_EQ(T.Keys(), (FLines{"AMBDRV___002M01", "AMBDRV___004M01", "AMBSLK___001M01", "PANDRV___005M01"}));
    const struct
    {
        const char* Id;
        const char* Next;
        uint16_t Flags;
    } Expected[] = {{"AMB001", "AMB002", 0}, {"AMB002", "-", DEF_Continuation}, {"AMB004", "-", 0}, {"PAN005", "-", 0}};
    for (const auto& Case : Expected)
    {
        const FDialogEntry& Entry = EntryOf(T.Engine, Case.Id);
        EXPECT_EQ(IdAt(T.Engine, Entry.NextLine), Case.Next) << Case.Id;
        EXPECT_EQ(Entry.Flags, Case.Flags) << Case.Id;
    }
    for (int32_t i = 0; i < T.Engine.Entries.Num(); i++)
        EXPECT_EQ(T.Engine.Entries(i).Index, i);
    EXPECT_EQ(T.Engine.NextThreadId, 1);
    EXPECT_EQ(T.Engine.bInitialized, 1);
}

// Equal keys: one line per equal neighbouring pair, and every entry stays in load order.
DIALOG_TEST(DialogLink, DuplicateKeysAreReportedAndKept)
{
    T.Load(DIALOG_LISTS + DialogRecord("CCC001", "M01", "HOP", "DRV", "SLK", "001") +
           DialogRecord("AAA001", "M01", "AMB", "DRV", "", "001") +
           DialogRecord("BBB001", "M01", "HOP", "DRV", "SLK", "001") +
           DialogRecord("DDD001", "m01", "hop", "drv", "slk", "001"));
    T.TakeLog();
    T.Engine.Init(nullptr);
    const FLines Log = T.TakeLog();
    ASSERT_GE(Log.size(), 3u);
    EXPECT_EQ(Log[1], "ERROR: DIALOG ENGINE - Line 4 ID is a duplicate of line 6 ID (HOPDRVSLK001M01)");
    EXPECT_EQ(Log[2], "ERROR: DIALOG ENGINE - Line 6 ID is a duplicate of line 7 ID (HOPDRVSLK001M01)");
    const char* Order[] = {"AAA001", "CCC001", "BBB001", "DDD001"};
    ASSERT_EQ(T.Engine.Entries.Num(), 4);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_STREQ(*T.Engine.Entries(i).Id, Order[i]);
}

// The order of a random database of 2,000 lines, with many equal keys, is that of python3's
// stable sort on the keys.
DIALOG_TEST(DialogLink, TheOrderIsAStableSortOfTheKeys)
{
    const char* Types[] = {"HOP", "hbo", "AMB", "PAN", "TTP"};
    const char* Speakers[] = {"DRV", "slk", "JAK", "BOB", ""};
    const char* Missions[] = {"M01", "g01", "L01"};
    std::mt19937 Random(2026);
    std::string Rows;
    for (int32_t i = 0; i < 2000; i++)
    {
        char Id[8], Number[4];
        std::snprintf(Id, sizeof(Id), "%03d%03d", i / 1000, i % 1000);
        std::snprintf(Number, sizeof(Number), "%03u", static_cast<unsigned>(Random() % 12));
        Rows += DialogRecord(Id, Missions[Random() % 3], Types[Random() % 5], Speakers[Random() % 4],
                             Speakers[Random() % 5], Number);
    }
    T.Write("Random.txt", Rows);
    T.Load(DIALOG_LISTS + Rows);
    T.Engine.Init(nullptr);
    std::string Sorted;
    const std::string Folder = (T.Game.System() / ".." / "int" / "Random.txt").string();
    ASSERT_EQ(RunTool("dialog_oracle.py", "sort \"" + Folder + "\"", &Sorted), "");
    std::string Ours;
    for (int32_t i = 0; i < T.Engine.Entries.Num(); i++)
        Ours += std::string(*T.Engine.Entries(i).Id) + "\n";
    EXPECT_EQ(Ours, Sorted);
}

// The hail rules link an opening line to the body its listener answers with and back to the
// closing line, and a body line to the closing line; links of the file resolve when one line
// matches and stay as patterns when several do.
DIALOG_TEST(DialogLink, LinksAndHailsResolveToIndices)
{
    T.Load(DIALOG_LISTS + DialogRecord("HP1001", "M01", "HOP", "DRV", "SLK", "001") +
           DialogRecord("HB1001", "M01", "HBO", "SLK", "DRV", "001") +
           DialogRecord("HC1001", "M01", "HCL", "DRV", "SLK", "001") +
           DialogRecord("HP2001", "M01", "HOP", "DRV", "", "002") +
           DialogRecord("HP3001", "M01", "HOP", "JAK", "BOB", "001") +
           DialogRecord("HB2001", "M01", "HBO", "BOB", "DRV", "001") +
           DialogRecord("HB3001", "M01", "HBO", "JAK", "SLK", "001") +
           DialogRecord("HC2001", "M01", "HCL", "SLK", "BOB", "001") +
           DialogRecord("AM1001", "M01", "AMB", "BOB", "", "001", {"", "", "M01HCL"}) +
           DialogRecord("AM2001", "M01", "AMB", "BOB", "", "003", {"", "", "M01AMBBOB999", "M01AMBJAK001"}) +
           DialogRecord("AM3001", "M01", "AMB", "JAK", "", "007", {"", "", "M01HOPJAK001", "M01HCLDRV001"}));
    T.TakeLog();
    T.Engine.Init(nullptr);
    EXPECT_EQ(T.TakeLog(),
              (FLines{"Dialog Engine - Initialized",
                      "WARN: DIALOG ENGINE - Line 13: Could not find a match for 'ReturnLine' ['AMBJAK???001M01']",
                      "WARN: DIALOG ENGINE - Line 13: Could not find a match for 'NextLine' ['AMBBOB???999M01']",
                      "WARN: DIALOG ENGINE - Line 7: No listener specified in 'Hail Opening Line' (HOP)",
                      "WARN: DIALOG ENGINE - Line 8: Could not find a matching HBO (Hail Body Line) ['HBOBOBJAK'] for "
                      "HOP (Hail Opening Line) ['HOPJAKBOB001M01']"}));
    const struct
    {
        const char* Id;
        const char* Next;
        const char* Return;
        const char* NextSpec;
        const char* ReturnSpec;
    } Expected[] = {
        {"HP1001", "HB1001", "HC1001", "", ""},
        {"HB1001", "HC1001", "-", "", ""},
        {"HP2001", "-", "-", "", ""},
        {"HP3001", "-", "-", "", ""},
        {"HB2001", "-", "-", "", ""},
        {"HB3001", "-", "-", "", ""},
        {"AM1001", "-", "-", "HCL", ""},
        {"AM2001", "-", "-", "AMBBOB???999M01", "AMBJAK???001M01"},
        {"AM3001", "HP3001", "HC1001", "", ""},
    };
    for (const auto& Case : Expected)
    {
        const FDialogEntry& Entry = EntryOf(T.Engine, Case.Id);
        EXPECT_EQ(IdAt(T.Engine, Entry.NextLine), Case.Next) << Case.Id;
        EXPECT_EQ(IdAt(T.Engine, Entry.ReturnLine), Case.Return) << Case.Id;
        EXPECT_STREQ(*Entry.NextLineSpec, Case.NextSpec) << Case.Id;
        EXPECT_STREQ(*Entry.ReturnLineSpec, Case.ReturnSpec) << Case.Id;
    }
}

// Conditions are tested once with no actor: a bad one is reported and dropped, a good one
// keeps the blanks that replaced its brackets and commas.
DIALOG_TEST(DialogLink, ConditionsAreValidatedOnce)
{
    const auto Row = [](const char* Id, const char* Condition) {
        return DialogRecord(Id, "M01", "AMB", "DRV", "", Id + 3, {"", "", "", "", "", "", Condition});
    };
    ULevel* Level = T.Level().Level;
    T.Load(DIALOG_LISTS + Row("AAA001", "HASITEM(Key),x") + Row("BBB002", "BOGUS(1)") +
           Row("CCC003", "!ENEMYISA(Pawn) AND OBJECTIVECOMPLETED(12)") + Row("DDD004", "TIMEPASSED 5"));
    T.Engine.Init(Level);
    EXPECT_EQ(T.TakeLog(),
              (FLines{"*** DIALOG ENGINE - Processing T01_Dialogue.txt", "Dialog Engine - Initialized",
                      "ERROR: DIALOG ENGINE - Line 5 : Conditional 'BOGUS 1 ' is not valid",
                      "ERROR: DIALOG ENGINE - Line 6 : Conditional '!ENEMYISA Pawn  AND OBJECTIVECOMPLETED 12 ' is not valid",
                      "ERROR: DIALOG ENGINE - Line 7 : Conditional 'TIMEPASSED 5' is not valid",
                      "DIALOGUE ENGINE: Fingering '_Dialogue.AAA001'"}));
    EXPECT_STREQ(*EntryOf(T.Engine, "AAA001").Conditional, "HASITEM Key  x");
    EXPECT_STREQ(*EntryOf(T.Engine, "BBB002").Conditional, "");
    EXPECT_STREQ(*EntryOf(T.Engine, "CCC003").Conditional, "");
    EXPECT_EQ(FDialogTest::Events(), (FLines{"HasItem"})) << "ENEMYISA with no actor calls nothing";
}

// The first shared and the first level recording are loaded quietly, each named with its
// package: "GEN_Dialogue", the level's DialogFile, or its name's first three letters.
DIALOG_TEST(DialogLink, TheSpeechPackagesAreFingered)
{
    FPhysicsLevel& Hall = T.Level();
    T.Write("GEN_Dialogue.txt", DIALOG_LISTS + DialogRecord("GGG002", "G01", "AMB", "DRV", "", "002") +
                                    DialogRecord("GGG001", "G01", "AMB", "DRV", "", "001"));
    const auto Load = [&](FDialogEngine& Engine) {
        Engine.LoadTextDatabase("GEN_Dialogue.txt");
        T.Write("T01_Dialogue.txt", DialogRecord("LLL001", "M01", "AMB", "DRV", "", "001") +
                                        DialogRecord("LLL002", "M01", "AMB", "BOB", "", "001"));
        Engine.LoadTextDatabase("T01_Dialogue.txt");
        T.TakeLog();
        Engine.Init(Hall.Level);
        return T.TakeLog();
    };
    Hall.Info->DialogFile = "M05_Talk";
    Hall.Info->LevelName = "m07Harbor";
    FDialogEngine Named;
    EXPECT_EQ(Load(Named), (FLines{"Dialog Engine - Initialized", "DIALOGUE ENGINE: Fingering 'M05_Talk.LLL002'",
                                   "DIALOGUE ENGINE: Fingering 'GEN_Dialogue.GGG001'"}));
    Hall.Info->DialogFile = "";
    FDialogEngine Unnamed;
    EXPECT_EQ(Load(Unnamed), (FLines{"Dialog Engine - Initialized", "DIALOGUE ENGINE: Fingering 'M07_Dialogue.LLL002'",
                                     "DIALOGUE ENGINE: Fingering 'GEN_Dialogue.GGG001'"}));
    FDialogEngine Empty;
    Empty.Init(Hall.Level);
    EXPECT_EQ(T.TakeLog(), FLines{"Dialog Engine - Initialized"});
}

// A restored level is linked already: Init only checks what the save stored. Links and
// shots that name nothing become none, threads and waiting lines of lines that do not exist
// go, and new thread identifiers continue after the restored ones.
DIALOG_TEST(DialogLink, ARestoredLevelIsCheckedNotRelinked)
{
    FDialogEngine& Engine = T.Engine;
    Engine.bInitialized = 1;
    Engine.NextThreadId = 1;
    for (int32_t i = 0; i < 3; i++)
    {
        FDialogEntry& Entry = *new (Engine.Entries) FDialogEntry();
        Entry.Key = "ZZZDRV___001M01";
        Entry.LineNumber = static_cast<int16_t>(10 + i);
    }
    Engine.Entries(0).NextLine = 2;
    Engine.Entries(0).ReturnLine = 3;
    Engine.Entries(1).NextLine = -2;
    Engine.Entries(1).Camera = 0;
    Engine.Entries(2).ReturnLine = 1;
    Engine.Threads.AddItem(FDialogThread{4, 2, -1, 0.0f, nullptr, nullptr});
    Engine.Threads.AddItem(FDialogThread{9, 3, -1, 0.0f, nullptr, nullptr});
    Engine.Threads.AddItem(FDialogThread{11, 0, 7, 0.0f, nullptr, nullptr});
    Engine.PendingLines.AddItem(FDialogPendingLine{12, -1, nullptr});
    Engine.PendingLines.AddItem(FDialogPendingLine{6, 1, nullptr});
    Engine.Init(nullptr);
    EXPECT_EQ(T.TakeLog(),
              (FLines{"Dialog Engine - Reinitialized",
                      "ERROR: DIALOG ENGINE - Line 10 : stored return line 3 does not exist, the link is dropped",
                      "ERROR: DIALOG ENGINE - Line 11 : stored next line -2 does not exist, the link is dropped",
                      "ERROR: DIALOG ENGINE - Line 11 : stored camera shot 0 does not exist, the link is dropped",
                      "ERROR: DIALOG ENGINE - Dialog thread 11 names a line that does not exist, the thread is dropped",
                      "ERROR: DIALOG ENGINE - Dialog thread 9 names a line that does not exist, the thread is dropped",
                      "ERROR: DIALOG ENGINE - Waiting line -1 of dialog thread 12 does not exist, the line is dropped"}));
    EXPECT_EQ(Engine.Entries(0).NextLine, 2);
    EXPECT_EQ(Engine.Entries(0).ReturnLine, -1);
    EXPECT_EQ(Engine.Entries(1).NextLine, -1);
    EXPECT_EQ(Engine.Entries(1).Camera, -1);
    EXPECT_EQ(Engine.Entries(2).ReturnLine, 1);
    ASSERT_EQ(Engine.Threads.Num(), 1);
    EXPECT_EQ(Engine.Threads(0).Id, 4);
    ASSERT_EQ(Engine.PendingLines.Num(), 1);
    EXPECT_EQ(Engine.PendingLines(0).ThreadId, 6);
    EXPECT_EQ(Engine.NextThreadId, 7) << "after the highest restored identifier";
    EXPECT_STREQ(*Engine.Entries(0).Key, "ZZZDRV___001M01") << "nothing is sorted or linked again";

    // The saved counter holds: identifiers of threads that ended before the save are not
    // handed out again; a counter the save lacks or spoilt starts at 1.
    const struct
    {
        int32_t Saved;
        int32_t Expected;
    } Counters[] = {{40, 40}, {0, 1}, {-5, 1}, {INT32_MAX, INT32_MAX}};
    for (const auto& Counter : Counters)
    {
        FDialogEngine Idle;
        Idle.bInitialized = 1;
        Idle.NextThreadId = Counter.Saved;
        Idle.Init(nullptr);
        EXPECT_EQ(Idle.NextThreadId, Counter.Expected) << "nothing restored, saved " << Counter.Saved;
    }
}
