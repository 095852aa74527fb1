// The statistics pages over a drawn frame, read as the texts the canvas is handed: which render
// modes show them, the NET page and its log, the tick alarm and the actor it names, and the
// ACTOR page's tick warnings, top ten and the row a player asks to view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "NetStandInClasses.h"
#include "StatsTestSupport.h"
#include "VoFrameTimeStats.h"
#include "VoPawnClasses.h"

namespace
{
// The match is on the whole text, with its padding and line end, so " GLOBAL:\n" is not found
// through a longer line that contains it.
bool Holds(const std::vector<std::string>& Texts, const std::string& Text)
{
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

// The numbered rows of the top ten: "    1: ...".
std::vector<std::string> TopTenRows(const std::vector<std::string>& Texts)
{
    std::vector<std::string> Rows;
    // The length is tested first, so indexes 4 and 5 exist. The number ends at index 4 whatever
    // its width: row 1 is "    1:" and row 10 is "   10:", whose index 4 holds the 0.
    for (const std::string& Text : Texts)
        if (Text.size() > 6 && Text[5] == ':' && std::isdigit(static_cast<unsigned char>(Text[4])))
            Rows.push_back(Text);
    return Rows;
}

// A dynamic actor of the scene's level, after every actor already there.
template<class T> T* AddActor(FStatScene& Stats, const char* Name, float ScriptCycles, float AveScriptCycles = 0.0f)
{
    // The actor goes to the end of the list, so its index is at or past the FirstTickedIndex that
    // OnlyTheTestsActorsTick sets. That helper has to run before the first call of this one, or
    // the test's own actors would fall below the index.
    T* Actor = MakeFixtureObject<T>(Name);
    Actor->XLevel = Stats.Scene.Scene.Level;
    Actor->Level = Stats.Scene.Scene.Info;
    Actor->ScriptCycles = ScriptCycles;
    Actor->AveScriptCycles = AveScriptCycles;
    Stats.Scene.Scene.Level->Actors.AddItem(Actor);
    return Actor;
}

// The scene's level with no dynamic actor of its own, so that a test's actors are all there is.
void OnlyTheTestsActorsTick(FStatScene& Stats)
{
    ULevel& Level = *Stats.Scene.Scene.Level;
    // The existing actors stay in the list, since other parts of the scene may need them; only the
    // index where the ticked ones begin moves to the end.
    Level.FirstTickedIndex = Level.Actors.Num();
}
} // namespace

RENDER_TEST(StatOverlayPages, OnlyPerspectiveModesShowPagesWhileTheOverlayShowsInAll)
{
    FStatScene Stats(Game);
    Stats.Scene.Client->Metrics = 1;
    Stats.Scene.Render->StatGlobal = 1;
    GFrameTimeStats.Frames = 0;
    const struct
    {
        int32_t RendMap;
        bool Pages;
    } Cases[] = {{2, false}, {13, false}, {1, false}, {7, false}, {3, true}, {5, true}, {6, true}};
    for (const auto& Case : Cases)
    {
        // Texts and device records both pile up over frames, so they are emptied for each mode.
        // Otherwise the tiles of the first mode would satisfy the overlay check for all the later
        // ones.
        Stats.Scene.Player->RendMap = Case.RendMap;
        Stats.Canvas->Texts.clear();
        Stats.Scene.Device->Records.clear();
        Stats.InFrame([&](FSceneFrame& Frame) { Stats.Scene.Render->PostRender(&Frame); });
        const std::vector<std::string> Texts = Stats.Canvas->Lines();
        EXPECT_EQ(Holds(Texts, " GLOBAL:\n"), Case.Pages) << Case.RendMap;
        EXPECT_FALSE(Stats.Scene.Device->RecordsOf("DrawTile").empty()) << Case.RendMap << ": the overlay";
    }
}

// The GLOBAL page's client time is the client's cycles without the blit's, taken by other
// clocks of the frame: where the blit's are the more, the client spent no time of its own, and
// the page says 0 rather than the seconds a wrapped difference would read.
RENDER_TEST(StatOverlayPages, TheGlobalPagesClientTimeLeavesOutTheBlitAndNeverWraps)
{
    FStatScene Stats(Game);
    Stats.Scene.Render->StatGlobal = 1;
    // The fraction of a cycle is cut off, which is too little to show in the page's one decimal:
    // 3.0 ms less 1.0 ms still reads 02.0.
    const auto Cycles = [](double Ms) { return static_cast<int32_t>(Ms / 1000.0 / GSecondsPerCycle); };
    const struct
    {
        double ClientMs, BlitMs;
        const char* Shown;
    } Cases[] = {{3.0, 1.0, " CLI=02.0 "}, {2.0, 2.0, " CLI=00.0 "}, {2.0, 3.0, " CLI=00.0 "}, {0.0, 7.5, " CLI=00.0 "}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.ClientMs) + " - " + std::to_string(Case.BlitMs));
        Stats.Scene.Engine.Object->ClientCycles = Cycles(Case.ClientMs);
        Stats.Scene.Client->BlitCycles = Cycles(Case.BlitMs);
        const std::vector<std::string> Texts = Stats.DrawPages();
        const auto Line = std::find_if(Texts.begin(), Texts.end(),
                                       [](const std::string& Text) { return Text.starts_with("   FRAME="); });
        // The search must have found the FRAME line before the iterator is read, so a missing line
        // ends the test here.
        ASSERT_NE(Line, Texts.end());
        EXPECT_NE(Line->find(Case.Shown), std::string::npos) << *Line;
    }
}

