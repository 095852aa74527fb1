// Levels as data: the package rows at every version (written by the package writer, rewritten
// at older versions and decoded by the independent python reader), damaged counts, the
// actor-list compaction and the statistics line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../FixtureActorSupport.h"
#include "../../LoadErrorSupport.h"
#include "../../ToolSupport.h"
#include "FileTestSupport.h"
#include "FStringOutputDevice.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
// Fills one level with known rows, saves it and checks what comes back at several package
// versions. FSavedLevel builds and saves the level, level_rows.py prints the file or rewrites it
// at another version or with a false count, LoadLevel reads the result into a package of its own,
// and ExpectRowsOfVersion compares it with the values FSavedLevel set, so the two must be changed
// together. The other tests need no file: they call compaction, statistics, the clock and sound
// record removal on objects made in memory. MakeInPackage gives its objects RF_Public, the flag
// that Save hands to SavePackage.
template<class T> T* MakeInPackage(UObject* Package, const char* Name)
{
    return static_cast<T*>(KeepForTest(
        UObject::ConstructObject(T::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError)));
}

// A level with every row filled: three actors, a reach link, travel texts, a ghost, a dialog
// block with one record of each kind, a sound record and the cheat flag.
struct FSavedLevel
{
    // Members are initialized in the order they are declared, so the package has to stay first:
    // all the objects below are made inside it.
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "LevelTest");
    ULevel* Level = MakeInPackage<ULevel>(Package, "MyLevel");
    ALevelInfo* Info = MakeInPackage<ALevelInfo>(Package, "LevelInfo0");
    ABrush* Brush = MakeInPackage<ABrush>(Package, "Brush0");
    AActor* Ghost = MakeInPackage<AActor>(Package, "Actor0");

    FSavedLevel()
    {
        // The order matters: the checks after loading identify the info, the brush and the ghost
        // by the indices 0, 1 and 2.
        Level->Actors.AddItem(Info);
        Level->Actors.AddItem(Brush);
        Level->Actors.AddItem(Ghost);
        Level->URL.Map = "Room.vxm";
        Level->ReachLinks.AddItem(FReachLink{120, Info, Brush, 34, 39, 5, 1});
        // This clock value shows up in the printed file but not in the loaded level, where it is
        // expected to be 0.
        Level->TimeSeconds = 12.5;
        // Only slot 3 is filled; the check that slot 2 is null after loading catches slots that
        // shift.
        Level->ObjectSlots[3] = Brush;
        Level->TravelTexts.Set("Alice", "a=1");
        Level->TravelTexts.Set("Bob", "");
        Level->GhostActors.AddItem(Ghost);
        FDialogEngine& Dialog = Level->DialogEngine;
        Dialog.bInitialized = 1;
        Dialog.NextThreadId = 7;
        Dialog.Missions.AddItem(FDialogListItem{1, "M01"});
        Dialog.Types.AddItem(FDialogListItem{5, "HOP"});
        Dialog.Speakers.AddItem(FDialogListItem{2, "JAK"});
        Dialog.Faces.AddItem(FDialogListItem{3, "SMILE"});
        // Placement new on the array appends a default entry and returns it in place. The
        // reference holds only while no further entry is added, since growth may move the storage.
        // ReturnLine is left at its default, which the checks expect to be -1.
        FDialogEntry& Entry = *new (Dialog.Entries) FDialogEntry();
        Entry.Flags = DEF_Shared;
        // The same number as the value of the HOP record in Types.
        Entry.Type = 5;
        Entry.LineNumber = 12;
        Entry.NextLine = 0;
        Entry.Id = "ABC001";
        Entry.Key = "HOPJAK___001M01";
        Entry.Text = "Hello";
        Entry.ExtraTime = 0.75f;
        Entry.ReturnLineSpec = "HCL???";
        Entry.Tag = FName("Door");
        Entry.Conditional = "X>1";
        Entry.CameraName = FName("Close");
        // Not -1, which is what an entry read from version 70 holds, so a stored camera can be
        // told from a missing one.
        Entry.Camera = 0;
        Entry.SpeakerFace = FName("SMILE");
        Dialog.Threads.AddItem(FDialogThread{5, 0, -1, 3.5f, Info, Brush});
        Dialog.PendingLines.AddItem(FDialogPendingLine{6, 0, Ghost});
        // ExpectRowsOfVersion repeats this initializer for a byte comparison; change both
        // together.
        Dialog.Cameras.AddItem(FDialogCamera{1, {1, 2, 3}, {0, 90, 0}, 75, 0.5f, 0.25f, {1, 2, 3}});
        AddSoundRecord(Level->SoundRecords, Info, 3, "Sounds.Boom", 1.0f, 2.0f, 3.0f, 4.0f);
        Level->bCheatsEnabled = 1;
    }

    // Returns the error text instead of a flag, so that a failing ASSERT_EQ prints the reason. The
    // text is copied into the returned string before Errors is destroyed.
    std::string Save(const std::string& File)
    {
        FStringOutputDevice Errors;
        return UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr) ? "" : *Errors;
    }
};

