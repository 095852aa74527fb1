// Playback on a level that ticks itself: a busy speaker, the end time of a line, the events a
// line sends (speech, subtitle, faces, dialog animations), chaining and returns, waiting
// lines, and a thread's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogSceneSupport.h"

namespace
{
// Priorities: URG 1; the hail lines and AMB, BAR 2; the rest 5.
const std::string PLAYBACK_LISTS = "Missions\tM01 G01 L01 O01 N01\n"
                                   "Types\t1 URG 2 HOP HBO HCL AMB BAR 5 PAN DIE FSE BAT EXG HUD TTP\n"
                                   "Speakers\tDRV SLK JAK BOB\n"
                                   "Faces\tSMILE FROWN\n";

class FPlaybackScene : public FDialogScene
{
public:
    FPlaybackScene(FDialogTest& InT, const std::string& Records) : FDialogScene(InT, Records, PLAYBACK_LISTS) {}

    int32_t Play(AActor* Speaker, const char* Key, int32_t ThreadId = 0)
    {
        return Engine.PlayLine(Speaker, Entry(Key), -1, ThreadId);
    }
    const FDialogThread* ThreadOf(int32_t Id) const
    {
        for (int32_t i = 0; i < Engine.Threads.Num(); i++)
        {
            if (Engine.Threads(i).Id == Id)
                return &Engine.Threads(i);
        }
        return nullptr;
    }
};

std::string Line(const char* Id, const char* Type, const char* Speaker, const char* Listener, const char* Number,
                 const std::vector<std::string>& More = {}, const std::string& Text = "Hello.")
{
    return DialogRecord(Id, "G01", Type, Speaker, Listener, Number, More, Text);
}
}

// Against a running line of priority 2: a priority-5 line is dropped; another type of equal
// priority waits under a new id and starts under it when the running line ends; the same
// type cuts the running line; a priority-1 line cuts it and drops the waiting lines it
// outranks.
DIALOG_TEST(DialogPlayback, ABusySpeakerDropsQueuesOrIsCut)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "", "001") + Line("AAA002", "BAR", "DRV", "", "001") +
                            Line("AAA003", "PAN", "DRV", "", "001") + Line("AAA004", "AMB", "DRV", "", "005") +
                            Line("AAA005", "URG", "DRV", "", "001"));
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    const int32_t Ambient = S.Play(Drv, "AMBDRV___001G01");
    ASSERT_NE(Ambient, 0);
    EXPECT_EQ(S.Play(Drv, "PANDRV___001G01"), 0) << "a less important line is dropped";
    EXPECT_EQ(S.Engine.PendingLines.Num(), 0);
    const int32_t Queued = S.Play(Drv, "BARDRV___001G01");
    ASSERT_NE(Queued, 0);
    EXPECT_NE(Queued, Ambient);
    ASSERT_EQ(S.Engine.PendingLines.Num(), 1);
    EXPECT_EQ(S.Engine.PendingLines(0).ThreadId, Queued);
    EXPECT_TRUE(S.Engine.IsThreadPlaying(Queued));
    ASSERT_EQ(S.Engine.Threads.Num(), 1);

    const int32_t Replaced = S.Play(Drv, "AMBDRV___005G01");
    ASSERT_NE(Replaced, 0);
    ASSERT_EQ(S.Engine.Threads.Num(), 1) << "the same type cuts the running line";
    EXPECT_EQ(S.Engine.Threads(0).Entry, S.Entry("AMBDRV___005G01"));
    EXPECT_EQ(S.Engine.PendingLines.Num(), 1) << "a waiting line of equal priority stays";

    // The running line ends; the waiting one starts under its id in the same tick.
    for (int32_t i = 0; i < 50 && !S.ThreadOf(Queued); i++)
        S.Tick(0.1f);
    ASSERT_NE(S.ThreadOf(Queued), nullptr);
    EXPECT_EQ(S.ThreadOf(Queued)->Entry, S.Entry("BARDRV___001G01"));
    EXPECT_EQ(S.ThreadOf(Queued)->Speaker, Drv);
    EXPECT_EQ(S.Engine.PendingLines.Num(), 0);

    // A queued ambient line waits; the urgent line cuts the bar line and drops it.
    ASSERT_NE(S.Play(Drv, "AMBDRV___001G01"), 0);
    ASSERT_EQ(S.Engine.PendingLines.Num(), 1);
    const int32_t Urgent = S.Play(Drv, "URGDRV___001G01");
    ASSERT_NE(Urgent, 0);
    EXPECT_EQ(S.Engine.PendingLines.Num(), 0);
    ASSERT_EQ(S.Engine.Threads.Num(), 1);
    EXPECT_EQ(S.Engine.Threads(0).Id, Urgent);
}

