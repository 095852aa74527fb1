// Reading dialog database files: name lists, record lines and their rejections, fields, lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"

namespace
{
using FLines = std::vector<std::string>;

// Gives a list as "NAME=value" pairs in stored order with one blank between them, so a single
// string comparison checks names, values, order and count together. An empty list gives an empty
// string.
std::string ListText(const TArray<FDialogListItem>& List)
{
    std::string Text;
    for (int32_t i = 0; i < List.Num(); i++)
        Text += std::string(i ? " " : "") + *List(i).Name + "=" + std::to_string(List(i).Value);
    return Text;
}
}

// Names count up from 1 until a number gives every following name on the line its value;
// the value is 16 bits; a name of the wrong length is reported and skipped.
DIALOG_TEST(DialogDatabase, ListLinesNumberTheirNames)
{
    // In the first row AAA and BBB take 1 and 2, then the 5 stops the counting and both CCC and
    // DDD get 5. Since values keep 16 bits, 65537 becomes 1 and 65536 becomes 0. A number is read
    // up to its first non-digit, so "7x" counts as 7. The rejected HOPX uses up no number, which
    // is why HBO is 2 and not 3. Names in Faces are not held to three letters.
    struct FCase
    {
        const char* Line;
        const char* Items;
        FLines Log;
    } Cases[] = {
        {"Speakers\tAAA BBB 5 CCC DDD", "AAA=1 BBB=2 CCC=5 DDD=5", {}},
        {"Speakers\taaa \"bbb\"\tccc", "AAA=1 BBB=2 CCC=3", {}},
        {"Speakers\t65537 AAA 65536 BBB", "AAA=1 BBB=0", {}},
        {"Speakers\tAAA 7x BBB", "AAA=1 BBB=7", {}},
        {"Types\tHOP HOPX HBO",
         "HOP=1 HBO=2",
         {"ERROR: DIALOG ENGINE - Invalid field name ['HOPX'] specified in 'Types' list"}},
        {"Faces\tSmile Frown 3 Wink", "SMILE=1 FROWN=2 WINK=3", {}},
    };
    for (const FCase& Case : Cases)
    {
        // A list stays in its engine from one file to the next, so each case needs a new engine or
        // it would find the names of the case before.
        FDialogEngine Engine;
        T.Write("L01_Dialogue.txt", std::string(Case.Line) + "\n");
        Engine.LoadTextDatabase("L01_Dialogue.txt");
        // The first letter of the line picks the list to compare. Whatever starts with neither F
        // nor T is looked up in Speakers, so a case for another list needs its own branch here.
        const bool bFaces = Case.Line[0] == 'F';
        const bool bTypes = Case.Line[0] == 'T';
        EXPECT_EQ(ListText(bFaces ? Engine.Faces : bTypes ? Engine.Types : Engine.Speakers), Case.Items) << Case.Line;
        // The processing line comes first for every file that loads. As the whole log is compared,
        // a case with an empty Log also proves that nothing was reported.
        FLines Expected = {"*** DIALOG ENGINE - Processing L01_Dialogue.txt"};
        Expected.insert(Expected.end(), Case.Log.begin(), Case.Log.end());
        EXPECT_EQ(T.TakeLog(), Expected) << Case.Line;
    }
}