// Null means that the package did not load or that it has no level called MyLevel; Error is filled
// by the package load alone.
ULevel* LoadLevel(const char* Into, const std::string& File, std::string& Error)
{
    UPackage* Copy = LoadPackageInto(Into, File.c_str(), Error);
    return Copy ? static_cast<ULevel*>(UObject::FindObject(ULevel::StaticClass(), Copy, "MyLevel")) : nullptr;
}

// What a level read at Version holds of the saved one.
void ExpectRowsOfVersion(const ULevel& Level, int32_t Version)
{
    // Adds the version to each failure message below. A failed ASSERT leaves only this function,
    // so the caller's loop still goes on to the next version.
    SCOPED_TRACE(Version);
    ASSERT_EQ(Level.Actors.Num(), 3);
    EXPECT_STREQ(Level.Actors(0)->GetName(), "LevelInfo0");
    EXPECT_TRUE(Level.Actors(0)->IsA(ALevelInfo::StaticClass()));
    EXPECT_STREQ(Level.Actors(2)->GetName(), "Actor0");
    // The map's actors belong to the level that loaded them.
    EXPECT_EQ(Level.Actors(2)->XLevel, &Level);
    EXPECT_STREQ(*Level.URL.Map, "Room.vxm");
    ASSERT_EQ(Level.ReachLinks.Num(), 1);
    const FReachLink& Link = Level.ReachLinks(0);
    EXPECT_EQ(Link.Distance, 120);
    // Comparing with the loaded level's own actors proves that references lead into the copy and
    // not back to the saved package.
    EXPECT_EQ(Link.Start, Level.Actors(0));
    EXPECT_EQ(Link.End, Level.Actors(1));
    EXPECT_EQ(Link.CollisionHeight, 39);
    EXPECT_EQ(Link.ReachFlags, 5);
    EXPECT_EQ(Link.bPruned, 1);
    // The map loader sets the clocks: what was stored is dropped.
    EXPECT_EQ(Level.TimeSeconds, 0.0);
    EXPECT_EQ(Level.ObjectSlots[3], Level.Actors(1));
    EXPECT_EQ(Level.ObjectSlots[2], nullptr);
    ASSERT_EQ(Level.TravelTexts.Num(), 2);
    ASSERT_NE(Level.TravelTexts.Find("Alice"), nullptr);
    EXPECT_STREQ(**Level.TravelTexts.Find("Alice"), "a=1");
    EXPECT_STREQ(**Level.TravelTexts.Find("Bob"), "");

    // The rows above are expected at every version tried. From here they arrive in steps: ghosts
    // at 69, the dialog block and sound records at 70, faces and cameras at 71, thread ids at 72,
    // the cheat flag at 73. A level read at 70 thus has a ghost and an initialized dialog, but no
    // faces and a NextThreadId of 0.
    EXPECT_EQ(Level.GhostActors.Num(), Version >= 69 ? 1 : 0);
    const FDialogEngine& Dialog = Level.DialogEngine;
    EXPECT_EQ(Dialog.bInitialized, Version >= 70 ? 1 : 0);
    EXPECT_EQ(Dialog.NextThreadId, Version >= 72 ? 7 : 0);
    EXPECT_EQ(Level.SoundRecords.Num(), Version >= 70 ? 1 : 0);
    EXPECT_EQ(Level.bCheatsEnabled, Version >= 73 ? 1 : 0);
    EXPECT_EQ(Dialog.Faces.Num(), Version >= 71 ? 1 : 0);
    EXPECT_EQ(Dialog.Cameras.Num(), Version >= 71 ? 1 : 0);
    // Below 70 the dialog and sound arrays are empty, so indexing them further down would run out
    // of range.
    if (Version < 70)
    {
        EXPECT_EQ(Dialog.Entries.Num(), 0);
        return;
    }
    ASSERT_EQ(Dialog.Missions.Num(), 1);
    EXPECT_STREQ(*Dialog.Speakers(0).Name, "JAK");
    EXPECT_EQ(Dialog.Types(0).Value, 5);
    ASSERT_EQ(Dialog.Entries.Num(), 1);
    const FDialogEntry& Entry = Dialog.Entries(0);
    EXPECT_EQ(Entry.Flags, DEF_Shared);
    EXPECT_EQ(Entry.LineNumber, 12);
    EXPECT_EQ(Entry.ReturnLine, -1);
    EXPECT_STREQ(*Entry.Key, "HOPJAK___001M01");
    EXPECT_EQ(Entry.ExtraTime, 0.75f);
    EXPECT_STREQ(*Entry.ReturnLineSpec, "HCL???");
    EXPECT_EQ(Entry.Tag, FName("Door"));
    EXPECT_STREQ(*Entry.Conditional, "X>1");
    // A version-70 entry has no camera.
    EXPECT_EQ(Entry.Camera, Version >= 71 ? 0 : -1);
    EXPECT_EQ(Entry.SpeakerFace, Version >= 71 ? FName("SMILE") : FName(NAME_None));
    ASSERT_EQ(Dialog.Threads.Num(), 1);
    const FDialogThread& Thread = Dialog.Threads(0);
    // The thread itself is read from 70 on, but its id of 5 only from 72; before that it is 0.
    EXPECT_EQ(Thread.Id, Version >= 72 ? 5 : 0);
    EXPECT_EQ(Thread.EndTime, 3.5f);
    EXPECT_EQ(Thread.Speaker, Level.Actors(0));
    EXPECT_EQ(Thread.Sound, nullptr);
    ASSERT_EQ(Dialog.PendingLines.Num(), 1);
    EXPECT_EQ(Dialog.PendingLines(0).ThreadId, Version >= 72 ? 6 : 0);
    EXPECT_EQ(Dialog.PendingLines(0).Speaker, Level.Actors(2));
    if (Version >= 71)
    {
        const FDialogCamera Expected{1, {1, 2, 3}, {0, 90, 0}, 75, 0.5f, 0.25f, {1, 2, 3}};
        // Compares raw bytes, so every field of the camera has to return bit for bit, including
        // those with no check of their own.
        EXPECT_EQ(std::memcmp(&Dialog.Cameras(0), &Expected, sizeof(FDialogCamera)), 0);
    }
    const FSoundRecord& Sound = Level.SoundRecords(0);
    EXPECT_EQ(Sound.Object, Level.Actors(0));
    EXPECT_EQ(Sound.Id, 3);
    EXPECT_STREQ(*Sound.Name, "Sounds.Boom");
    EXPECT_EQ(Sound.StartTime, 4.0f);
}

