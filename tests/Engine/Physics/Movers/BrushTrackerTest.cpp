// The moving-brush tracker on the physics hall: its pools, what an update re-inserts and in
// which order, how a polygon goes down the tree, what destruction gives back, and the tree
// checked by brute force after random moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../../Level/MapGameSupport.h"
#include "BrushTrackerSupport.h"
#include "FileTestSupport.h"
#include "Geometry/VoVectorOps.h"

namespace
{
// The dynamic nodes of the mover, checked sound first.
std::vector<int32_t> SoundChain(const FPhysicsLevel& Map, const AMover* Mover)
{
    // The probe is made anew for the tracker the level has now. A fault is reported without ending
    // the test, so the chain is still returned.
    const FBrushTrackerProbe Probe(Map.Level);
    EXPECT_EQ(Probe.Faults(), std::vector<std::string>{});
    return Probe.Chain(Mover);
}

// Whether a node of the mover hangs below a node of Upper.
bool HangsBelow(const FPhysicsLevel& Map, const AMover* Mover, const AMover* Upper)
{
    // A tracker maps its own nodes alone, so the walk up must stop at the first parent below
    // FirstDynamicNode: looking up a static node, or -1, would index the node maps below zero.
    const FBrushTrackerProbe Probe(Map.Level);
    for (int32_t iNode : Probe.Chain(Mover))
    {
        for (int32_t iUp = Probe.ParentOfNode(iNode); iUp >= Probe.FirstDynamicNode(); iUp = Probe.ParentOfNode(iUp))
        {
            if (Probe.OwnerOfNode(iUp) == Upper)
                return true;
        }
    }
    return false;
}

// A new tracker for the level, the old one deleted first.
void RemakeTracker(ULevel* Level)
{
    // The argument of the second call is evaluated before the call. Without this line the new
    // tracker would be built on a model still enlarged by the old one.
    Level->SetBrushTracker(nullptr);
    Level->SetBrushTracker(NewMovingBrushTracker(Level));
}

// Two cubes side by side; the second (inserted first, as the level's last mover) has the
// first's nodes below its own.
FPhysicsMap TwoCubes()
{
    return TrackerMap(0, {{-400.0f, 0.0f, 100.0f}, {-300.0f, 20.0f, 110.0f}});
}
}

// The pool is Nodes * 5 / 4 + 512, so 100 nodes give 125 + 512 = 637. For 60000 the sum is 75512
// and the cap of 65536 holds. A model already at the cap or past it keeps its size, which leaves
// no free node for a mover.
PHYSICS_TEST(BrushTracker, PoolsAreAQuarterLargerPlus512NodesAtMost65536)
{
    struct FCase
    {
        int32_t Nodes;
        int32_t Pool;
        bool bFiltered; // whether the mover gets nodes
    };
    for (const FCase Case : {FCase{100, 637, true}, FCase{60000, 65536, true}, FCase{65536, 65536, false},
                             FCase{70000, 70000, false}})
    {
        FPhysicsLevel Map(Game, TrackerMap(0, {{-400.0f, 0.0f, 100.0f}}));
        // The map comes with a tracker. It has to go first, so that the nodes added below count as
        // the level's own and not as part of a pool.
        Map.Level->SetBrushTracker(nullptr);
        UModel& Model = *Map.Level->Model;
        // Nodes past the tree, as a bigger level would have them.
        ASSERT_LE(Model.Nodes.Num(), Case.Nodes);
        Model.Nodes.AddZeroed(Case.Nodes - Model.Nodes.Num());
        // Taken while no tracker stands, so this is the level's own vertex count. It is the same
        // in each case, as the padding adds nodes alone.
        const int32_t Verts = Model.Verts.Num();
        Map.Level->SetBrushTracker(NewMovingBrushTracker(Map.Level));
        EXPECT_EQ(Model.Nodes.Num(), Case.Pool) << Case.Nodes;
        // The array is allocated to its exact size, with no slack behind the pool.
        EXPECT_EQ(Model.Nodes.Max(), Model.Nodes.Num()) << Case.Nodes;
        EXPECT_EQ(Model.Verts.Num(), Verts * 5 / 4 + 512) << Case.Nodes;
        EXPECT_EQ(Model.Verts.Max(), Model.Verts.Num()) << Case.Nodes;
        // An uncut cube takes one node for each of its six faces. With no free node it takes none,
        // and the pools must still be sound.
        EXPECT_EQ(SoundChain(Map, Map.Mover(0)).size(), Case.bFiltered ? 6u : 0u) << Case.Nodes;
    }
}