RENDER_TEST(StatOverlayPages, TheNetLogRepeatsItsHeadersAfterThePageWasOff)
{
    FStatScene Stats(Game);
    UObject::FindOrCreatePackage(nullptr, GNetStandInPackage);
    auto* Driver = MakeFixtureObject<UStandInNetDriver>("StatDriver");
    auto* Link = MakeFixtureObject<UStandInConnection>("StatLink");
    Driver->ServerConnection = Link;
    Stats.Scene.Scene.Level->NetDriver = Driver;
    Link->AverageLag = 0.05f;
    Link->InLossPercent = 3.0f;
    Link->OutLossPercent = 4.0f;
    Link->InBytesPerSecond = 1200.0f;
    Link->OutBytesPerSecond = 3000.0f;
    Link->InBunchesPerSecond = 10.0f;
    Link->OutBunchesPerSecond = 20.0f;
    Link->InPacketsPerSecond = 30.0f;
    Link->OutPacketsPerSecond = 40.0f;
    // The star marks a rate over 0.95 of this speed: 0.95 x 2600 is 2470, so 3000 out gets it and
    // 1200 in does not.
    Link->CurrentNetSpeed = 2600;
    const std::string Headers = "Ping  Ch Loss IRate ORate IBnch OBnch  IPkt  OPkt ILoss OLoss";
    const std::string Rule = "---- --- ---- ----- ----- ----- ----- ----- ----- ----- -----";
    // The ping is the lag of 0.05 seconds in milliseconds. The Loss column agrees with the
    // incoming loss of 3, not the outgoing 4.
    const std::string Values = "  50   0   3%  1200  3000    10    20    30    40     3     4";
    const struct
    {
        const char* Name;
        int32_t PageOn;
        double StatTime;
        std::vector<std::string> Logged;
    } Steps[] = {
        {"first update", 1, 1.0, {Headers, Rule, Values}},
        {"no new update", 1, 1.0, {}},
        {"next update", 1, 2.0, {Values}},
        {"page off", 0, 3.0, {}},
        {"page on again", 1, 3.0, {Headers, Rule, Values}},
        {"and the update after", 1, 4.0, {Values}},
    };
    // The steps share one scene and build on each other, so their order matters. A changed
    // StatPeriodBegin is what makes an update new: 1.0 given twice logs once. The time already
    // moves to 3.0 while the page is off, and turning the page on at that same 3.0 must still log
    // the headers and the values.
    for (const auto& Step : Steps)
    {
        SCOPED_TRACE(Step.Name);
        Stats.Scene.Render->StatNet = Step.PageOn;
        Link->StatPeriodBegin = Step.StatTime;
        std::vector<std::string> Logged;
        const std::vector<std::string> Texts = Stats.DrawPages(&Logged);
        EXPECT_EQ(Logged, Step.Logged);
        EXPECT_EQ(Holds(Texts, " NET (IN/OUT):\n"), Step.PageOn != 0);
        EXPECT_EQ(Holds(Texts, "   1200    3000* Bytes/Sec\n"), Step.PageOn != 0) << "3000 is over 0.95 x 2600";
        EXPECT_EQ(Holds(Texts, "   2600    2600  NetSpeed\n"), Step.PageOn != 0);
    }
    // The driver was lent to the level for this test only, so the link is taken away before the
    // scene goes.
    Stats.Scene.Scene.Level->NetDriver = nullptr;
}