// A list item of value 0 makes the records that name it disappear without a word; lists may
// continue over several lines.
DIALOG_TEST(DialogDatabase, ValueZeroDropsItsRecordsSilently)
{
    // A number applies to the names after it, so M01 keeps 1 while M02 and OFF get 65536, which is
    // 0 in 16 bits. The first three records each use one of these as mission, speaker or listener
    // and vanish. AAA004 names SLK, which stands before the number on its line, and stays.
    T.Load("Missions\tM01 65536 M02\nTypes\tHOP\nSpeakers\tDRV\nSpeakers\tSLK 65536 OFF\n" +
           DialogRecord("AAA001", "M02", "HOP", "DRV", "", "001") +
           DialogRecord("AAA002", "M01", "HOP", "OFF", "", "001") +
           DialogRecord("AAA003", "M01", "HOP", "DRV", "OFF", "001") +
           DialogRecord("AAA004", "M01", "HOP", "SLK", "DRV", "001"));
    // This has to be an ASSERT, because the next line reads entry 0 and must not run on an empty
    // array.
    ASSERT_EQ(T.Engine.Entries.Num(), 1);
    EXPECT_STREQ(*T.Engine.Entries(0).Id, "AAA004");
    EXPECT_EQ(T.TakeLog(), FLines{"*** DIALOG ENGINE - Processing T01_Dialogue.txt"});
}