// Lower is shifted behind the tracker's back, which makes it a telltale: if the update re-inserted
// Upper, Lower would go in again at its new place, and its SavedPos, the nodes and the points
// would change.
PHYSICS_TEST(BrushTracker, AnUnmovedMoverChangesNothingNotEvenTheMoversBelowIt)
{
    FPhysicsLevel Map(Game, TwoCubes());
    AMover* Upper = Map.Mover(1);
    AMover* Lower = Map.Mover(0);
    ASSERT_TRUE(HangsBelow(Map, Lower, Upper));
    const UModel& Model = *Map.Level->Model;
    PlaceMover(Lower, Lower->Location + FVector(8.0f, 0.0f, 0.0f), Lower->Rotation); // the tracker is not told
    const FVector LowerSaved = Lower->SavedPos;
    // Copies, since the update works on the model's arrays in place. The bytewise comparison below
    // also catches a changed link, zone or vertex index.
    const std::vector<FBspNode> Nodes(Model.Nodes.GetData(), Model.Nodes.GetData() + Model.Nodes.Num());
    const std::vector<FVector> Points(Model.Points.GetData(), Model.Points.GetData() + Model.Points.Num());

    Map.Level->BrushTracker->UpdateMovingBrush(Upper);
    ASSERT_EQ(Model.Nodes.Num(), static_cast<int32_t>(Nodes.size()));
    EXPECT_EQ(std::memcmp(Model.Nodes.GetData(), Nodes.data(), Nodes.size() * sizeof(FBspNode)), 0);
    ASSERT_EQ(Model.Points.Num(), static_cast<int32_t>(Points.size()));
    EXPECT_EQ(std::memcmp(Model.Points.GetData(), Points.data(), Points.size() * sizeof(FVector)), 0);
    EXPECT_TRUE(SameVector(Lower->SavedPos, LowerSaved));
}

PHYSICS_TEST(BrushTracker, MovingAMoverReinsertsTheMoversBelowItFirst)
{
    FPhysicsLevel Map(Game, TwoCubes());
    AMover* Upper = Map.Mover(1);
    AMover* Lower = Map.Mover(0);
    ASSERT_TRUE(HangsBelow(Map, Lower, Upper));
    // Both place and turn change, so both saved values can be checked. A yaw of 4096 is a
    // sixteenth of the full turn of 65536, or 22.5 degrees.
    PlaceMover(Upper, Upper->Location + FVector(0.0f, 0.0f, 16.0f), FRotator(0, 4096, 0));
    Map.Level->BrushTracker->UpdateMovingBrush(Upper);

    EXPECT_TRUE(SameVector(Upper->SavedPos, Upper->Location));
    EXPECT_TRUE(SameRotation(Upper->SavedRot, Upper->Rotation));
    EXPECT_TRUE(SameVector(Lower->SavedPos, Lower->Location)); // flagged as a dependant
    const std::vector<int32_t> LowerNodes = SoundChain(Map, Lower);
    const std::vector<int32_t> UpperNodes = SoundChain(Map, Upper);
    // The comparison below dereferences max_element and min_element, which is undefined for an
    // empty chain.
    ASSERT_FALSE(LowerNodes.empty());
    ASSERT_FALSE(UpperNodes.empty());
    // Free nodes are claimed in index order from where the last claim ended.
    EXPECT_LT(*std::max_element(LowerNodes.begin(), LowerNodes.end()),
              *std::min_element(UpperNodes.begin(), UpperNodes.end()));
    // The flags mark movers during an update and must be clear once it returns, for the dependant
    // as well as for the mover asked for.
    EXPECT_FALSE(Lower->bPendingBrushUpdate);
    EXPECT_FALSE(Upper->bPendingBrushUpdate);
}