FRESH_ENGINE_TEST(Level, RowsComeAndGoByVersion)
{
    FFileTestFolder Folder;
    FSavedLevel Saved;
    const std::string File = Folder / "Level.u";
    ASSERT_EQ(Saved.Save(File), "");

    // The independent reader: the actor count twice, the clock as written, every row.
    std::string Printed;
    ASSERT_EQ(RunTool("level_rows.py", "rows \"" + File + "\"", &Printed), "");
    // A leading line break ties a text to the start of a printed row. Texts that begin or end with
    // a space leave the neighbouring columns open, so they hold whatever is printed there.
    for (const char* Line : {"actors 3 3 ", "\ntime 12.5\n", "\ntravel Alice=a=1\n", "\ntravel Bob=\n",
                             "\nreach 120 ", "\ndialog 1 7\n", "\nspeakers 2 JAK\n", "\nfaces 3 SMILE\n",
                             " Door |X>1 Close 0 None None SMILE None\n", "\nthread 0 -1 3.5 ",
                             "\ncamera 1 1 2 3 0 90 0 75 0.5 0.25 1 2 3\n", "\nsound ", " 3 Sounds.Boom 1 2 3 4\n",
                             "\ncheats 1"})
        EXPECT_NE(Printed.find(Line), std::string::npos) << Line << " in\n" << Printed;

    // 61 and 63 lie below the first step at 69; after them comes each version at which
    // ExpectRowsOfVersion expects something new.
    for (const int32_t Version : {61, 63, 69, 70, 71, 72, 73})
    {
        const std::string Old = Folder / ("Level" + std::to_string(Version) + ".u");
        // Each old file is rewritten from the same saved one, not from the previous rewrite, so an
        // error at one version does not carry over to the next.
        ASSERT_EQ(RunTool("level_rows.py", "rewrite \"" + File + "\" \"" + Old + "\" " + std::to_string(Version)), "");
        std::string Error;
        const std::string Into = "Read" + std::to_string(Version);
        ULevel* Loaded = LoadLevel(Into.c_str(), Old, Error);
        ASSERT_NE(Loaded, nullptr) << Version << ": " << Error;
        ExpectRowsOfVersion(*Loaded, Version);
    }
}

