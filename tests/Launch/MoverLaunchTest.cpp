// The mover scene of the sample game's content (tests/Fixture/MoverScene.h) run by the built
// program under the harness: a door that a walker bumps open, a lift and its rider, a pusher
// that shoves a pawn and a crate and goes back from a crate that cannot make way, a crusher that
// crushes a pawn and a crate, the same in two runs.
#include "LaunchSupport.h"

#include "../Fixture/MoverScene.h"

namespace
{
using MoverLaunch = Launch;

constexpr int FRAMES = 3000;

// Each actor's places and states over the frames, from the frame's first line of it on.
struct FMoverTrack
{
    std::vector<std::array<float, 3>> Places;
    std::vector<std::string> States;

    float Least(int Axis) const { return Extreme(Axis, -1.0f); }
    float Most(int Axis) const { return Extreme(Axis, 1.0f); }
    // How often the state changed.
    int32_t Changes() const
    {
        int32_t Count = 0;
        for (size_t i = 1; i < States.size(); i++)
            Count += States[i] != States[i - 1];
        return Count;
    }
    std::set<std::string> StateSet() const { return {States.begin(), States.end()}; }

private:
    float Extreme(int Axis, float Sign) const
    {
        float Found = -1e9f;
        for (const auto& Place : Places)
            Found = std::max(Found, Place[Axis] * Sign);
        return Found * Sign;
    }
};

std::map<std::string, FMoverTrack> MoverTracks(const std::vector<FSceneFrame>& Frames)
{
    std::map<std::string, FMoverTrack> Tracks;
    for (const FSceneFrame& Frame : Frames)
        for (const auto& [Name, Words] : Frame.Actors)
        {
            Tracks[Name].Places.push_back(PlaceOfWords(Words));
            Tracks[Name].States.push_back(Words.at(3));
        }
    return Tracks;
}

class MoverScene : public MoverLaunch
{
protected:
    void SetUp() override
    {
        MoverLaunch::SetUp();
        Frames = SceneFrames(RunSceneTwice(MOVER_MAP, FRAMES));
        Tracks = MoverTracks(Frames);
    }

    const FMoverTrack& Track(const char* Name)
    {
        static const FMoverTrack None;
        EXPECT_TRUE(Tracks.contains(Name)) << Name;
        return Tracks.contains(Name) ? Tracks.at(Name) : None;
    }

    std::vector<FSceneFrame> Frames;
    std::map<std::string, FMoverTrack> Tracks;
};
}