// Dependence carries on through a chain: Right hangs below Slab and Slab below Left, so taking out
// Left must reach Right though none of its nodes need hang directly below Left's.
PHYSICS_TEST(BrushTracker, WhatHangsBelowAMoverThatMustGoGoesToo)
{
    // A cube left of the pillar (inserted first), a long slab past both sides of it, and a cube
    // right of the pillar (inserted last), below the slab's right part but not below the first.
    FPhysicsMap Three = TrackerMap(2, {{300.0f, 0.0f, 100.0f}, {0.0f, 300.0f, 100.0f}, {-300.0f, 0.0f, 100.0f}});
    // The map helper makes cubes, so the slab's size is set afterwards and its polygons are built
    // again from it. It then spans X -500 to 500 and Y 284 to 316.
    Three.Movers[1].Half = FVector(500.0f, 16.0f, 16.0f);
    Three.Movers[1].Polygons = BoxPolygons(Three.Movers[1].Half);
    FPhysicsLevel Map(Game, Three);
    AMover* Right = Map.Mover(0);
    AMover* Slab = Map.Mover(1);
    AMover* Left = Map.Mover(2);
    // Both links are preconditions: without them the update would have no chain of dependants to
    // follow, and the checks at the end would prove nothing.
    ASSERT_TRUE(HangsBelow(Map, Slab, Left));
    ASSERT_TRUE(HangsBelow(Map, Right, Slab));
    PlaceMover(Left, Left->Location + FVector(0.0f, 0.0f, 8.0f), Left->Rotation);
    Map.Level->BrushTracker->UpdateMovingBrush(Left);
    EXPECT_TRUE(SameVector(Right->SavedPos, Right->Location));
    // Six nodes show that Right was put back whole, with no face lost or left cut.
    EXPECT_EQ(SoundChain(Map, Right).size(), 6u);
}

// Halving adds two vertices in all, because both halves keep the two corners of the cut: 14 gives
// 8 + 8 and 16 gives 9 + 9. A polygon of 13 stays in one piece.
PHYSICS_TEST(BrushTracker, PolygonsOfFourteenVerticesOrMoreAreHalvedFirst)
{
    struct FCase
    {
        int32_t Vertices;
        std::vector<int32_t> NodeVertices;
    };
    for (const FCase& Case : {FCase{13, {13}}, FCase{14, {8, 8}}, FCase{16, {9, 9}}})
    {
        // With radius 40 at height 200 the polygon spans Z 160 to 240, clear of the floor, so the
        // vertex counts come from the halving and not from a cut by the hall.
        FPhysicsLevel Map(Game, OnePolygonMap({-400.0f, 0.0f, 200.0f}, RegularPolygon(Case.Vertices, 40.0f)));
        std::vector<int32_t> Counts;
        for (int32_t iNode : SoundChain(Map, Map.Mover(0)))
            Counts.push_back(Map.Level->Model->Nodes(iNode).NumVertices);
        EXPECT_EQ(Counts, Case.NodeVertices) << Case.Vertices;
    }
}

// At height 0 the top face and the upper parts of the four sides remain, five nodes. At -200 the
// cube's top is at -168, so nothing remains, and at 200 all six faces do.
PHYSICS_TEST(BrushTracker, PiecesInSolidSpaceAreLeftOut)
{
    struct FCase
    {
        FVector Location;
        int32_t MinNodes, MaxNodes;
    };
    // Across the floor, the cube's bottom and the lower parts of its sides are in solid space.
    for (const FCase& Case : {FCase{{-400.0f, 0.0f, 0.0f}, 5, 5}, FCase{{-400.0f, 0.0f, -200.0f}, 0, 0},
                              FCase{{-400.0f, 0.0f, 200.0f}, 6, 6}})
    {
        FPhysicsLevel Map(Game, TrackerMap(0, {Case.Location}));
        const UModel& Model = *Map.Level->Model;
        const std::vector<int32_t> Nodes = SoundChain(Map, Map.Mover(0));
        EXPECT_GE(static_cast<int32_t>(Nodes.size()), Case.MinNodes) << Case.Location.Z;
        EXPECT_LE(static_cast<int32_t>(Nodes.size()), Case.MaxNodes) << Case.Location.Z;
        for (int32_t iNode : Nodes)
        {
            // A node's corners are a run of NumVertices entries in Verts from VertPool on, and
            // each entry names its point. The quarter unit allows for rounding where a side was
            // cut at the floor.
            const FBspNode& Node = Model.Nodes(iNode);
            for (int32_t i = 0; i < Node.NumVertices; i++)
                EXPECT_GE(Model.Points(Model.Verts(Node.VertPool + i).PointIndex).Z, FLOOR_Z - 0.25f);
        }
    }
}