RENDER_TEST(StatOverlayPages, TheTickAlarmHoldsASecondAndForgetsAnActorThatLeft)
{
    FStatScene Stats(Game);
    OnlyTheTestsActorsTick(Stats);
    Stats.Scene.Engine.Object->PerformanceAlarms = 1;
    AActor* Slow = AddActor<AActor>(Stats, "Slow", 0.0f);
    AddActor<APlayerPawn>(Stats, "Runner", 5.0f); // player pawns never count
    // A peak is shown as it came, without averaging, and holds for a second of level time: 1.0 at
    // time 10 still shows at 10.5 and is gone at exactly 11. The limit itself does not count, and
    // 0.75 is exact in a float, so that step tests "over" and not "at least". Were Runner's 5.0
    // counted, it would take the line from Slow in each step.
    ALevelInfo& Info = *Stats.Scene.Scene.Info;
    const struct
    {
        const char* Name;
        double Time;
        float ScriptCycles;
        bool Gone;
        const char* Shown;
    } Steps[] = {
        {"slow tick", 10.0, 1.0f, false, " Tick  : 1.0 Slow\n"},
        {"held", 10.5, 0.2f, false, " Tick  : 1.0 Slow\n"},
        {"a second later", 11.0, 0.2f, false, nullptr},
        {"slow again", 12.0, 0.9f, false, " Tick  : 0.9 Slow\n"},
        {"not over 0.75", 14.0, 0.75f, false, nullptr},
        {"slow once more", 15.0, 2.0f, false, " Tick  : 2.0 Slow\n"},
        {"gone within the second", 15.2, 0.0f, true, nullptr},
    };
    for (const auto& Step : Steps)
    {
        SCOPED_TRACE(Step.Name);
        Info.TimeSeconds = Step.Time;
        Slow->ScriptCycles = Step.ScriptCycles;
        Slow->bDeleteMe = Step.Gone;
        Stats.DrawPages();
        std::vector<URecordingCanvas::FText> Ticks;
        // The recorded texts are read directly here, as Lines() would drop the pen position that
        // the row check needs.
        for (const URecordingCanvas::FText& Text : Stats.Canvas->Texts)
            if (Text.Text.compare(0, 5, " Tick") == 0)
                Ticks.push_back(Text);
        // The count is asserted because the checks below read the first entry.
        ASSERT_EQ(Ticks.size(), Step.Shown ? 1u : 0u);
        if (Step.Shown)
        {
            EXPECT_EQ(Ticks[0].Text, Step.Shown);
            EXPECT_EQ(Ticks[0].PenY, 480.0f * 0.88f - 24.0f) << "row 2 from the bottom";
        }
    }
    // The state is global and outlives the frame, so a pointer kept to a deleted actor would
    // dangle. The last step is at 15.2, well before the hold from 15.0 would end, so it is the
    // deletion and not the time that clears both fields.
    EXPECT_EQ(GStatState.Tick.WorstActor, nullptr);
    EXPECT_EQ(GStatState.Tick.Peak, 0.0f);
}

