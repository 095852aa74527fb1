// Where the moving-brush tracker puts polygons in the level's tree: coplanar chains, pieces a cut
// cannot hold, links that loop, and the whole tree checked by brute force after random moves.
#include <gtest/gtest.h>

#include <random>

#include "BrushTrackerSupport.h"
#include "Geometry/VoVectorOps.h"
#include "VoEngine.h"

namespace
{
// A square of half-size 32 in the plane Z 0 of the mover, facing up or down.
FMoverPolygon FloorSquare(float Facing)
{
    FMoverPolygon Square{FVector(0.0f, 0.0f, Facing), {}};
    for (const auto& [X, Y] : {std::pair{-32.0f, -32.0f}, {32.0f, -32.0f}, {32.0f, 32.0f}, {-32.0f, 32.0f}})
        Square.Vertices.push_back(FVector(X, Y, 0.0f));
    return Square;
}

// The first node of the floor's coplanar chain: the static node of plane Z 0 facing up that
// no other node names as its coplanar link.
int32_t FloorNode(const UModel& Model, int32_t StaticNodes)
{
    for (int32_t i = 0; i < StaticNodes; i++)
    {
        const FPlane& Plane = Model.Nodes(i).Plane;
        bool bLinked = false;
        for (int32_t j = 0; j < StaticNodes; j++)
            bLinked |= Model.Nodes(j).Coplanar == i;
        if (Plane.Z == 1.0f && Plane.W == FLOOR_Z && !bLinked)
            return i;
    }
    return -1;
}

std::vector<int32_t> CoplanarChain(const UModel& Model, int32_t iNode)
{
    std::vector<int32_t> Chain;
    for (; iNode != -1; iNode = Model.Nodes(iNode).Coplanar)
        Chain.push_back(iNode);
    return Chain;
}

// A comb in the mover's XZ plane (facing -Y) whose six teeth reach 10 below its Z 0 and whose
// gaps stand 10 above it: cut at Z 0, either part would need more than 16 vertices.
FMoverPolygon Comb()
{
    FMoverPolygon Comb{FVector(0.0f, -1.0f, 0.0f), {FVector(60.0f, 0.0f, 20.0f), FVector(-60.0f, 0.0f, 20.0f)}};
    for (int32_t i = 0; i < 11; i++)
        Comb.Vertices.push_back(FVector(-60.0f + 10.0f * i, 0.0f, i % 2 ? 10.0f : -10.0f));
    return Comb;
}
}

PHYSICS_TEST(BrushTracker, APolygonInANodesPlaneFacingTheSameWayJoinsItsCoplanarChain)
{
    for (const float Facing : {1.0f, -1.0f})
    {
        SCOPED_TRACE(Facing);
        FPhysicsLevel Map(Game, OnePolygonMap({-400.0f, 0.0f, FLOOR_Z}, FloorSquare(Facing)));
        const UModel& Model = *Map.Level->Model;
        const FBrushTrackerProbe Probe(Map.Level);
        const int32_t Floor = FloorNode(Model, Probe.FirstDynamicNode());
        ASSERT_NE(Floor, -1);
        const std::vector<int32_t> Nodes = Probe.Chain(Map.Mover(0));
        ASSERT_EQ(Nodes.size(), 1u);
        EXPECT_EQ(Probe.Faults(), std::vector<std::string>{});
        const FBspNode& Added = Model.Nodes(Nodes[0]);
        const std::vector<int32_t> Chain = CoplanarChain(Model, Floor);
        const bool bInChain = Chain.back() == Nodes[0];
        if (Facing < 0.0f)
        {
            // Down the front of the floor, a child where its descent ended.
            EXPECT_FALSE(bInChain);
            EXPECT_EQ(Added.FrontZone, Added.BackZone);
            EXPECT_EQ(Added.FrontLeaf, Added.BackLeaf);
            continue;
        }
        ASSERT_TRUE(bInChain);
        const FBspNode& Before = Model.Nodes(Chain[Chain.size() - 2]);
        EXPECT_EQ(Probe.ParentOfNode(Nodes[0]), Chain[Chain.size() - 2]);
        if (Model.Nodes(Floor).Front == -1)
        {
            // The descent ended at the floor: the sides of the chain's last node, facing as it does.
            EXPECT_EQ(Added.FrontZone, Before.FrontZone);
            EXPECT_EQ(Added.BackZone, Before.BackZone);
            EXPECT_EQ(Added.FrontLeaf, Before.FrontLeaf);
            EXPECT_EQ(Added.BackLeaf, Before.BackLeaf);
        }
        else
        {
            // It went on below the floor's front: both sides are the side where it ended.
            EXPECT_EQ(Added.FrontZone, Added.BackZone);
            EXPECT_EQ(Added.FrontLeaf, Added.BackLeaf);
        }
        EXPECT_EQ(Added.FrontZone, 1);
    }
}