PHYSICS_TEST(BrushTracker, DestructionGivesTheModelBackItsCounts)
{
    FPhysicsLevel Map(Game, TrackerMap(2, {{-400.0f, 0.0f, 100.0f}, {300.0f, 0.0f, 100.0f}}));
    UModel& Model = *Map.Level->Model;
    // The counts to return to are those of the model without a tracker, so the one that came with
    // the map is deleted before they are taken.
    Map.Level->SetBrushTracker(nullptr);
    const FModelCounts Loaded = CountsOf(Model);
    Map.Level->SetBrushTracker(NewMovingBrushTracker(Map.Level));
    // Two cubes have twelve faces: a surface for each and three vectors a surface. The points also
    // hold the corners of the pieces, whose number depends on the cuts, so they get a lower bound
    // alone.
    EXPECT_EQ(Model.Surfs.Num(), Loaded.Surfs + 12);
    EXPECT_EQ(Model.Vectors.Num(), Loaded.Vectors + 36);
    EXPECT_GT(Model.Points.Num(), Loaded.Points + 12);
    // The two sides of the border: the last surface of the level itself, then the first one the
    // tracker appended.
    EXPECT_FALSE(Map.Level->BrushTracker->IsDynamicSurface(Loaded.Surfs - 1));
    EXPECT_TRUE(Map.Level->BrushTracker->IsDynamicSurface(Loaded.Surfs));
    // Across the pillar's face, where the mover's pieces hang under the pillar's planes.
    PlaceMover(Map.Mover(0), FVector(64.0f, 0.0f, 60.0f), FRotator());
    Map.Level->BrushTracker->UpdateMovingBrush(Map.Mover(0));

    Map.Level->SetBrushTracker(nullptr);
    EXPECT_EQ(CountsOf(Model), Loaded);
    // Equal counts are not enough: a static node still linked to a dropped dynamic node would now
    // point past the end of the array. A link of -1, for none, passes.
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FBspNode& Node = Model.Nodes(i);
        for (int32_t Link : {Node.Front, Node.Back, Node.Coplanar})
            EXPECT_LT(Link, Model.Nodes.Num()) << i;
    }
}

PHYSICS_TEST(BrushTracker, ANonStaticBrushThatIsNoMoverIsFatal)
{
    FPhysicsLevel Map(Game, TrackerMap(0, {{-400.0f, 0.0f, 100.0f}}));
    // The object is really of class ABrush, so a checked cast to a mover must fail. It borrows the
    // mover's model and is made non-static, which is what sends it to that cast.
    auto* Brush = static_cast<ABrush*>(UObject::ConstructObject(ABrush::StaticClass(), Map.Level->GetOuter(),
                                                                FName("LooseBrush"), 0, nullptr, GError));
    Brush->Brush = Map.Mover(0)->Brush;
    Brush->bStatic = 0;
    // Construction of a tracker finds the brush among the level's actors, while RemoveMovingBrush
    // below is handed it directly.
    Map.Level->Actors.AddItem(Brush);
    const std::string Expected = std::string("Cast of ") + Brush->GetQualifiedName() + " to Mover failed";
    EXPECT_EQ(FatalErrorOf([&] { Map.Level->BrushTracker->RemoveMovingBrush(Brush); }), Expected);
    // The fatal error comes during construction, so the delete is reached only if no error is
    // raised.
    EXPECT_EQ(FatalErrorOf([&] { delete NewMovingBrushTracker(Map.Level); }), Expected);
    Brush->bStatic = 1; // a static brush is the level's own
    // The brush is still among the actors, now static, and a new tracker must pass it over and
    // insert the mover as usual.
    RemakeTracker(Map.Level);
    EXPECT_EQ(SoundChain(Map, Map.Mover(0)).size(), 6u);
}