// A new hail line removes the hail thread of another speaker; a line whose speaker code the
// given speaker does not carry is spoken by the actor the player names.
DIALOG_TEST(DialogPlayback, HailLinesReplaceHailLinesAndThePlayerNamesSpeakers)
{
    FPlaybackScene S(T, Line("AAA001", "HOP", "DRV", "SLK", "001") + Line("AAA002", "HBO", "SLK", "DRV", "001"));
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    ASSERT_NE(S.Play(Drv, "HOPDRVSLK001G01"), 0);
    EXPECT_TRUE(GTestEvents.Of(FName("GetSpeakerActor")).empty()) << "the speaker carries the code";
    const int32_t Body = S.Play(Drv, "HBOSLKDRV001G01");
    ASSERT_EQ(GTestEvents.Of(FName("GetSpeakerActor")).size(), 1u);
    EXPECT_EQ(GTestEvents.Of(FName("GetSpeakerActor"))[0].Parm<FName>("SpeakerCode"), FName("SLK"));
    ASSERT_EQ(S.Engine.Threads.Num(), 1);
    EXPECT_EQ(S.Engine.Threads(0).Id, Body);
    EXPECT_EQ(S.Engine.Threads(0).Speaker, Slk);
}

// End times: a missing speech lasts 3.5 s and the line's extra time, plus the frame time and
// a quarter second, and names the sound with its prefix; a found one lasts its length. A HUD
// line ends while the game is paused, another line does not.
DIALOG_TEST(DialogPlayback, EndTimesFollowTheSpeechAndTheLinesClock)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "", "001", {"", "0.5"}) +
                            Line("AAA002", "HUD", "SLK", "", "001") + Line("AAA003", "PAN", "JAK", "", "001"));
    S.AddSound("AAA003", 1.5f);
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    auto* Jak = S.AddPawn("JAK", FVector(0.0f, 100.0f, 100.0f));
    S.Tick(0.1f);
    T.TakeLog();
    const float Delta = S.Info->DeltaTime;
    const double Clock = S.Hall.Level->TimeSeconds;
    const int32_t Missing = S.Play(Drv, "AMBDRV___001G01");
    EXPECT_EQ(S.ThreadOf(Missing)->EndTime, static_cast<float>(double(Delta) + (3.5f + 0.5f) + Clock + 0.0 + 0.25));
    EXPECT_EQ(S.ThreadOf(Missing)->Sound, nullptr);
    const std::vector<std::string> Log = T.TakeLog();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0], "ERROR: DIALOG ENGINE - Could not load dialog sound file: TestGame.AAA001");
    const int32_t Found = S.Play(Jak, "PANJAK___001G01");
    ASSERT_NE(S.ThreadOf(Found)->Sound, nullptr);
    EXPECT_EQ(S.ThreadOf(Found)->EndTime, static_cast<float>(double(Delta) + 1.5f + Clock + 0.0 + 0.25));

    const int32_t Hud = S.Play(Slk, "HUDSLK___001G01");
    S.Info->Pauser = "Someone";
    for (int32_t i = 0; i < 50; i++)
        S.Tick(0.1f);
    EXPECT_EQ(S.ThreadOf(Hud), nullptr) << "a HUD line runs on the pause-independent clock";
    EXPECT_NE(S.ThreadOf(Missing), nullptr) << "a plain line waits for the game clock";
    S.Info->Pauser = "";
    for (int32_t i = 0; i < 50; i++)
        S.Tick(0.1f);
    EXPECT_EQ(S.ThreadOf(Missing), nullptr);
}

// The speech goes to the speaker with the loudness of the line's type.
DIALOG_TEST(DialogPlayback, SpeechLoudnessByType)
{
    const struct
    {
        const char* Type;
        float Loudness;
    } Cases[] = {{"DIE", 1.4f}, {"PAN", 1.4f}, {"FSE", 1.4f}, {"BAT", 1.4f}, {"EXG", 0.3f}, {"AMB", 0.65f},
                 {"HUD", 0.65f}};
    std::string Records;
    const char* Speakers[] = {"DRV", "SLK", "JAK", "BOB"};
    for (int32_t i = 0; i < 7; i++)
        Records += Line(("SPK00" + std::to_string(i)).c_str(), Cases[i].Type, Speakers[i % 4], "", "001");
    FPlaybackScene S(T, Records);
    std::vector<ARecordingZethPawn*> Pawns;
    for (int32_t i = 0; i < 4; i++)
        Pawns.push_back(S.AddPawn(Speakers[i], FVector(100.0f * i, 200.0f, 100.0f)));
    for (int32_t i = 0; i < 7; i++)
    {
        S.AddSound(("SPK00" + std::to_string(i)).c_str(), 1.0f);
        S.Engine.Threads.Empty();
        GTestEvents.Records.clear();
        const std::string Key = std::string(Cases[i].Type) + Speakers[i % 4] + "___001G01";
        ASSERT_NE(S.Play(Pawns[i % 4], Key.c_str()), 0) << Key;
        const std::vector<FRecordedEvent> Speech = GTestEvents.Of(FName("PlaySpeech"), Pawns[i % 4]);
        ASSERT_EQ(Speech.size(), 1u) << Key;
        EXPECT_EQ(Speech[0].Parm<float>("Loudness"), Cases[i].Loudness) << Key;
        EXPECT_EQ(Speech[0].Parm<UBOOL>("bHudLine") != 0, Cases[i].Type == std::string("HUD")) << Key;
    }
}