PHYSICS_TEST(BrushTracker, PartsACutCannotHoldAreDropped)
{
    // A cube goes in first and leaves the vertex pool's cursor on an entry it owns.
    FPhysicsMap Comber = OnePolygonMap({-400.0f, 0.0f, FLOOR_Z}, Comb());
    Comber.Movers.push_back(TrackerMap(0, {{300.0f, 0.0f, 100.0f}}).Movers[0]);
    FPhysicsLevel Map(Game, Comber);
    EXPECT_EQ(FBrushTrackerProbe(Map.Level).Faults(), std::vector<std::string>{});
    EXPECT_EQ(FBrushTrackerProbe(Map.Level).Chain(Map.Mover(0)), std::vector<int32_t>{});
    // Above the floor the comb is whole and goes in as it is.
    PlaceMover(Map.Mover(0), FVector(-400.0f, 0.0f, 100.0f), FRotator());
    Map.Level->BrushTracker->UpdateMovingBrush(Map.Mover(0));
    EXPECT_EQ(FBrushTrackerProbe(Map.Level).Chain(Map.Mover(0)).size(), 1u);
}

PHYSICS_TEST(BrushTracker, WalksEndWhereLinksLoop)
{
    // A package's coplanar links may loop: the floor names itself. The square in its plane
    // finds no end of the chain and is left out.
    {
        FPhysicsLevel Map(Game, OnePolygonMap({-400.0f, 0.0f, FLOOR_Z}, FloorSquare(1.0f)));
        Map.Level->SetBrushTracker(nullptr);
        UModel& Model = *Map.Level->Model;
        const int32_t Floor = FloorNode(Model, Model.Nodes.Num());
        ASSERT_NE(Floor, -1);
        Model.Nodes(CoplanarChain(Model, Floor).back()).Coplanar = Floor;
        Map.Level->SetBrushTracker(NewMovingBrushTracker(Map.Level));
        EXPECT_EQ(FBrushTrackerProbe(Map.Level).Chain(Map.Mover(0)), std::vector<int32_t>{});
    }
    // A mover's chain that loops back to its start is still taken out once.
    {
        FPhysicsLevel Map(Game, TrackerMap(0, {{-400.0f, 0.0f, 100.0f}}));
        UModel& Model = *Map.Level->Model;
        AMover* Mover = Map.Mover(0);
        const std::vector<int32_t> Nodes = FBrushTrackerProbe(Map.Level).Chain(Mover);
        ASSERT_EQ(Nodes.size(), 6u);
        NextDynamicNode(Model.Nodes(Nodes.back())) = Nodes.front();
        Map.Level->BrushTracker->RemoveMovingBrush(Mover);
        EXPECT_EQ(Mover->Brush->iFirstDynamicNode, -1);
        for (int32_t iNode : Nodes)
            EXPECT_EQ(FBrushTrackerProbe(Map.Level).OwnerOfNode(iNode), nullptr);
        EXPECT_EQ(FBrushTrackerProbe(Map.Level).Faults(), std::vector<std::string>{});
    }
}

PHYSICS_TEST(BrushTracker, RandomMovesKeepTheTreeSound)
{
    struct FCase
    {
        int32_t Splits;
        std::vector<FVector> Movers;
    };
    const FVector A(-400.0f, 0.0f, 100.0f), B(-300.0f, 20.0f, 110.0f), C(300.0f, -100.0f, 40.0f);
    for (const FCase& Case : {FCase{0, {A}}, FCase{1, {A, B}}, FCase{2, {A, C}}, FCase{1, {A, B, C}}})
    {
        FPhysicsLevel Map(Game, TrackerMap(Case.Splits, Case.Movers));
        const UModel& Model = *Map.Level->Model;
        const FBspNode* const Nodes = Model.Nodes.GetData();
        const FVert* const Verts = Model.Verts.GetData();
        const int32_t NodeCount = Model.Nodes.Num(), VertCount = Model.Verts.Num();
        std::mt19937 Random(static_cast<uint32_t>(Case.Splits * 10 + Case.Movers.size()));
        std::uniform_real_distribution<float> X(-1100.0f, 1100.0f), Y(-600.0f, 600.0f), Z(-100.0f, 600.0f);
        std::uniform_int_distribution<int32_t> Turn(0, 65535), Pick(0, static_cast<int32_t>(Case.Movers.size()));
        for (int32_t Move = 0; Move < 150; Move++)
        {
            const int32_t Which = Pick(Random);
            AMover* Mover = Map.Mover(Which % static_cast<int32_t>(Case.Movers.size()));
            // Mostly small steps, so that movers meet and hang below one another.
            const FVector Place = Move % 4 ? Mover->Location + FVector(X(Random), Y(Random), Z(Random)) * 0.05f
                                           : FVector(X(Random), Y(Random), Z(Random));
            PlaceMover(Mover, Place, Move % 3 ? Mover->Rotation : FRotator(Turn(Random), Turn(Random), Turn(Random)));
            // Now and then every mover at once.
            Map.Level->BrushTracker->UpdateMovingBrush(Which == static_cast<int32_t>(Case.Movers.size()) ? nullptr : Mover);
            const std::vector<std::string> Faults = FBrushTrackerProbe(Map.Level).Faults();
            ASSERT_EQ(Faults, std::vector<std::string>{}) << "splits " << Case.Splits << ", move " << Move;
        }
        EXPECT_EQ(Model.Nodes.GetData(), Nodes);
        EXPECT_EQ(Model.Nodes.Num(), NodeCount);
        EXPECT_EQ(Model.Nodes.Max(), NodeCount);
        EXPECT_EQ(Model.Verts.GetData(), Verts);
        EXPECT_EQ(Model.Verts.Num(), VertCount);
        EXPECT_EQ(Model.Verts.Max(), VertCount);
    }
}