// Over a hundred seconds every path of the scene happens many times, and both runs log the
// same states (RunSceneTwice).
TEST_F(MoverScene, DoorLiftAndPusherMoveTheirPawnsAndCratesAsTheyShould)
{
    ASSERT_EQ(Frames.size(), size_t(FRAMES));
    const float Floor = MOVER_FLOOR;

    // The walker bumps the closed door, which opens to its key 1 and closes again; the walker
    // goes through it to both ends of its beat, over and over.
    const FMoverTrack& Door = Track("MoverDoor0");
    EXPECT_EQ(Door.StateSet(), (std::set<std::string>{"Closed", "Opening"}));
    EXPECT_GE(Door.Changes(), 10) << "bumped open again and again";
    EXPECT_NEAR(Door.Most(2), Floor + MOVER_DOOR_HALF[2] + MOVER_DOOR_RISE, 0.5f) << "key 1";
    EXPECT_NEAR(Door.Least(2), Floor + MOVER_DOOR_HALF[2], 0.5f) << "key 0";
    const FMoverTrack& Walker = Track("MoverWalker0");
    int32_t Crossings = 0;
    for (size_t i = 1; i < Walker.Places.size(); i++)
        Crossings += (Walker.Places[i][0] > MOVER_DOOR_X) != (Walker.Places[i - 1][0] > MOVER_DOOR_X);
    EXPECT_GE(Crossings, 10) << "through the doorway";
    EXPECT_GT(Walker.Most(0), MOVER_WALKER_X - 20.0f);
    EXPECT_LT(Walker.Least(0), -MOVER_WALKER_X + 20.0f);

    // The rider stands on the lift, based on it: it goes up and down with it, its feet on top.
    const FMoverTrack& Lift = Track("MoverLift0");
    const FMoverTrack& Rider = Track("MoverRider0");
    ASSERT_EQ(Lift.Places.size(), Rider.Places.size());
    EXPECT_NEAR(Lift.Most(2) - Lift.Least(2), MOVER_LIFT_RISE, 0.5f);
    for (size_t i = 0; i < Lift.Places.size(); i++)
    {
        const float Above = Rider.Places[i][2] - Lift.Places[i][2];
        ASSERT_NEAR(Above, MOVER_LIFT_HALF[2] + 39.0f + 2.0f, 2.5f) << "frame " << i;
        ASSERT_NEAR(Rider.Places[i][0], MOVER_LIFT_X, 1.0f) << "frame " << i;
    }
    EXPECT_EQ(Rider.StateSet(), std::set<std::string>{"Riding"});

    // The pusher shoves the stander along (EncroachedBy: "Shoved"), which walks back to its
    // post; it pushes the first crate until it presses it against the second by the wall,
    // where it cannot make way: EncroachingOn sends the pusher back before its key 1.
    const FMoverTrack& Pusher = Track("MoverPusher0");
    EXPECT_GT(Pusher.Most(0), MOVER_PUSHER_X + MOVER_PUSHER_TRAVEL - 60.0f);
    EXPECT_LT(Pusher.Most(0), MOVER_PUSHER_X + MOVER_PUSHER_TRAVEL - 5.0f) << "back before key 1";
    EXPECT_EQ(Pusher.Least(0), MOVER_PUSHER_X);
    const FMoverTrack& Stander = Track("MoverStander0");
    EXPECT_EQ(Stander.StateSet(), (std::set<std::string>{"Guarding", "Shoved"}));
    int32_t Shoves = 0;
    for (size_t i = 1; i < Stander.Places.size(); i++)
        Shoves += Stander.States[i] == "Shoved" && Stander.States[i - 1] == "Guarding";
    EXPECT_GE(Shoves, 8) << "once or more a round trip of the pusher";
    EXPECT_GT(Stander.Most(0), 300.0f) << "pushed far";
    EXPECT_NEAR(Stander.Places.back()[1], MOVER_STANDER_Y, 1.0f);
    const FMoverTrack& Pushed = Track("MoverCrate0");
    const FMoverTrack& AtWall = Track("MoverCrate1");
    EXPECT_EQ(Pushed.StateSet(), (std::set<std::string>{"Resting", "Pushed", "Bumped"}));
    EXPECT_EQ(AtWall.StateSet(), (std::set<std::string>{"Resting", "Bumped"})) << "bumped by the other crate";
    EXPECT_NEAR(Pushed.Places.back()[0], MOVER_CRATE_X[1] - 2.0f * MOVER_CRATE_SIZE, 4.0f) << "pressed against it";
    EXPECT_NEAR(AtWall.Places.back()[0], MOVER_CRATE_X[1], 0.01f) << "at the wall, never pushed";
    for (const FMoverTrack* Crate : {&Pushed, &AtWall})
    {
        EXPECT_NEAR(Crate->Least(1), MOVER_CRATE_Y, 0.01f);
        EXPECT_NEAR(Crate->Most(1), MOVER_CRATE_Y, 0.01f);
    }

    // The crusher comes down on the victim and the third crate, pinned against the floor, and
    // crushes each in the frame it reaches it; it goes on down to its key, and up again.
    const FMoverTrack& Crusher = Track("MoverCrusher0");
    EXPECT_NEAR(Crusher.Least(2), MOVER_CRUSHER_Z - MOVER_CRUSHER_DROP, 0.5f);
    EXPECT_NEAR(Crusher.Most(2), MOVER_CRUSHER_Z, 0.5f);
    for (const auto& [Name, Height] : {std::pair{"MoverVictim0", 39.0f}, std::pair{"MoverCrate2", MOVER_CRATE_SIZE}})
    {
        const FMoverTrack& Crushed = Track(Name);
        ASSERT_FALSE(Crushed.Places.empty()) << Name;
        const size_t Gone = Crushed.Places.size(); // the first frame without it
        ASSERT_LT(Gone, Frames.size()) << Name << " crushed";
        EXPECT_FALSE(Frames.back().Actors.contains(Name)) << Name << " never seen again";
        const float Top = Crushed.Places.back()[2] + Height;
        const float Bottom = Crusher.Places.at(Gone)[2] - MOVER_CRUSHER_HALF[2];
        EXPECT_LT(Bottom, Top) << Name;
        EXPECT_GT(Bottom, Top - 10.0f) << Name << " crushed as the crusher reached it";
    }
}