// Each rejection is one line naming the database line; the record is gone, later ones stay.
DIALOG_TEST(DialogDatabase, RejectedRecordsAreReportedWithTheirLineNumbers)
{
    struct FCase
    {
        std::string Row;
        const char* Message;
    } Cases[] = {
        {DialogRow({"AAA", "00", "M01", "HOP", "DRV", "", "001", "Hi"}),
         "ERROR: DIALOG ENGINE - Line 4 : Recording ID is invalid ['AAA:00']"},
        {DialogRow({"AAA", "", "M01"}), "ERROR: DIALOG ENGINE - Line 4 : Recording ID is invalid ['AAA:']"},
        {DialogRecord("AAA001", "X01", "HOP", "DRV", "", "001"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'Mission' specifier ['X01']"},
        {DialogRecord("AAA001", "M01", "XXX", "DRV", "", "001"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'Type' specifier ['XXX']"},
        {DialogRecord("AAA001", "M01", "HOP", "XXX", "", "001"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'Speaker' specifier ['XXX']"},
        {DialogRecord("AAA001", "M01", "HOP", "DRV", "XXX", "001"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'Listener' specifier ['XXX']"},
        {DialogRecord("AAA001", "M01", "HOP", "DRV", "", "01"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'ID' specifier ['01']"},
        {DialogRecord("AAA001", "M01", "HOP", "DRV", "", "0001"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'ID' specifier ['0001']"},
        {DialogRecord("AAA001", "M01", "HOP", "DRV", "", "0x1"),
         "ERROR: DIALOG ENGINE - Line 4 : Unrecognized 'ID' specifier ['0x1']"},
        {DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001", {}, ""),
         "ERROR: DIALOG ENGINE - Line 4 : 'Text' string is zero length."},
        {DialogRow({"AAA", "001"}), nullptr},
        {DialogRow({"AAA", "001", "M01", "HOP"}), nullptr},
    };
    for (const FCase& Case : Cases)
    {
        FDialogEngine Engine;
        // The good record after the bad one is written in lower case, so it also shows that codes
        // are matched with the lists regardless of case.
        T.Write("L01_Dialogue.txt", DIALOG_LISTS + Case.Row + DialogRecord("BBB001", "m01", "hop", "drv", "", "002"));
        Engine.LoadTextDatabase("L01_Dialogue.txt");
        FLines Expected = {"*** DIALOG ENGINE - Processing L01_Dialogue.txt"};
        if (Case.Message)
            Expected.push_back(Case.Message);
        EXPECT_EQ(T.TakeLog(), Expected) << Case.Row;
        ASSERT_EQ(Engine.Entries.Num(), 1) << Case.Row;
        const FDialogEntry& Kept = Engine.Entries(0);
        // The key is type, speaker, listener, number and mission: HOP, DRV, three underscores for
        // the empty listener, 002 and M01.
        EXPECT_STREQ(*Kept.Key, "HOPDRV___002M01") << "codes are stored upper case";
        // The rejected row still counts as a line but takes no place in the array, so the kept
        // record has line number 5 and index 0.
        EXPECT_EQ(Kept.LineNumber, 5);
        EXPECT_EQ(Kept.Index, 0);
    }
}

// A whole record: every column lands in its field; the link columns are reordered into key
// order; notes in parentheses and an empty first header are ignored.
DIALOG_TEST(DialogDatabase, RecordColumnsFillTheEntry)
{
    T.Load("Me\tignored\n" + DIALOG_LISTS +
           DialogRecord("ABCdef", "M01", "HOP", "DRV", "SLK", "007",
                        {"notes", "1.5", "M01HOPDRV001", "m01hbo", "Guard1", "Alarm -Open", "HASITEM(Key)", "Wide",
                         "Talk", "Listen", "Happy", "Sad"},
                        "Stop right there.") +
           DialogRecord("XYZ001", "M01", "HBO", "SLK", "", "001", {"", "", "", "", "(none)", "(none)", "(none)"}));
    EXPECT_EQ(T.TakeLog(), FLines{"*** DIALOG ENGINE - Processing T01_Dialogue.txt"});
    ASSERT_EQ(T.Engine.Entries.Num(), 2);
    const FDialogEntry& Full = T.Engine.Entries(0);
    // The recording id keeps the case it was written in, unlike the key built from the codes.
    EXPECT_STREQ(*Full.Id, "ABCdef");
    EXPECT_STREQ(*Full.Key, "HOPDRVSLK007M01");
    EXPECT_STREQ(*Full.Text, "Stop right there.");
    EXPECT_EQ(Full.Type, 1);
    EXPECT_EQ(Full.LineNumber, 5);
    EXPECT_EQ(Full.Flags, 0) << "not the shared file";
    // Loading stores links as patterns. The indices stay -1 until Init looks the patterns up, even
    // though this record names both a next and a return line.
    EXPECT_EQ(Full.NextLine, -1);
    EXPECT_EQ(Full.ReturnLine, -1);
    EXPECT_EQ(Full.ExtraTime, 1.5f);
    // The link gives mission, type, speaker and number, but no listener. Question marks fill the
    // listener's three places so that the number and mission stay where a key has them.
    EXPECT_STREQ(*Full.NextLineSpec, "HOPDRV???001M01");
    EXPECT_STREQ(*Full.ReturnLineSpec, "HBO") << "a shorter link gives a shorter pattern";
    EXPECT_STREQ(*Full.Tag, "Guard1");
    EXPECT_STREQ(*Full.Events, "Alarm -Open");
    EXPECT_STREQ(*Full.Conditional, "HASITEM(Key)");
    EXPECT_STREQ(*Full.CameraName, "Wide");
    // A plain name such as "Wide" goes to CameraName and creates no shot, so the shot index stays
    // at none.
    EXPECT_EQ(Full.Camera, -1);
    EXPECT_STREQ(*Full.SpeakerAnim, "Talk");
    EXPECT_STREQ(*Full.ListenerAnim, "Listen");
    EXPECT_STREQ(*Full.SpeakerFace, "Happy");
    EXPECT_STREQ(*Full.ListenerFace, "Sad");
    // This record has "(none)" as tag, events and condition; a field that is just a note in
    // parentheses reads as empty.
    const FDialogEntry& Plain = T.Engine.Entries(1);
    EXPECT_STREQ(*Plain.Key, "HBOSLK___001M01") << "no listener: any listener";
    EXPECT_EQ(Plain.Tag, FName(NAME_None));
    EXPECT_STREQ(*Plain.Events, "");
    EXPECT_STREQ(*Plain.Conditional, "");
    EXPECT_EQ(Plain.Index, 1);
}

// Link patterns keep every piece in its place in the key, however short the link.
DIALOG_TEST(DialogDatabase, LinksAreReorderedIntoKeyOrder)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"M01HOPDRV001", "HOPDRV???001M01"}, {"m01hopdrv001xyz", "HOPDRV???001M01"}, {"M01HOPDRV", "HOPDRV"},
        {"M01HOPDRV0", "HOPDRV???0"},        {"M01HO", "HO"},                        {"M0", ""},
    };
    // The records share one id and key, which loading accepts; duplicate keys are reported by
    // Init, which is not called here.
    std::string File = DIALOG_LISTS;
    for (const auto& [Link, Pattern] : Cases)
        File += DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001", {"", "", Link});
    T.Load(File);
    // No record may be missing, or entry i would be compared with the wrong case.
    ASSERT_EQ(T.Engine.Entries.Num(), static_cast<int32_t>(std::size(Cases)));
    for (size_t i = 0; i < std::size(Cases); i++)
        EXPECT_STREQ(*T.Engine.Entries(static_cast<int32_t>(i)).NextLineSpec, Cases[i].second) << Cases[i].first;
}

// The text of a field: quotes, the Windows-1252 dash and ellipsis, also where the field's 512
// characters end.
DIALOG_TEST(DialogDatabase, FieldsTranslateQuotesDashesAndEllipses)
{
    // An ellipsis becomes three dots and is dropped whole if it would reach the 512th character:
    // after 509 characters it disappears, after 508 it fits and ends at 511. A single character
    // may still take the last place, as the dash after 511 others shows. When adding cases, note
    // that a hex escape swallows every hex digit behind it, so the next letter must not be a to f.
    const std::string Filler(509, 'x');
    const std::pair<std::string, std::string> Cases[] = {
        {"\"Say \"\"hi\"\" now\"", "Say \"hi\" now"},
        {"Wait\x97what", "Wait-what"},
        {"Well\x85 then", "Well... then"},
        {Filler + "\x85", Filler},
        {Filler.substr(1) + "\x85", Filler.substr(1) + "..."},
        {Filler + "ab\x97", Filler + "ab-"},
    };
    std::string File = DIALOG_LISTS;
    for (const auto& Case : Cases)
        File += DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001", {}, Case.first);
    T.Load(File);
    ASSERT_EQ(T.Engine.Entries.Num(), static_cast<int32_t>(std::size(Cases)));
    for (size_t i = 0; i < std::size(Cases); i++)
        EXPECT_EQ(std::string(*T.Engine.Entries(static_cast<int32_t>(i)).Text), Cases[i].second) << i;
}

// Lines end at line breaks and at "|"; "//" outside quotes ends what the line holds; an
// overlong line goes on as the next line; empty lines do not count, blank ones do.
DIALOG_TEST(DialogDatabase, LinesAreNumberedAsTheyAreRead)
{
    // A row of 1023 characters, then another row on the same physical line.
    const std::string Prefix = DialogRecord("EEE001", "M01", "HOP", "DRV", "", "005").substr(0, 25);
    // The 25 characters of Prefix are the seven columns before the text, with their tabs. With 998
    // letters y the row reaches 1023 characters, where the reader breaks the line, so the GGG001
    // record is read as a line of its own.
    const std::string Long = Prefix + std::string(1023 - 25, 'y') + DialogRecord("GGG001", "M01", "HOP", "DRV", "", "007");
    T.Load(DIALOG_LISTS + "\r\n\r\n" + "   \n" + "// a comment\n" +
           DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001").substr(0, 25) + "One|" +
           DialogRecord("BBB001", "M01", "HOP", "DRV", "", "002").substr(0, 25) + "Two\n" +
           DialogRecord("CCC001", "M01", "HOP", "DRV", "", "003", {}, "\"a // b\" // c") +
           DialogRecord("DDD001", "M01", "HOP", "DRV", "", "004", {}, "x // c\tlost") +
           Long +
           DialogRecord("FFF001", "M01", "HOP", "DRV", "", "006"));
    const std::vector<std::pair<std::string, int32_t>> Expected = {
        {"AAA001", 6}, {"BBB001", 7}, {"CCC001", 8}, {"DDD001", 9}, {"EEE001", 10}, {"GGG001", 11}, {"FFF001", 12}};
    ASSERT_EQ(T.Engine.Entries.Num(), static_cast<int32_t>(Expected.size()));
    for (size_t i = 0; i < Expected.size(); i++)
    {
        const FDialogEntry& Entry = T.Engine.Entries(static_cast<int32_t>(i));
        EXPECT_EQ(std::string(*Entry.Id), Expected[i].first);
        EXPECT_EQ(Entry.LineNumber, Expected[i].second) << *Entry.Id;
    }
    EXPECT_STREQ(*T.Engine.Entries(0).Text, "One");
    EXPECT_STREQ(*T.Engine.Entries(1).Text, "Two");
    // The slashes inside the quotes are kept and the comment behind them is cut, which leaves a
    // blank after the closing quote. The quote is then no longer the last character, so it stays
    // in the text while the opening one is removed.
    EXPECT_STREQ(*T.Engine.Entries(2).Text, "a // b\" ") << "only a closing quote before the field's end goes";
    EXPECT_STREQ(*T.Engine.Entries(3).Text, "x ");
    // Of the 998 letters y in the row, those past the 512th are discarded without a report.
    EXPECT_EQ(std::string(*T.Engine.Entries(4).Text), std::string(512, 'y')) << "a field holds 512 characters";
}

// Equal shots share one camera; a shot of no valid item is reported and leaves the line
// without one; a name in the camera column is kept as the camera's name.
DIALOG_TEST(DialogDatabase, CameraShotsAreSharedAndChecked)
{
    // The camera is the eighth optional column, so seven empty ones have to come before it.
    const auto Row = [](const char* Id, const char* Camera) {
        return DialogRecord(Id, "M01", "HOP", "DRV", "", "001", {"", "", "", "", "", "", "", Camera});
    };
    T.Load(DIALOG_LISTS + Row("AAA001", "CAM(A:1,2,3,0,90,0)") + Row("BBB001", "CAM(R:1,2,3,0,90,0)") +
           Row("CCC001", "CAM(A:1,2,3,0,90,0)") + Row("DDD001", "CAM(F:60)") + Row("EEE001", "cam(A:1,2,3,0,90,0)"));
    EXPECT_EQ(T.TakeLog(), (FLines{"*** DIALOG ENGINE - Processing T01_Dialogue.txt",
                                   "ERROR: DIALOG ENGINE - Line 7 : Camera direction 'CAM(F:60)' is not valid"}));
    ASSERT_EQ(T.Engine.Entries.Num(), 5);
    EXPECT_EQ(T.Engine.Cameras.Num(), 2);
    // CCC001 repeats the shot of AAA001 and shares index 0. BBB001 differs from it just in the
    // letter before the colon and still gets a shot of its own. DDD001 stays loaded without a
    // camera, and EEE001 has none because "cam(" in lower case is not read as a shot.
    const int32_t Cameras[] = {0, 1, 0, -1, -1};
    for (int32_t i = 0; i < 5; i++)
        EXPECT_EQ(T.Engine.Entries(i).Camera, Cameras[i]) << i;
    EXPECT_STREQ(*T.Engine.Entries(4).CameraName, "cam(A:1,2,3,0,90,0)");
}

// The shared file's lines are marked; a missing file or one outside the folder is one line.
DIALOG_TEST(DialogDatabase, FilesAreSharedMissingOrRefused)
{
    // The name is written in lower case here and its lines are still marked as shared, so the file
    // is recognised regardless of case.
    T.Write("gen_dialogue.txt", DIALOG_LISTS + DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001"));
    T.Engine.LoadTextDatabase("gen_dialogue.txt");
    ASSERT_EQ(T.Engine.Entries.Num(), 1);
    EXPECT_EQ(T.Engine.Entries(0).Flags, DEF_Shared);
    // This file has no lists of its own; its codes are found through those that the engine kept
    // from the file before.
    T.Write("M02_Dialogue.txt", DialogRecord("AAA001", "M01", "HOP", "DRV", "", "002"));
    T.Engine.LoadTextDatabase("M02_Dialogue.txt");
    ASSERT_EQ(T.Engine.Entries.Num(), 2) << "the lists of an earlier file hold";
    EXPECT_EQ(T.Engine.Entries(1).Flags, 0);
    T.Engine.LoadTextDatabase("Missing.txt");
    // The path leads back to the file just loaded, so it is refused for leaving the folder and not
    // because the file is missing. Neither failed load writes a processing line or adds an entry.
    T.Engine.LoadTextDatabase("..\\int\\M02_Dialogue.txt");
    EXPECT_EQ(T.TakeLog(), (FLines{"*** DIALOG ENGINE - Processing gen_dialogue.txt",
                                   "*** DIALOG ENGINE - Processing M02_Dialogue.txt",
                                   "ERROR: DIALOG ENGINE - Could not load text dialog file 'Missing.txt'",
                                   "ERROR: DIALOG ENGINE - Could not load text dialog file '..\\int\\M02_Dialogue.txt'"}));
    EXPECT_EQ(T.Engine.Entries.Num(), 2);
}

// Entry and camera indices are 16-bit: the records past 32767 lines or shots are dropped with
// a line each, and line numbers stop at 32767.
DIALOG_TEST(DialogDatabase, RecordsPastTheSixteenBitIndicesAreDropped)
{
    std::string File = DIALOG_LISTS;
    for (int32_t i = 0; i < MAX_DIALOG_RECORDS + 2; i++)
        File += DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001", {}, "x");
    T.Load(File);
    EXPECT_EQ(T.Engine.Entries.Num(), MAX_DIALOG_RECORDS);
    // The stored line number is 16 bits wide and stops at 32767 instead of wrapping to a negative
    // number. The messages below still give the true line.
    EXPECT_EQ(T.Engine.Entries(MAX_DIALOG_RECORDS - 1).LineNumber, MAX_DIALOG_RECORDS) << "line 32770 saturates";
    EXPECT_EQ(T.Engine.Entries(100).LineNumber, 104);
    const FLines Log = T.TakeLog();
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[1], "ERROR: DIALOG ENGINE - Line 32771 : More than 32767 dialog lines, the line is dropped");
    EXPECT_EQ(Log[2], "ERROR: DIALOG ENGINE - Line 32772 : More than 32767 dialog lines, the line is dropped");

    FDialogEngine Shots;
    // Every shot gets a different first value, equal to its index. The table is then full,
    // "CAM(C:5)" matches shot 5, and "CAM(C:-5)" matches none and would need a new place.
    for (int32_t i = 0; i < MAX_DIALOG_RECORDS; i++)
        Shots.Cameras.AddItem(FDialogCamera{CAMF_Cut, {static_cast<float>(i)}});
    T.Write("L01_Dialogue.txt", DIALOG_LISTS +
                                    DialogRecord("AAA001", "M01", "HOP", "DRV", "", "001",
                                                 {"", "", "", "", "", "", "", "CAM(C:5)"}) +
                                    DialogRecord("BBB001", "M01", "HOP", "DRV", "", "001",
                                                 {"", "", "", "", "", "", "", "CAM(C:-5)"}));
    Shots.LoadTextDatabase("L01_Dialogue.txt");
    // A shot that finds no room costs the whole record, whereas an invalid shot leaves its record
    // without a camera.
    EXPECT_EQ(T.TakeLog(), (FLines{"*** DIALOG ENGINE - Processing L01_Dialogue.txt",
                                   "ERROR: DIALOG ENGINE - Line 5 : More than 32767 camera shots, the line is dropped"}));
    ASSERT_EQ(Shots.Entries.Num(), 1) << "an existing shot is still shared";
    EXPECT_EQ(Shots.Entries(0).Camera, 5);
}