FRESH_ENGINE_TEST(Level, DamagedCountsAreLoadErrors)
{
    FFileTestFolder Folder;
    FSavedLevel Saved;
    const std::string File = Folder / "Level.u";
    ASSERT_EQ(Saved.Save(File), "");
    for (const char* Damage : {"actors", "entries"})
    {
        const std::string Broken = Folder / (std::string(Damage) + ".u");
        // Version 73 keeps all rows in the file, and only the named count is blown up. The loader
        // has to notice that the data cannot hold so many and give up with a message.
        ASSERT_EQ(RunTool("level_rows.py", "rewrite \"" + File + "\" \"" + Broken + "\" 73 " + Damage + "=100000000"),
                  "");
        std::string Error;
        // The damage name also serves as the name of the package loaded into, which keeps the two
        // cases apart.
        EXPECT_EQ(LoadLevel(Damage, Broken, Error), nullptr) << Damage;
        const std::string Expected = std::string(" holds 100000000 ") +
                                     (Damage == std::string("actors") ? "actors" : "dialog entries") +
                                     ", more than its data";
        EXPECT_NE(Error.find(Expected), std::string::npos) << Error;
    }
}

FRESH_ENGINE_TEST(Level, CompactActorsKeepsTheStaticSlots)
{
    ULevel* Level = MakeFixtureObject<ULevel>("Compacted");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    AActor* Static = MakeFixtureObject<AActor>("Static");
    AActor* Kept = MakeFixtureObject<AActor>("Kept");
    AActor* Undeleted = MakeFixtureObject<AActor>("Undeleted");
    AActor* Last = MakeFixtureObject<AActor>("Last");
    // Marked as deleted but still in the list: compaction has to drop it and log its name.
    Undeleted->bDeleteMe = 1;
    for (AActor* Actor : {static_cast<AActor*>(Info), static_cast<AActor*>(nullptr), Static,
                          static_cast<AActor*>(nullptr), Kept, Undeleted, static_cast<AActor*>(nullptr), Last})
        Level->Actors.AddItem(Actor);
    // Slots 0 to 2 are static and stay as they are, even the null in slot 1. From slot 3 on, nulls
    // and the deleted actor go and the rest close up: Kept moves from 4 to 3 and Last from 7 to 4,
    // which leaves 5 of the 8 slots.
    Level->FirstTickedIndex = 3;

    const std::vector<std::string> Logged = LogTextsOf([&] { Level->CompactActors(); });

    ASSERT_EQ(Level->Actors.Num(), 5);
    EXPECT_EQ(Level->Actors(1), nullptr);
    EXPECT_EQ(Level->Actors(2), Static);
    EXPECT_EQ(Level->Actors(3), Kept);
    EXPECT_EQ(Level->Actors(4), Last);
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_EQ(Logged[0], std::string("Undeleted ") + Undeleted->GetQualifiedName());
}

