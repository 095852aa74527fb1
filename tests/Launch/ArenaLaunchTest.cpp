// The arena scene of the sample game's content (tests/Fixture/ArenaScene.h) run by the built
// program under the harness: shots spawned and destroyed by the thousand, pawns pacing and a
// trigger, the same in two runs.
#include "LaunchSupport.h"

#include "../Fixture/ArenaScene.h"

namespace
{
using ArenaLaunch = Launch;

// The arena scene (tests/Fixture/ArenaScene.h), whose actors a state log names: each actor's
// frames of its life, the first and the last it was logged in, and where it was last.
struct FArenaLife
{
    size_t First = 0;
    size_t Last = 0;
    std::array<float, 3> Place{};
    std::set<std::string> States;
    std::set<std::string> Physics;
};

std::map<std::string, FArenaLife> ArenaLives(const std::vector<FSceneFrame>& Frames)
{
    std::map<std::string, FArenaLife> Lives;
    for (size_t i = 0; i < Frames.size(); i++)
    {
        for (const auto& [Name, Words] : Frames[i].Actors)
        {
            auto [Life, bNew] = Lives.try_emplace(Name);
            if (bNew)
                Life->second.First = i;
            Life->second.Last = i;
            Life->second.Place = PlaceOfWords(Words);
            Life->second.States.insert(Words.at(3));
            Life->second.Physics.insert(Words.at(4));
        }
    }
    return Lives;
}

}

// Seventy seconds of shots: one every ARENA_FIRE_SECONDS, each destroyed by its own state's
// events: a slow one by its timer after ARENA_SHOT_LIFE, a fast one at a wall or on touching
// the target (or another actor on its way).
TEST_F(ArenaLaunch, ShotsAreSpawnedAndDestroyedByTheirTimerAWallOrATouch)
{
    constexpr int FRAMES = 2100;
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(ARENA_MAP, FRAMES));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    const float Rate = 30.0f;
    const size_t LifeFrames = static_cast<size_t>(ARENA_SHOT_LIFE * Rate);
    int32_t Shots = 0, Slow = 0, Timed = 0, AtWall = 0, AtTarget = 0;
    for (const auto& [Name, Life] : ArenaLives(Frames))
    {
        const bool bSlow = Name.starts_with("ArenaSlowShot");
        if (!bSlow && !Name.starts_with("ArenaShot"))
            continue;
        Shots++;
        EXPECT_EQ(Life.States, std::set<std::string>{"Flying"}) << Name;
        if (Life.Last + 1 == Frames.size())
            continue; // still flying at the end
        EXPECT_LE(Life.Last - Life.First, LifeFrames) << Name << " outlives its timer";
        Slow += bSlow;
        Timed += bSlow && Life.Last - Life.First + 2 >= LifeFrames;
        const float Wall = 512.0f - 6.0f - ARENA_SHOT_SPEED / Rate - 1.0f;
        AtWall += !bSlow && (std::fabs(Life.Place[0]) >= Wall || std::fabs(Life.Place[1]) >= Wall);
        const float ToTarget = std::hypot(Life.Place[0], Life.Place[1] - 420.0f);
        AtTarget += !bSlow && ToTarget <= 40.0f + 6.0f + ARENA_SHOT_SPEED / Rate + 1.0f;
    }
    const int32_t Fired = static_cast<int32_t>(FRAMES / Rate / ARENA_FIRE_SECONDS);
    EXPECT_GE(Shots, Fired * 9 / 10) << "one every " << ARENA_FIRE_SECONDS << " s";
    EXPECT_GE(Timed, Slow * 9 / 10) << "the slow shots' timers end them";
    EXPECT_GE(AtWall, Shots / 4) << "the fast shots hit the walls";
    EXPECT_GE(AtTarget, 10) << "and touch the target";
}

// The walkers pace through the trigger toward each other: each walks, jumps and falls (its
// physics walking and falling), they meet, and the trigger goes from waiting to occupied and
// back as they and the shots come and go.
TEST_F(ArenaLaunch, WalkersPaceJumpAndMeetThroughATriggerThatTheyOccupyAndLeave)
{
    constexpr int FRAMES = 1200;
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(ARENA_MAP, FRAMES));
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    const std::map<std::string, FArenaLife> Lives = ArenaLives(Frames);
    for (const char* Walker : {"ArenaWalker0", "ArenaWalkerBack0"})
    {
        ASSERT_TRUE(Lives.contains(Walker));
        EXPECT_EQ(Lives.at(Walker).States, std::set<std::string>{"Pacing"}) << Walker;
        EXPECT_EQ(Lives.at(Walker).Physics, (std::set<std::string>{"1", "2"})) << Walker << " walks and falls";
    }
    float Closest = 1e9f;
    int32_t Changes = 0;
    std::string Was = "Waiting";
    for (const FSceneFrame& Frame : Frames)
    {
        const std::array<float, 3> A = PlaceOfWords(Frame.Actors.at("ArenaWalker0"));
        const std::array<float, 3> B = PlaceOfWords(Frame.Actors.at("ArenaWalkerBack0"));
        Closest = std::min(Closest, std::hypot(A[0] - B[0], A[1] - B[1]));
        const std::string Is = Frame.Actors.at("ArenaTrigger0").at(3);
        Changes += Is != Was;
        Was = Is;
    }
    EXPECT_LT(Closest, 2 * 17.0f + 8.0f) << "the walkers meet";
    EXPECT_GE(Changes, 4) << "the trigger is occupied and left";
}