// The subtitle: a line beginning "[" shows none; a line of equal priority takes the current
// line only when its speaker is strictly nearer to the player's camera; without a camera the
// holder keeps it. The listener is the pawn carrying the listener code, else the nearest.
DIALOG_TEST(DialogPlayback, SubtitlesListenersFacesAndAnimations)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "SLK", "001", {"", "", "", "", "", "", "", "", "Talk",
                                                                    "Nod", "SMILE", "GRIN"}) +
                            Line("AAA002", "BAR", "JAK", "", "001", {}, "[Coughs]") +
                            Line("AAA003", "BAR", "BOB", "", "001") +
                            Line("AAA004", "AMB", "JAK", "", "002", {"", "", "", "", "", "", "", "", "Talk"}));
    auto* Drv = S.AddPawn("DRV", FVector(400.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(400.0f, 300.0f, 100.0f));
    auto* Near = S.AddPawn("BOB", FVector(450.0f, 0.0f, 100.0f));
    auto* Jak = S.AddPawn("JAK", FVector(-600.0f, 0.0f, 100.0f));
    S.AddSound("AAA001", 2.0f);
    Drv->GotoState(FName(RECORDING_FROZEN));
    Slk->GotoState(FName(RECORDING_FROZEN));
    ASSERT_NE(S.Play(Drv, "AMBDRVSLK001G01"), 0);
    EXPECT_EQ(S.Info->Talker, Drv);
    EXPECT_EQ(S.Info->Listener, Slk) << "the pawn with the listener code beats a nearer one";
    EXPECT_EQ(S.Info->CurrentLineType, FName("AMB"));
    EXPECT_EQ(S.Info->CurrentLineIndex, S.Entry("AMBDRVSLK001G01"));
    EXPECT_EQ(S.Subtitles(), std::vector<std::string>{"Hello."});
    const FRecordedEvent Subtitle = GTestEvents.Of(FName("HudText"))[0];
    EXPECT_EQ(Subtitle.Parm<float>("Duration"), 2.0f);
    EXPECT_EQ(Subtitle.Parm<FName>("SpeakerCode"), FName("DRV"));
    EXPECT_EQ(Subtitle.Parm<AActor*>("Speaker"), Drv);
    EXPECT_EQ(Drv->FacialExpression, 0) << "SMILE is the first face";
    EXPECT_EQ(Drv->FacialTimer, S.Engine.Threads(0).EndTime + 0.5f);
    EXPECT_EQ(Slk->FacialExpression, 255) << "an unknown face";
    ASSERT_EQ(GTestEvents.Of(FName("PlayDialogAnim"), Drv).size(), 1u);
    EXPECT_EQ(GTestEvents.Of(FName("PlayDialogAnim"), Drv)[0].Parm<FName>("AnimName"), FName("Talk"));
    EXPECT_EQ(GTestEvents.Of(FName("PlayDialogAnim"), Slk)[0].Parm<FName>("AnimName"), FName("Nod"));
    EXPECT_EQ(T.TakeLog(), std::vector<std::string>{"ERROR: DIALOG ENGINE - Line 0 : Unrecognized 'Faces' specifier "
                                                    "['GRIN']"});

    // Jak is farther from the camera: his line of equal priority leaves the current line.
    ASSERT_NE(S.Play(Jak, "AMBJAK___002G01"), 0);
    EXPECT_EQ(S.Info->Talker, Drv);
    EXPECT_TRUE(GTestEvents.Of(FName("PlayDialogAnim"), Jak).empty()) << "only a frozen pawn animates";
    // A bracketed line shows nothing even when it would win.
    S.Engine.Threads.Empty();
    S.Info->CurrentLineIndex = -1;
    ASSERT_NE(S.Play(Jak, "BARJAK___001G01"), 0);
    EXPECT_EQ(S.Info->CurrentLineIndex, -1);
    EXPECT_EQ(S.Subtitles().size(), 1u);
    // Without a camera the holder keeps the line; with it the nearer speaker takes it.
    S.Info->CurrentLineIndex = S.Entry("AMBDRVSLK001G01");
    S.Player->Camera = nullptr;
    S.Camera->Location = FVector(450.0f, 0.0f, 100.0f);
    ASSERT_NE(S.Play(Near, "BARBOB___001G01"), 0);
    EXPECT_EQ(S.Info->Talker, Drv);
    S.Player->Camera = S.Camera;
    S.Engine.Threads.Empty();
    ASSERT_NE(S.Play(Near, "BARBOB___001G01"), 0);
    EXPECT_EQ(S.Info->Talker, Near);
    EXPECT_EQ(S.Subtitles().size(), 2u);
}

