// What the engine answers about its threads: a dying speaker, playing threads and types, and
// special lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"

namespace
{
FDialogEntry& AddEntry(FDialogEngine& Engine, const char* Key)
{
    FDialogEntry& Entry = *new (Engine.Entries) FDialogEntry();
    Entry.Key = Key;
    Entry.Index = static_cast<int16_t>(Engine.Entries.Num() - 1);
    return Entry;
}
}

// A dying speaker leaves both of its threads, which run on; its waiting lines go, the others
// keep their order; the level's current line is cleared only for the thread that speaks it.
DIALOG_TEST(DialogThreads, ADyingSpeakerLeavesItsThreadsAndWaitingLines)
{
    FPhysicsLevel& Hall = T.Level();
    FDialogEngine& Engine = Hall.Level->DialogEngine;
    auto* Guard = Hall.Spawn<ARecordingActor>(FVector(0.0f, 200.0f, 100.0f));
    auto* Other = Hall.Spawn<ARecordingActor>(FVector(0.0f, -200.0f, 100.0f));
    ASSERT_NE(Guard, nullptr);
    ASSERT_NE(Other, nullptr);
    Engine.Init(Hall.Level);
    for (const char* Key : {"AMBDRV___001M01", "HOPDRVSLK001M01", "PANSLK___001M01"})
        AddEntry(Engine, Key);
    Engine.Threads.AddItem(FDialogThread{1, 0, -1, 5.0f, Guard, nullptr});
    Engine.Threads.AddItem(FDialogThread{2, 2, -1, 5.0f, Other, nullptr});
    Engine.Threads.AddItem(FDialogThread{3, 1, -1, 6.0f, Guard, nullptr});
    Engine.PendingLines.AddItem(FDialogPendingLine{4, 0, Guard});
    Engine.PendingLines.AddItem(FDialogPendingLine{5, 2, Other});
    Engine.PendingLines.AddItem(FDialogPendingLine{6, 1, Guard});
    Engine.PendingLines.AddItem(FDialogPendingLine{7, 1, Other});
    ALevelInfo* Info = Hall.Info;
    const auto SetCurrentLine = [&](int32_t Index) {
        Info->Talker = Guard;
        Info->Listener = Other;
        Info->CurrentLineType = FName("HOP");
        Info->CurrentLineIndex = Index;
        Info->CurrentLineFlags = 3;
    };
    SetCurrentLine(2);
    Engine.NotifyActorDestroyed(Guard);
    EXPECT_EQ(Info->CurrentLineIndex, 2) << "Guard does not speak the current line";
    EXPECT_EQ(Info->Talker, Guard);
    ASSERT_EQ(Engine.Threads.Num(), 3);
    EXPECT_EQ(Engine.Threads(0).Speaker, nullptr);
    EXPECT_EQ(Engine.Threads(1).Speaker, Other);
    EXPECT_EQ(Engine.Threads(2).Speaker, nullptr);
    ASSERT_EQ(Engine.PendingLines.Num(), 2);
    EXPECT_EQ(Engine.PendingLines(0).ThreadId, 5);
    EXPECT_EQ(Engine.PendingLines(1).ThreadId, 7);

    // Other speaks the current line: its level's actor destruction tells the engine.
    ASSERT_TRUE(Hall.Level->DestroyActor(Other));
    EXPECT_EQ(Info->Talker, nullptr);
    EXPECT_EQ(Info->Listener, nullptr);
    EXPECT_EQ(Info->CurrentLineType, FName(NAME_None));
    EXPECT_EQ(Info->CurrentLineIndex, -1);
    EXPECT_EQ(Info->CurrentLineFlags, 0);
    ASSERT_EQ(Engine.Threads.Num(), 3) << "the threads run on to their end times";
    EXPECT_EQ(Engine.Threads(1).Speaker, nullptr);
    EXPECT_EQ(Engine.PendingLines.Num(), 0);

    EXPECT_TRUE(Engine.IsThreadPlaying(3));
    EXPECT_FALSE(Engine.IsThreadPlaying(7)) << "its waiting line went with its speaker";
    EXPECT_FALSE(Engine.IsThreadPlaying(4));
    Engine.PendingLines.AddItem(FDialogPendingLine{8, 1, nullptr});
    EXPECT_TRUE(Engine.IsThreadPlaying(8)) << "a waiting line's thread plays";
    EXPECT_TRUE(Engine.IsTypePlaying("PAN"));
    EXPECT_TRUE(Engine.IsTypePlaying("HOP"));
    EXPECT_FALSE(Engine.IsTypePlaying("hop")) << "types compare with case";
    EXPECT_FALSE(Engine.IsTypePlaying("AMBDRV"));
    EXPECT_FALSE(Engine.IsTypePlaying("TTP"));
}

// A special line is unplayed, numbered below 800, and bound to a specific tag (a name that
// is not three characters long) or to a condition.
DIALOG_TEST(DialogThreads, SpecialLines)
{
    const struct
    {
        const char* Key;
        int16_t PlayCount;
        const char* Tag;
        const char* Conditional;
        bool bSpecial;
    } Cases[] = {
        {"TTPDRV___001M01", 0, "Guard1", "", true},
        {"TTPDRV___001M01", 0, "", "HASITEM Key", true},
        {"TTPDRV___799M01", 0, "Captain", "", true},
        {"TTPDRV___800M01", 0, "Captain", "", false},
        {"TTPDRV___001M01", 1, "Captain", "", false},
        {"TTPDRV___001M01", 0, "DRV", "", false},
        {"TTPDRV___001M01", 0, "", "", false},
        {"TTPDRV___", 0, "Captain", "", true},
    };
    FDialogEngine& Engine = T.Engine;
    for (const auto& Case : Cases)
    {
        FDialogEntry& Entry = AddEntry(Engine, Case.Key);
        Entry.PlayCount = Case.PlayCount;
        Entry.Tag = FName(Case.Tag);
        Entry.Conditional = Case.Conditional;
    }
    for (int32_t i = 0; i < Engine.Entries.Num(); i++)
        EXPECT_EQ(Engine.IsLineSpecial(i), Cases[i].bSpecial) << i;
    EXPECT_FALSE(Engine.IsLineSpecial(-1));
    EXPECT_FALSE(Engine.IsLineSpecial(Engine.Entries.Num()));
}
