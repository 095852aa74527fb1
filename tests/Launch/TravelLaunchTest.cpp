// The travel scene of the sample game's content (tests/Fixture/TravelScene.h) run by the built
// program under the harness with the plain allocator, so that AddressSanitizer sees every
// block a level change frees: script that changes the map from state code, a timer and a
// touch, and script that saves the game and loads it back, mid-tick, over and over; the same
// in two runs.
#include "LaunchSupport.h"

#include "../Fixture/TravelScene.h"

namespace
{
using TravelLaunch = Launch;
using testing::HasSubstr;
using testing::Not;

// The plain allocator in place of the pooled one, whose blocks the sanitizer sees only as a
// pool's.
const std::vector<std::string> PLAIN_ALLOCATOR = {"-lowmem"};
constexpr float HARNESS_RATE = 30.0f;

// A stretch of frames on one level.
struct FVisit
{
    std::string Map;
    size_t First = 0;
    size_t Frames = 0;
};

// The stretches of frames on one level: a new one where the map changes or the level's time
// goes back (a loaded game).
std::vector<FVisit> VisitsOf(const std::vector<FSceneFrame>& Frames)
{
    std::vector<FVisit> Visits;
    for (size_t i = 0; i < Frames.size(); i++)
    {
        if (i == 0 || Frames[i].Map != Frames[i - 1].Map || Frames[i].Time < Frames[i - 1].Time)
            Visits.push_back({Frames[i].Map, i, 0});
        Visits.back().Frames++;
    }
    return Visits;
}

int32_t YawOf(const FSceneFrame& Frame, const char* Actor)
{
    return std::stoi(Frame.Actors.at(Actor).at(10));
}

// An actor's state-log words but its slot in the level's list.
std::vector<std::string> StateOf(const FSceneFrame& Frame, const char* Actor)
{
    const std::vector<std::string>& Words = Frame.Actors.at(Actor);
    return {Words.begin() + 1, Words.end()};
}
}

// The ring of maps, each left by its own script: the state map's state code after
// TRAVEL_ASK_SECONDS, the timer map's timer after as long, the touch map's gate when the
// faller lands on it. Each visit is a fresh level, as long as every later visit of its map.
TEST_F(TravelLaunch, ScriptSendsThePlayerRoundTheMapsFromStateCodeATimerAndATouch)
{
    constexpr int FRAMES = 3000;
    const std::vector<FSceneFrame> Frames =
        SceneFrames(RunSceneTwice(TRAVEL_STATE_MAP, FRAMES, PLAIN_ALLOCATOR));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    const std::vector<std::string> Ring = {TRAVEL_STATE_MAP, TRAVEL_TIMER_MAP, TRAVEL_TOUCH_MAP};
    const std::vector<FVisit> Visits = VisitsOf(Frames);
    std::map<std::string, std::set<size_t>> Lengths;
    const size_t AskFrames = static_cast<size_t>(TRAVEL_ASK_SECONDS * HARNESS_RATE);
    for (size_t i = 0; i < Visits.size(); i++)
    {
        SCOPED_TRACE("visit " + std::to_string(i) + " at frame " + std::to_string(Visits[i].First));
        EXPECT_EQ(Visits[i].Map, Ring[i % Ring.size()]) << "the maps follow the ring";
        EXPECT_LT(Frames[Visits[i].First].Time, 1.0f / HARNESS_RATE + 0.001f) << "a fresh level";
        if (i > 0 && i + 1 < Visits.size()) // the first begins with a tick, the last is cut off
            Lengths[Visits[i].Map].insert(Visits[i].Frames);
    }
    EXPECT_GE(Visits.size(), size_t(FRAMES / (3 * AskFrames) * 9 / 10));
    for (const std::string& Map : Ring)
        EXPECT_EQ(Lengths[Map].size(), size_t(1)) << Map << " takes as long on every visit";
    for (const char* Map : {TRAVEL_STATE_MAP, TRAVEL_TIMER_MAP})
    {
        ASSERT_FALSE(Lengths[Map].empty());
        EXPECT_NEAR(double(*Lengths[Map].begin()), double(AskFrames), 2.0) << Map << " asks on time";
    }
    ASSERT_FALSE(Lengths[TRAVEL_TOUCH_MAP].empty());
    EXPECT_GT(*Lengths[TRAVEL_TOUCH_MAP].begin(), size_t(2)) << "the faller falls before it touches";
}