// Chaining: the numbered successor, the return line after the chain, and the line events at
// each line's end; a hail close never returns into another; a thread whose speaker died ends.
DIALOG_TEST(DialogPlayback, ThreadsChainReturnAndEnd)
{
    FPlaybackScene S(T, Line("AAA001", "HOP", "DRV", "SLK", "001", {"", "", "", "", "", "Opened"}) +
                            Line("AAA002", "HBO", "SLK", "DRV", "001") + Line("AAA003", "HCL", "DRV", "SLK", "001") +
                            Line("AAA004", "AMB", "JAK", "", "001") + Line("AAA005", "AMB", "JAK", "", "002"));
    S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    auto* Jak = S.AddPawn("JAK", FVector(0.0f, 300.0f, 100.0f));
    const int32_t Hail = S.Engine.RequestDialog(Slk, "HAL", NAME_None, FName("SLK"), FName("DRV"), "");
    ASSERT_NE(Hail, 0);
    std::vector<int32_t> Spoken{S.ThreadOf(Hail)->Entry};
    for (int32_t i = 0; i < 200 && S.ThreadOf(Hail); i++)
    {
        S.Tick(0.1f);
        if (S.ThreadOf(Hail) && S.ThreadOf(Hail)->Entry != Spoken.back())
            Spoken.push_back(S.ThreadOf(Hail)->Entry);
    }
    EXPECT_EQ(Spoken, (std::vector<int32_t>{S.Entry("HOPDRVSLK001G01"), S.Entry("HBOSLKDRV001G01"),
                                            S.Entry("HCLDRVSLK001G01")}));
    EXPECT_EQ(S.Subtitles(), (std::vector<std::string>{"Hello.", "Hello.", "Hello."}));
    ASSERT_EQ(GTestEvents.Of(FName("DoEvent")).size(), 1u) << "the opening's event fired once, at its end";
    EXPECT_EQ(GTestEvents.Of(FName("DoEvent"))[0].Parm<FName>("EventName"), FName("Opened"));
    EXPECT_EQ(S.ThreadOf(Hail), nullptr) << "the close returned into no other close";

    // A dying speaker's thread ends at its time without chaining into the next number.
    const int32_t Ambient = S.Play(Jak, "AMBJAK___001G01");
    ASSERT_TRUE(S.Hall.Level->DestroyActor(Jak));
    for (int32_t i = 0; i < 50; i++)
        S.Tick(0.1f);
    EXPECT_EQ(S.ThreadOf(Ambient), nullptr);
    EXPECT_EQ(S.Engine.Threads.Num(), 0);
}

// A speech handler that starts another line while the tick chains a thread: both are found
// again by identity (clean under the address sanitizer).
DIALOG_TEST(DialogPlayback, ASpeechHandlerStartsALineDuringTheTick)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "", "001") + Line("AAA002", "AMB", "DRV", "", "002") +
                            Line("AAA003", "PAN", "SLK", "", "001") + Line("AAA004", "TTP", "BOB", "", "001"));
    for (const char* Id : {"AAA001", "AAA002", "AAA003", "AAA004"})
        S.AddSound(Id, 0.5f);
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    auto* Bob = S.AddPawn("BOB", FVector(0.0f, 200.0f, 100.0f));
    ASSERT_NE(S.Play(Bob, "TTPBOB___001G01"), 0);
    const int32_t First = S.Play(Drv, "AMBDRV___001G01");
    int32_t Started = 0;
    GTestEvents.Hook(FName("PlaySpeech"), Drv, [&] {
        if (!Started && S.ThreadOf(First) && S.ThreadOf(First)->Entry == S.Entry("AMBDRV___002G01"))
        {
            // Many threads so that the array moves.
            for (int32_t i = 0; i < 20; i++)
                S.Engine.Threads.AddItem(FDialogThread{1000 + i, 0, -1, 1e9f, nullptr, nullptr});
            Started = S.Engine.PlayLine(Slk, S.Entry("PANSLK___001G01"), -1, 0);
        }
    });
    for (int32_t i = 0; i < 10 && !Started; i++)
        S.Tick(0.1f);
    ASSERT_NE(Started, 0);
    ASSERT_NE(S.ThreadOf(First), nullptr);
    EXPECT_EQ(S.ThreadOf(First)->Entry, S.Entry("AMBDRV___002G01"));
    EXPECT_EQ(S.ThreadOf(First)->Speaker, Drv);
    EXPECT_EQ(S.ThreadOf(Started)->Speaker, Slk);
}