FRESH_ENGINE_TEST(Level, StatsLineAfterReset)
{
    ULevel* Level = MakeFixtureObject<ULevel>("Stats");
    Level->Stats.NumMoves = 12;
    // Large enough to show in the line if the reset missed it, just as the 12 moves would show in
    // the brackets.
    Level->Stats.ActorTickCycles = 1 << 30;
    // The script counters are globals outside Level->Stats, so clearing that struct alone would
    // not reset them.
    GScriptTimeCycles = 1 << 30;
    GScriptEntryDepth = 2;
    Level->ResetStats();
    EXPECT_EQ(GScriptTimeCycles, 0);
    EXPECT_EQ(GScriptEntryDepth, 0);
    EXPECT_STREQ(*Level->GetStatsLine(),
                 "Script=000.0 Actor=00.0 Path=00.0 See=00.0 Spawn=00.0 Audio=00.0 Un=00.0 Move=00.0 (0) Net=00.0");
}

FRESH_ENGINE_TEST(Level, TheLevelInfoTakesTheFixedDateUnderTheHarness)
{
    ULevel* Level = MakeFixtureObject<ULevel>("Dated");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    GFixedClockOn = 1;
    // 100.25 seconds are 1 minute, 40 seconds and 250 milliseconds, counted from the start of 1
    // November 2002. That was a Friday, day 5 when Sunday is 0. The quarter is exact in binary, so
    // the milliseconds need no tolerance.
    GFixedClock = 100.25;
    Level->UpdateTime(Info);
    // The switch is global, so it is turned off before anything else can read the fixed time.
    GFixedClockOn = 0;
    EXPECT_EQ(Info->Year, 2002);
    EXPECT_EQ(Info->Month, 11);
    EXPECT_EQ(Info->Day, 1);
    EXPECT_EQ(Info->DayOfWeek, 5);
    EXPECT_EQ(Info->Minute, 1);
    EXPECT_EQ(Info->Second, 40);
    EXPECT_EQ(Info->Millisecond, 250);
}

FRESH_ENGINE_TEST(Level, SoundRecordsAreRemovedById)
{
    TArray<FSoundRecord> Records;
    // Removing from an empty array must do nothing.
    RemoveSoundRecordById(Records, 1);
    // The start time is the array's length before the add, so the records get 0, 1 and 2 and the
    // two with id 4 can be told apart.
    for (const int32_t Id : {4, 5, 4})
        AddSoundRecord(Records, nullptr, Id, "Sounds.Id", 1, 2, 3, static_cast<float>(Records.Num()));
    // Removes only the first match, the record started at 0. Those started at 1 and 2 remain in
    // order, and the unknown id 9 then changes nothing.
    RemoveSoundRecordById(Records, 4);
    RemoveSoundRecordById(Records, 9);
    ASSERT_EQ(Records.Num(), 2);
    EXPECT_EQ(Records(0).Id, 5);
    EXPECT_EQ(Records(1).StartTime, 2.0f);
}
}
