// The route scene of the sample game's content (tests/Fixture/RouteScene.h) run by the built
// program under the harness: an AI pawn routing over a path network, sent to a switch first by
// a node with special handling, failing to route to a goal no link reaches, the same in two runs.
#include "LaunchSupport.h"

#include "../Fixture/RouteScene.h"

namespace
{
using RouteLaunch = Launch;

// A stop of the pawn on its way: a node of the network or the switch, with the state the pawn
// was in when it came by.
struct FRouteVisit
{
    std::string Spot;
    std::string State;
    size_t Frame = 0;
    bool operator==(const FRouteVisit&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const FRouteVisit& Visit)
{
    return Out << Visit.Spot << " (" << Visit.State << ", frame " << Visit.Frame << ")";
}

float HorizontalDistance(const std::array<float, 3>& Place, float X, float Y)
{
    return std::hypot(Place[0] - X, Place[1] - Y);
}

// Where the pawn ends a move toward a spot: its AlterDestination keeps it ROUTE_SIDESTEP_Y to
// the side. Within the arrival box of 16 units of that.
bool ArrivedAt(const std::array<float, 3>& Place, const FRouteSpot& Spot)
{
    return HorizontalDistance(Place, Spot.X, Spot.Y + ROUTE_SIDESTEP_Y) < 16.0f + 1.0f;
}

// The spots the pawn stopped at, in order, each once while it stays.
std::vector<FRouteVisit> RouteVisits(const std::vector<FSceneFrame>& Frames)
{
    std::vector<FRouteSpot> Spots(std::begin(ROUTE_PATH), std::end(ROUTE_PATH));
    Spots.push_back(ROUTE_SWITCH);
    std::vector<FRouteVisit> Visits;
    for (size_t i = 0; i < Frames.size(); i++)
    {
        const std::vector<std::string>& Pawn = Frames[i].Actors.at("RoutePawn0");
        for (const FRouteSpot& Spot : Spots)
        {
            const bool bHome = Spot.Name == std::string(ROUTE_HOME.Name) &&
                               HorizontalDistance(PlaceOfWords(Pawn), Spot.X, Spot.Y) < 16.0f + 1.0f;
            if (!ArrivedAt(PlaceOfWords(Pawn), Spot) && !bHome)
                continue;
            if (Visits.empty() || Visits.back().Spot != Spot.Name)
                Visits.push_back({Spot.Name, Pawn.at(3), i});
        }
    }
    return Visits;
}

// The states an actor went through, each once while it stays, with the frame it entered.
std::vector<std::pair<std::string, size_t>> StatesOf(const std::vector<FSceneFrame>& Frames, const char* Actor)
{
    std::vector<std::pair<std::string, size_t>> States;
    for (size_t i = 0; i < Frames.size(); i++)
    {
        const std::string& State = Frames[i].Actors.at(Actor).at(3);
        if (States.empty() || States.back().first != State)
            States.emplace_back(State, i);
    }
    return States;
}

constexpr int ROUTE_FRAMES = 2400;

// Where the pawn came nearest to the node.
float NearestPass(const std::vector<FSceneFrame>& Frames, const FRouteSpot& Node)
{
    float Nearest = 1e9f;
    for (const FSceneFrame& Frame : Frames)
        Nearest = std::min(Nearest, HorizontalDistance(PlaceOfWords(Frame.Actors.at("RoutePawn0")), Node.X, Node.Y));
    return Nearest;
}
}

// Eighty seconds of rounds (ROUTE_FRAMES at 30 a second): out to the far node, a search for the
// closet's node that no route reaches, home again and a rest. Going out, the pawn walks the network to the gate's neighbour,
// where the gate (still shut) sends it to the switch; from the switch it heads for the gate, and
// from there the far node is in reach. Coming back it walks from the far node to the north-east
// node, whose way home goes through the gate (open now), where home comes in reach.
TEST_F(RouteLaunch, APawnRoutesNodeByNodeReachesTheSpecialNodesHandlerFirstAndGivesUpTheLostGoal)
{
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(ROUTE_MAP, ROUTE_FRAMES));
    ASSERT_EQ(Frames.size(), size_t(ROUTE_FRAMES));
    const std::vector<std::string> Outbound = {ROUTE_NORTH_WEST.Name, ROUTE_SWITCH.Name, ROUTE_GATE.Name,
                                               ROUTE_FAR.Name};
    const std::vector<std::string> Homebound = {ROUTE_NORTH_EAST.Name, ROUTE_GATE.Name, ROUTE_HOME.Name};
    std::vector<std::string> Round = Outbound;
    Round.insert(Round.end(), Homebound.begin(), Homebound.end());
    const std::vector<FRouteVisit> Visits = RouteVisits(Frames);
    ASSERT_FALSE(Visits.empty());
    EXPECT_EQ(Visits.front().Spot, ROUTE_HOME.Name) << "it starts at home";
    int32_t Rounds = 0;
    for (size_t i = 1; i < Visits.size(); i++)
    {
        const std::string& Expected = Round[(i - 1) % Round.size()];
        ASSERT_EQ(Visits[i].Spot, Expected) << "visit " << i << ": " << Visits[i];
        const bool bOut = (i - 1) % Round.size() < Outbound.size();
        EXPECT_EQ(Visits[i].State, bOut ? "Outbound" : "Homebound") << Visits[i];
        Rounds += Expected == ROUTE_HOME.Name;
    }
    EXPECT_GE(Rounds, 2) << "two rounds at least in eighty seconds";
    // No route reaches the closet's node: the search for it gives up where the pawn stands, at
    // the far node, and it is stranded there before it turns home.
    const std::vector<std::string> States = {"Outbound", "Stranded", "Homebound", "Resting"};
    const auto Pawn = StatesOf(Frames, "RoutePawn0");
    for (size_t i = 0; i < Pawn.size(); i++)
    {
        ASSERT_EQ(Pawn[i].first, States[i % States.size()]) << "state " << i << ", frame " << Pawn[i].second;
        const std::array<float, 3> Place = PlaceOfWords(Frames[Pawn[i].second].Actors.at("RoutePawn0"));
        EXPECT_TRUE(Pawn[i].first != "Stranded" || ArrivedAt(Place, ROUTE_FAR)) << "stranded away, " << i;
    }
    // Its AlterDestination moves the goal of each move toward a node aside, ROUTE_SIDESTEP_Y
    // toward +Y: the visits above count where it stops beside the nodes. The far node, which it
    // comes to from +Y, it never reaches at all.
    EXPECT_GT(NearestPass(Frames, ROUTE_FAR), ROUTE_SIDESTEP_Y - 16.0f - 1.0f);
}