// The walk of the garbage collector: every object reference an archive that neither loads
// nor saves is handed.
class FReferenceWalk : public FArchive
{
public:
    std::vector<UObject*> Seen;
    FArchive& operator<<(UObject*& Object) override
    {
        Seen.push_back(Object);
        return *this;
    }
};

// A thread's sound is reported to the collector while its line plays (it is never stored),
// and released when the line ends, once, and only when no other thread holds it.
DIALOG_TEST(DialogPlayback, SoundsAreHeldWhilePlayingAndReleasedOnce)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "", "001") + Line("AAA001", "AMB", "SLK", "", "001"));
    USound* Sound = S.AddSound("AAA001", 0.5f);
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    const int32_t One = S.Play(Drv, "AMBDRV___001G01");
    S.Tick(0.3f);
    const int32_t Two = S.Play(Slk, "AMBSLK___001G01");
    ASSERT_EQ(S.ThreadOf(One)->Sound, Sound);
    ASSERT_EQ(S.ThreadOf(Two)->Sound, Sound);
    FReferenceWalk Walk;
    S.Engine.Serialize(Walk, S.Hall.Level);
    EXPECT_EQ(std::count(Walk.Seen.begin(), Walk.Seen.end(), Sound), 2) << "each thread reports its sound";
    for (int32_t i = 0; i < 8 && S.ThreadOf(One); i++)
        S.Tick(0.1f);
    EXPECT_EQ(S.ThreadOf(One), nullptr);
    EXPECT_TRUE(S.Audio->Unregistered.empty()) << "the other thread holds the sound";
    for (int32_t i = 0; i < 8 && S.ThreadOf(Two); i++)
        S.Tick(0.1f);
    EXPECT_EQ(S.ThreadOf(Two), nullptr);
    EXPECT_EQ(S.Audio->Unregistered, std::vector<USound*>{Sound});
    // The collector destroys the sound once more when it takes it: nothing happens again.
    Sound->RouteDestroy();
    EXPECT_EQ(S.Audio->Unregistered, std::vector<USound*>{Sound});
}

// Speech prefixes: the DialogFile, else the LevelName's first letters upper-cased, fewer for a
// short name; shared lines always "GEN_Dialogue.".
DIALOG_TEST(DialogPlayback, SpeechPrefixes)
{
    FPlaybackScene S(T, Line("AAA001", "AMB", "DRV", "", "001"));
    T.Write("GEN_Dialogue.txt", PLAYBACK_LISTS + Line("GGG001", "AMB", "SLK", "", "001"));
    S.Engine.LoadTextDatabase("GEN_Dialogue.txt");
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    auto* Slk = S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    const int32_t Shared = S.Engine.Entries.Num() - 1;
    const struct
    {
        const char* DialogFile;
        const char* LevelName;
        const char* Expected;
    } Cases[] = {{"", "m01talk", "M01_Dialogue.AAA001"}, {"", "ab", "AB_Dialogue.AAA001"},
                 {"X02", "m01talk", "X02.AAA001"}};
    for (const auto& Case : Cases)
    {
        S.Engine.Threads.Empty();
        T.TakeLog();
        S.Info->DialogFile = Case.DialogFile;
        S.Info->LevelName = Case.LevelName;
        S.Play(Drv, "AMBDRV___001G01");
        EXPECT_EQ(T.TakeLog(), std::vector<std::string>{std::string("ERROR: DIALOG ENGINE - Could not load dialog "
                                                                    "sound file: ") +
                                                        Case.Expected});
        S.Engine.PlayLine(Slk, Shared, -1, 0);
        EXPECT_EQ(T.TakeLog(), std::vector<std::string>{"ERROR: DIALOG ENGINE - Could not load dialog sound file: "
                                                        "GEN_Dialogue.GGG001"});
    }
}