PHYSICS_TEST(BrushTracker, AccountMemoryCountsNodeMapsVertMapsThenHelper)
{
    // Records the calls in order, as the checks below tell the three pools apart by position
    // alone.
    struct FCountingArchive : FArchive
    {
        std::vector<std::pair<uint64_t, uint64_t>> Counts;
        void CountBytes(uint64_t Num, uint64_t Max) override { Counts.emplace_back(Num, Max); }
    };
    FPhysicsLevel Map(Game, TrackerMap(0, {{-400.0f, 0.0f, 100.0f}}));
    const UModel& Model = *Map.Level->Model;
    FCountingArchive Ar;
    Map.Level->BrushTracker->AccountMemory(Ar);
    const FBrushTrackerProbe Probe(Map.Level);
    // A pool's length is the array's present count less the first dynamic index, so the expected
    // sizes follow the map instead of being fixed numbers.
    const uint64_t Nodes = Model.Nodes.Num() - Probe.FirstDynamicNode();
    const uint64_t Verts = Model.Verts.Num() - Probe.FirstDynamicVert();
    const uint64_t Points = Model.Points.Num() - Probe.FirstDynamicPoint();
    ASSERT_EQ(Ar.Counts.size(), 3u);
    EXPECT_EQ(Ar.Counts[0].first, Nodes * sizeof(FMovingBrushTracker::FNodeMap));
    EXPECT_EQ(Ar.Counts[1].first, Verts * sizeof(AMover*));
    EXPECT_EQ(Ar.Counts[2].first, Points * sizeof(FMovingBrushTracker::FPointHelper));
    for (const auto& [Used, Allocated] : Ar.Counts)
        EXPECT_GE(Allocated, Used);
}

TEST(BrushTracker, MapLoadingMakesOneOutsideTheEntryAndSavingAGameMakesANewOne)
{
    RunInFreshProcess([] {
        FMapGame Map; // loaded without a client, which gets no tracker
        EXPECT_EQ(Map.Level->BrushTracker, nullptr);
        Map.AddViewport();
        FKeptGlobalDevices Devices;
        // Counts log lines equal to the whole text. The totals run on from here, so the later
        // checks expect sums and not the lines of one step.
        const auto Logged = [&](const std::string& Text) {
            return std::count(Devices.Log.Texts.begin(), Devices.Log.Texts.end(), Text);
        };
        FString Error;
        ULevel* Level = Map.Engine->LoadMap(FTravelURL(nullptr, "TestMap?Class=Engine.PlayerPawn", TRAVEL_Fresh), nullptr, nullptr,
                                             Error);
        ASSERT_NE(Level, nullptr) << *Error;
        // Kept as a string, since the later checks need this level's name after another level has
        // been loaded.
        const std::string Name = Level->GetQualifiedName();
        EXPECT_NE(dynamic_cast<FMovingBrushTracker*>(Level->BrushTracker), nullptr);
        EXPECT_EQ(Logged("Initialized moving brush tracker for " + Name), 1);

        Map.Exec("SAVEGAME QuickSave");
        // Saving shuts the tracker down once and starts a second one, so the level has a tracker
        // again afterwards.
        EXPECT_EQ(Logged("Shut down moving brush tracker for " + Name), 1);
        EXPECT_EQ(Logged("Initialized moving brush tracker for " + Name), 2);
        EXPECT_NE(Level->BrushTracker, nullptr);

        ULevel* Entry = Map.Engine->LoadMap(FTravelURL(nullptr, "Entry?Class=Engine.PlayerPawn", TRAVEL_Fresh), nullptr, nullptr,
                                             Error);
        ASSERT_NE(Entry, nullptr) << *Error;
        // The entry level gets no tracker, and leaving the other level shuts its second one down:
        // two starts are matched by two ends.
        EXPECT_EQ(Entry->BrushTracker, nullptr);
        EXPECT_EQ(Level->BrushTracker, nullptr);
        EXPECT_EQ(Logged("Shut down moving brush tracker for " + Name), 2);
    });
}