// The special node's handler: the switch is pressed each time the pawn comes by, and only then
// the gate opens; the gate is shut whenever the pawn reaches its neighbour on the way out, so
// that its special handling sends the pawn on to the switch every round.
TEST_F(RouteLaunch, TheGatesSwitchIsPressedByThePawnAndOpensTheGateForItsTimeOnly)
{
    const std::vector<FSceneFrame> Frames = SceneFrames(RunSceneTwice(ROUTE_MAP, ROUTE_FRAMES));
    ASSERT_EQ(Frames.size(), size_t(ROUTE_FRAMES));
    const auto Switch = StatesOf(Frames, ROUTE_SWITCH.Name);
    const auto Gate = StatesOf(Frames, ROUTE_GATE.Name);
    ASSERT_GE(Switch.size(), size_t(4));
    EXPECT_EQ(Switch.size(), Gate.size()) << "the gate follows the switch";
    const float Rate = 30.0f;
    for (size_t i = 0; i < Switch.size() && i < Gate.size(); i++)
    {
        const bool bPressed = i % 2 == 1;
        EXPECT_EQ(Switch[i].first, bPressed ? "Pressed" : "Waiting") << i;
        EXPECT_EQ(Gate[i].first, bPressed ? "Open" : "Shut") << i;
        EXPECT_EQ(Gate[i].second, Switch[i].second) << "in the same frame, " << i;
        if (!bPressed)
            continue;
        const std::array<float, 3> Pawn = PlaceOfWords(Frames[Switch[i].second].Actors.at("RoutePawn0"));
        EXPECT_LT(HorizontalDistance(Pawn, ROUTE_SWITCH.X, ROUTE_SWITCH.Y), ROUTE_SWITCH_RADIUS + ROUTE_PAWN_RADIUS)
            << "the pawn presses it";
        if (i + 1 < Switch.size())
        {
            EXPECT_NEAR(static_cast<float>(Switch[i + 1].second - Switch[i].second), ROUTE_GATE_OPEN_SECONDS * Rate, 1.0f);
        }
    }
    for (const FRouteVisit& Visit : RouteVisits(Frames))
    {
        if (Visit.Spot != ROUTE_NORTH_WEST.Name)
            continue;
        EXPECT_EQ(Frames[Visit.Frame].Actors.at(ROUTE_GATE.Name).at(3), "Shut") << Visit;
    }
}