RENDER_TEST(StatOverlayPages, TheTopTenListsTheLargestAveragesTheEarlierKeptFirstOnTies)
{
    FStatScene Stats(Game);
    OnlyTheTestsActorsTick(Stats);
    Stats.Scene.Render->StatActor = 1;
    // Ten fill the places; the eleventh (1.5) takes the place of the first of the two at 0.3.
    const float Averages[] = {0.5f, 1.0f, 2.0f, 1.0f, 0.3f, 0.3f, 0.7f, 0.8f, 0.9f, 0.4f, 1.5f};
    // The script cycles of the tick itself stay 0; only the averages rank the rows. Actor4 is the
    // one missing from the expected order, and Actor1 stays ahead of Actor3 at 1.0.
    for (int32_t i = 0; i < 11; i++)
        AddActor<AActor>(Stats, ("Actor" + std::to_string(i)).c_str(), 0.0f, Averages[i]);
    const std::vector<std::string> Rows = TopTenRows(Stats.DrawPages());
    const char* Order[] = {"Actor2", "Actor10", "Actor1", "Actor3", "Actor8",
                           "Actor7", "Actor6",  "Actor0", "Actor9", "Actor5"};
    ASSERT_EQ(Rows.size(), 10u);
    for (int32_t Row = 0; Row < 10; Row++)
    {
        const std::string& Text = Rows[Row];
        // The first " - " ends the number columns and the name is padded on the left after it.
        // Skipping the spaces leaves the name with its own " - None" and the line end.
        const std::string Name = Text.substr(Text.find_first_not_of(' ', Text.find(" - ") + 3));
        EXPECT_EQ(Name, std::string(Order[Row]) + " - None\n") << "row " << Row + 1;
        EXPECT_EQ(std::stoi(Text.substr(1, 4)), Row + 1);
    }
}

RENDER_TEST(StatOverlayPages, SlowTicksAreLoggedAndAPlayerViewsTheRowItAskedForOnce)
{
    FStatScene Stats(Game);
    OnlyTheTestsActorsTick(Stats);
    Stats.Scene.Render->StatActor = 1;
    // Crate and Guard are logged as slow while Lamp at 0.5 is not, and Guard's line carries one
    // more field as it is a pawn. Hero's 0.9 and 5.0 are the largest values here, yet he is
    // neither logged nor ranked; he does count as active, which makes three with Crate and Guard.
    AddActor<AActor>(Stats, "Crate", 0.6f, 0.2f);
    AddActor<APawn>(Stats, "Guard", 0.7f, 0.3f);
    AActor* Lamp = AddActor<AActor>(Stats, "Lamp", 0.5f, 0.1f);
    // A dormant actor is counted under Shutdown but keeps its place in the ranking, so Lamp's 0.1
    // is row 3 after Guard's 0.3 and Crate's 0.2.
    Lamp->bDormant = 1;
    auto* Hero = AddActor<AZETH_PlayerPawn>(Stats, "Hero", 0.9f, 5.0f);
    Stats.Scene.Scene.Info->Player = Hero;
    // Rows are asked for from 1, and 0 means no request, which is what the page puts back after
    // serving one.
    Hero->WorstViewTarget = 3;

    std::vector<std::string> Logged;
    const std::vector<std::string> Texts = Stats.DrawPages(&Logged);
    EXPECT_EQ(Logged, (std::vector<std::string>{"TICK WARNING: 0.60 - Crate", "TICK WARNING: 0.70 - Guard - None"}));
    EXPECT_TRUE(Holds(Texts, " Worst This Tick: 0.70 - " + std::string(27, ' ') + "Guard\n"));
    EXPECT_TRUE(Holds(Texts, "    1: 0.30 0.70    0    0 - " + std::string(27, ' ') + "Guard - None\n"));
    EXPECT_TRUE(Holds(Texts, "   Active=3 Shutdown=1\n"));
    EXPECT_EQ(Hero->ViewTarget, Lamp) << "row 3";
    EXPECT_EQ(Hero->WorstViewTarget, 0);

    // With the target cleared, a request that was still pending would set it to Lamp again in the
    // second frame.
    Hero->ViewTarget = nullptr;
    Stats.DrawPages();
    EXPECT_EQ(Hero->ViewTarget, nullptr) << "once";
}