// The saver saves, turns by the turn a load undoes, and loads the game back, over and over:
// each loaded level is the level of the save, at its time, with the saver as it was then, and
// each save comes one turn after the last.
TEST_F(TravelLaunch, AGameSavedAndLoadedFromScriptComesBackAsItWasSaved)
{
    constexpr int FRAMES = 2000;
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(TRAVEL_SAVE_MAP, FRAMES, PLAIN_ALLOCATOR));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    EXPECT_TRUE(fs::exists(Game / "Save" / (std::string(TRAVEL_SLOT) + ".vxs")));
    const std::vector<FVisit> Visits = VisitsOf(Frames);
    const char* Saver = "TravelSaver0";
    ASSERT_EQ(Visits.front().Map, TRAVEL_SAVE_MAP);
    for (size_t i = 1; i < Visits.size(); i++)
    {
        SCOPED_TRACE("load " + std::to_string(i) + " at frame " + std::to_string(Visits[i].First));
        EXPECT_EQ(Visits[i].Map, TRAVEL_SLOT);
        const FSceneFrame& Loaded = Frames[Visits[i].First];
        const FSceneFrame& Before = Frames[Visits[i].First - 1];
        const auto Saved = std::find_if(Frames.begin() + Visits[i - 1].First, Frames.begin() + Visits[i].First,
                                        [&](const FSceneFrame& Frame) { return Frame.Time == Loaded.Time; });
        ASSERT_NE(Saved, Frames.begin() + Visits[i].First) << "the save was made on the level before";
        EXPECT_EQ(StateOf(Loaded, Saver), StateOf(*Saved, Saver));
        EXPECT_EQ(YawOf(Loaded, Saver), static_cast<int32_t>(i) * TRAVEL_TURN) << "one turn a save";
        EXPECT_EQ(YawOf(Before, Saver), YawOf(Loaded, Saver) + TRAVEL_UNDONE_TURN) << "the load undoes the turn";
        // The player comes back to the pawn it saved with: no pawn piles up load after load.
        const auto Pawns = std::count_if(Loaded.Actors.begin(), Loaded.Actors.end(),
                                         [](const auto& Actor) { return Actor.first.starts_with("SamplePawn"); });
        EXPECT_EQ(Pawns, 1);
    }
    // From each save: two sleeps to the load, then the sleep before the next save.
    const size_t CycleFrames = static_cast<size_t>(3 * TRAVEL_SAVE_SECONDS * HARNESS_RATE) + 1;
    EXPECT_GE(Visits.size(), size_t(FRAMES / CycleFrames * 9 / 10));
}

// A state whose code goes to the state it is in, without a wait, never lets the first tick
// end: the restarts count as the jumps of a runaway loop, and the run ends with that fatal
// error in place of a hang past its frame limit.
TEST_F(TravelLaunch, AStateThatRestartsItselfEndsAsARunawayLoop)
{
    InstallSampleGame();
    fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / "SampleGame.u", System() / "SampleGame.u",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run({TRAVEL_RESTART_MAP, "-HARNESS", "-HARNESSFRAMES=1"}), 1);
    EXPECT_THAT(ReadBytes(Game / "stderr.txt"), HasSubstr("Runaway loop detected (over 10000000 iterations)"));
}

// A game saved from an actor's BeginPlay, an autosave at level start, is written once the level
// is up for play: every loaded game has its walker in its zone, walking from where it started,
// and nothing falls out of the world.
TEST_F(TravelLaunch, AGameSavedFromBeginPlayLoadsWithItsWalkerWalking)
{
    constexpr int FRAMES = 200;
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(TRAVEL_BEGIN_SAVE_MAP, FRAMES, PLAIN_ALLOCATOR));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    const std::vector<FVisit> Visits = VisitsOf(Frames);
    ASSERT_GT(Visits.size(), size_t(3)) << "the game is loaded over and over";
    EXPECT_EQ(Visits.front().Map, TRAVEL_BEGIN_SAVE_MAP);
    for (size_t i = 1; i + 1 < Visits.size(); i++)
    {
        SCOPED_TRACE("load " + std::to_string(i) + " at frame " + std::to_string(Visits[i].First));
        EXPECT_EQ(Visits[i].Map, TRAVEL_BEGIN_SLOT);
        const char* Walker = "TravelWalker0";
        const std::array<float, 3> From = PlaceOfWords(Frames[Visits[i].First].Actors.at(Walker));
        const std::array<float, 3> To = PlaceOfWords(Frames[Visits[i].First + Visits[i].Frames - 1].Actors.at(Walker));
        EXPECT_GT(To[0] - From[0], 50.0f) << "the walker walks toward its +X end";
    }
    for (const std::string& Line : LogLines())
        EXPECT_THAT(Line, Not(HasSubstr("fell out of the world"))) << Line;
}

// RECONNECT asked for in the first map's begin-play goes back to the entry level (the URL of the
// last map loaded), whose player start names no class: the player comes in as the class the
// game's default player names, and the run goes on there to its end.
TEST_F(TravelLaunch, AReconnectFromTheFirstMapsBeginPlayGoesOnOnTheEntryLevel)
{
    constexpr int FRAMES = 30;
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(TRAVEL_RECONNECT_MAP, FRAMES));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    EXPECT_EQ(Frames.back().Map, "Entry");
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {"Log: LoadMap: TravelReconnectMap", "Log: Browse: Entry",
                                             "Log: LoadMap: Entry", "Log: Found PS: ZETH_PlayerPawn"}))
        << LogText();
}
