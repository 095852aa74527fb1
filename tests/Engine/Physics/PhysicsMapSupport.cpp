/*
 * Turns plain descriptions of test maps into playable levels. The map makers start from one hall
 * and append boxes, solids, wall patches, zones, movers or navigation nodes, without creating
 * engine objects. A builder then makes a package of actors and a BSP model from such a
 * description, and the package is saved to a map file and loaded back. The level class runs that
 * whole path in its constructor, then gives the loaded actors what play needs: state frames,
 * collision, zones and a brush tracker. Zone numbers tie the boxes to their settings, and node
 * indices tie the links to their nodes, so both must agree within a description.
 */
#include "PhysicsMapSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../FixtureActorSupport.h"
#include "../NavNetworkSupport.h"
#include "FStringOutputDevice.h"
#include "Geometry/VoVectorOps.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoItemClasses.h"
#include "VoLinker.h"
#include "VoMovingBrushTracker.h"
#include "VoPrimitive.h"
#include "VoStack.h"
#include "VoTexture.h"

namespace
{
constexpr float WORLD_HALF = 4096.0f;

FBox MakeBox(const FVector& Min, const FVector& Max)
{
    FBox Box;
    Box.Min = Min;
    Box.Max = Max;
    Box.IsValid = 1;
    return Box;
}

FBspBox Hall()
{
    // The last value is the zone number, 1. X and Y are centred on the origin while Z starts at
    // the floor, so the hall's centre is (0, 0, 256).
    return {{-HALL_HALF_X, -HALL_HALF_Y, FLOOR_Z}, {HALL_HALF_X, HALL_HALF_Y, FLOOR_Z + HALL_HEIGHT}, 1};
}

template<class T> T* MakeIn(UPackage* Package, const std::string& Name, UClass* Class = T::StaticClass())
{
    return static_cast<T*>(UObject::ConstructObject(Class, Package, FName(Name.c_str()), RF_Public, nullptr, GError));
}

void SetZone(AZoneInfo* Info, const FPhysicsZone& Zone)
{
    Info->ZoneGravity = Zone.Gravity;
    Info->ZoneVelocity = Zone.Velocity;
    Info->ZoneGroundFriction = Zone.GroundFriction;
    Info->ZoneFluidFriction = Zone.FluidFriction;
    Info->ZoneTerminalVelocity = Zone.TerminalVelocity;
    Info->DamageType = FName(Zone.DamageType);
    Info->bZoneIsWater = Zone.bWater;
    Info->bZonePain = Zone.bPain;
    Info->bZoneLaunch = Zone.bLaunch;
}

// A point inside the first box of the zone.
FVector InsideZone(const FBspRoom& Room, uint8_t Number)
{
    // Only the first box with the number counts: for zone 2 of ZoneMap, X -768 to -256 and Z -256
    // to 0 give (-512, 0, -128). A number that no box carries gives the default vector.
    for (const FBspBox& Box : Room.Boxes)
    {
        if (Box.Zone == Number)
            return (Box.Min + Box.Max) * 0.5f;
    }
    return FVector();
}

// Builds one level from one description. It keeps a reference to the map, which must therefore
// outlive it; BuildPhysicsMap uses it up within a single expression.
class FMapMaker
{
public:
    FMapMaker(const FPhysicsMap& InMap, const char* PackageName)
        : Map(InMap), Package(UObject::FindOrCreatePackage(nullptr, PackageName))
    {
    }

    ULevel* Make()
    {
        Level = MakeIn<ULevel>(Package, "MyLevel");
        Level->Model = MakeIn<UModel>(Package, "Model0");
        Info = MakeIn<ALevelInfo>(Package, "LevelInfo0");
        Info->TimeDilation = 1.0f;
        // The level info goes in first and the brush second, since the engine expects them at the
        // head of the actor list. Info must also be set before any call of Add, which hands it to
        // each actor.
        Add(Info);
        Add(MakeIn<ABrush>(Package, "Brush0"));
        // A copy, because the map is const and the patches are about to be given a texture that
        // exists only in this package.
        FBspRoom Room = Map.Room;
        if (!Room.Patches.empty())
        {
            auto* Ladder = MakeIn<UTexture>(Package, "Ladder");
            Ladder->ClimbType = 1;
            for (FBspWallPatch& Patch : Room.Patches)
                Patch.Texture = Ladder;
        }
        BuildRoomModel(*Level->Model, Room);
        // This comes after the room is built because AddZone writes the zone actors into the
        // model's Zones.
        for (const FPhysicsZone& Zone : Map.Zones)
            AddZone(Zone);
        for (size_t i = 0; i < Map.Movers.size(); i++)
            AddMover(Map.Movers[i], "Mover" + std::to_string(i));
        AddNetwork();
        return Level;
    }

private:
    const FPhysicsMap& Map;
    UPackage* Package;
    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;

    void Add(AActor* Actor)
    {
        Actor->Level = Info;
        Actor->XLevel = Level;
        Level->Actors.AddItem(Actor);
    }

    void AddZone(const FPhysicsZone& Zone)
    {
        // Zone 0 makes no actor of its own: its settings land on the level info, and
        // FPhysicsLevel::Zone falls back to that info when a zone has no actor.
        AZoneInfo* ZoneInfo = Info;
        if (Zone.Number != 0)
        {
            ZoneInfo = MakeIn<AZoneInfo>(Package, "ZoneInfo" + std::to_string(Zone.Number),
                                         Zone.Class ? Zone.Class() : AZoneInfo::StaticClass());
            // The info stands inside its own zone, so that the zone update by location in
            // FPhysicsLevel finds it there. The zone therefore needs a box in the room.
            ZoneInfo->Location = InsideZone(Map.Room, Zone.Number);
            Add(ZoneInfo);
            Level->Model->Zones[Zone.Number].ZoneActor = ZoneInfo;
        }
        SetZone(ZoneInfo, Zone);
    }

    void AddMover(const FPhysicsMover& Desc, const std::string& Name)
    {
        auto* Brush = MakeIn<UModel>(Package, Name + "Brush");
        // The brush is built around its own origin, from -Half to Half; the mover's Location puts
        // it in the world.
        const FBspSolid Box = BoxSolid(-Desc.Half, Desc.Half);
        BuildConvexSolidModel(*Brush, Box.Planes, Box.Box);
        Brush->Polys = MakeIn<UPolys>(Package, Name + "Polys");
        // The conditional yields a temporary list in either case, which the range-based for keeps
        // alive until the loop ends.
        for (const FMoverPolygon& Polygon : Desc.Polygons.empty() ? BoxPolygons(Desc.Half) : Desc.Polygons)
            AddBrushPolygon(*Brush->Polys, Polygon);
        auto* Mover = MakeIn<AMover>(Package, Name);
        Mover->Brush = Brush;
        Mover->MainScale = Mover->PostScale = FScale(FVector(1, 1, 1), 0.0f, 0);
        Mover->Physics = PHYS_MoverKeys;
        Mover->bMovable = 1;
        Mover->bCollideActors = Mover->bBlockActors = Mover->bBlockPlayers = 1;
        // The keys are offsets from BasePos, so a mover whose key 0 is zero, as in MoverMap,
        // starts exactly at that key.
        Mover->Location = Mover->BasePos = Desc.Location;
        Mover->NumKeys = static_cast<uint8_t>(Desc.KeyPos.size());
        for (size_t i = 0; i < Desc.KeyPos.size(); i++)
        {
            Mover->KeyPos[i] = Desc.KeyPos[i];
            // KeyPos alone sets the number of keys: a missing rotation becomes the default one,
            // and surplus rotations are ignored. The keys must fit the mover's own arrays.
            Mover->KeyRot[i] = i < Desc.KeyRot.size() ? Desc.KeyRot[i] : FRotator();
        }
        Add(Mover);
    }

    void AddNetwork()
    {
        // All nodes are made before any link, because a link may name nodes in either direction by
        // their index in Nodes.
        std::vector<ANavigationPoint*> Points;
        for (size_t i = 0; i < Map.Nodes.size(); i++)
            Points.push_back(AddNode(Map.Nodes[i], "Node" + std::to_string(i)));
        // Writing i + 1 < size keeps an empty list out of the loop; size() - 1 would wrap round to
        // a huge unsigned number.
        for (size_t i = 0; i + 1 < Points.size(); i++)
            Points[i]->nextNavigationPoint = Points[i + 1];
        Info->NavigationPointList = Points.empty() ? nullptr : Points[0];
        for (const FNavLink& Link : Map.Links)
        {
            ANavigationPoint* Start = Points[Link.Start];
            ANavigationPoint* End = Points[Link.End];
            // Zero counts as a given distance; only a negative one is worked out. Nodes 100 apart
            // along both X and Y are 141.42 apart, which gives 141.
            const int32_t Distance =
                Link.Distance >= 0 ? Link.Distance : appTrunc((End->Location - Start->Location).Size());
            AddReachLink(*Level,
                         {Distance, Start, End, Link.Radius, Link.Height, Link.Flags, static_cast<uint8_t>(Link.bPruned)});
        }
    }

    ANavigationPoint* AddNode(const FNavNode& Desc, const std::string& Name)
    {
        UClass* Class = Desc.Class ? Desc.Class : APathNode::StaticClass();
        auto* Node = static_cast<ANavigationPoint*>(
            UObject::ConstructObject(Class, Package, FName(Name.c_str()), RF_Public, nullptr, GError));
        Node->Location = Desc.Location;
        Node->ExtraCost = Desc.ExtraCost;
        Node->bOnlyForPlayers = Desc.bOnlyForPlayers;
        Node->bHasSpecialCost = Desc.bHasSpecialCost;
        // The lists are emptied here, before AddNetwork enters the links; clearing them later
        // would lose links already listed.
        ClearLinkLists(*Node);
        Add(Node);
        if (Desc.ItemClass)
        {
            auto* Item = static_cast<AInventory*>(
                UObject::ConstructObject(Desc.ItemClass, Package, FName((Name + "Item").c_str()), RF_Public, nullptr, GError));
            Item->Location = Desc.Location;
            Item->MaxDesireability = 1.0f;
            // Node and item point at each other only if the node is an inventory spot. For another
            // class the cast gives null, and the item merely lies at the same place.
            Item->myMarker = Cast<AInventorySpot>(Node);
            if (auto* Spot = Cast<AInventorySpot>(Node))
                Spot->markedItem = Item;
            Add(Item);
        }
        return Node;
    }
};
}

FPhysicsMap HallMap(const char* Name)
{
    FPhysicsZone Outside, Inside;
    Inside.Number = 1;
    // The first box is the solid world and the list after it holds the spaces cut into it. Zones 0
    // and 1 both start with the default settings, and the other makers append to these lists.
    return {Name, {MakeBox(FVector(-WORLD_HALF, -WORLD_HALF, -WORLD_HALF), FVector(WORLD_HALF, WORLD_HALF, WORLD_HALF)),
                   {Hall()}}, {Outside, Inside}, {}, {}, {}};
}

FPhysicsMap StepMap(float StepHeight)
{
    FPhysicsMap Map = HallMap("PhysStep");
    // Zone 0 makes this box solid within the hall. A height of 24 fills Z 0 to 24.
    Map.Room.Boxes.push_back({{0.0f, -HALL_HALF_Y, FLOOR_Z}, {256.0f, HALL_HALF_Y, FLOOR_Z + StepHeight}, 0});
    return Map;
}

FPhysicsMap LedgeMap(float Drop)
{
    FPhysicsMap Map = HallMap("PhysLedge");
    // The pit has the hall's zone number, so falling over the ledge changes no zone. A Drop of 128
    // puts the lower floor at Z -128.
    Map.Room.Boxes.push_back({{0.0f, -HALL_HALF_Y, FLOOR_Z - Drop}, {HALL_HALF_X, HALL_HALF_Y, FLOOR_Z}, 1});
    return Map;
}

FPhysicsMap RampMap(const FVector& SlopeNormal)
{
    FPhysicsMap Map = HallMap("PhysRamp");
    // The box limits the ramp to 256 high. A normal of (-0.5, 0, 0.866) climbs about 0.577 per
    // unit, so the slope reaches that height near X 443, before the box ends at 512.
    Map.Room.Solids.push_back(
        RampSolid(FVector(0.0f, -HALL_HALF_Y, FLOOR_Z), FVector(512.0f, HALL_HALF_Y, FLOOR_Z + 256.0f), SlopeNormal));
    return Map;
}

FPhysicsMap ZoneMap()
{
    FPhysicsMap Map = HallMap("PhysZones");
    const float Bottom = FLOOR_Z - 256.0f;
    for (uint8_t Zone = 2; Zone <= 4; Zone++)
    {
        const float X = -768.0f + 512.0f * (Zone - 2);
        Map.Room.Boxes.push_back({{X, -HALL_HALF_Y, Bottom}, {X + 512.0f, HALL_HALF_Y, FLOOR_Z}, Zone});
    }
    // Fields not set here keep the defaults of FPhysicsZone: the pain zone, for example, has the
    // hall's gravity. Each Number must match a box from the loop above.
    FPhysicsZone Water;
    Water.Number = 2;
    Water.bWater = true;
    Water.Gravity = FVector(0.0f, 0.0f, -450.0f);
    Water.FluidFriction = 2.4f;
    Water.TerminalVelocity = 250.0f;
    FPhysicsZone Pain;
    Pain.Number = 3;
    Pain.bPain = true;
    Pain.DamageType = "Burned";
    FPhysicsZone Launch;
    Launch.Number = 4;
    Launch.bLaunch = true;
    Launch.Velocity = FVector(0.0f, 0.0f, 800.0f);
    Launch.GroundFriction = 4.0f;
    Map.Zones.insert(Map.Zones.end(), {Water, Pain, Launch});
    return Map;
}

FPhysicsMap OutsideMap()
{
    FPhysicsMap Map = HallMap("PhysOutside");
    // ZONE_OUTSIDE rather than 0, since a box numbered 0 would be solid instead of open space.
    Map.Room.Boxes.push_back({{-128.0f, -128.0f, FLOOR_Z - 1024.0f}, {128.0f, 128.0f, FLOOR_Z}, ZONE_OUTSIDE});
    return Map;
}

FPhysicsMap LadderMap()
{
    FPhysicsMap Map = HallMap("PhysLadder");
    // Both corners have the same X, which makes the patch a flat rectangle in the plane of the
    // wall. FMapMaker::Make gives it the ladder texture.
    Map.Room.Patches.push_back({{HALL_HALF_X, -64.0f, FLOOR_Z}, {HALL_HALF_X, 64.0f, FLOOR_Z + 384.0f}});
    return Map;
}

FPhysicsMap MoverMap()
{
    FPhysicsMap Map = HallMap("PhysMover");
    // With a half-height of 16 and its centre at Z 16, the lift rests on the floor with its top at
    // 32. Key 1 raises that top to 288.
    Map.Movers.push_back({{512.0f, 0.0f, FLOOR_Z + 16.0f},
                          {64.0f, 64.0f, 16.0f},
                          {FVector(), FVector(0.0f, 0.0f, 256.0f)},
                          {FRotator(), FRotator()}});
    return Map;
}

FPhysicsMap PillarMap()
{
    FPhysicsMap Map = HallMap("PhysPillar");
    Map.Room.Boxes.push_back({{-64.0f, -64.0f, FLOOR_Z}, {64.0f, 64.0f, FLOOR_Z + HALL_HEIGHT}, 0}); // solid
    return Map;
}

std::vector<FPhysicsMap> EveryPhysicsMap()
{
    return {StepMap(24.0f), LedgeMap(128.0f),          RampMap(FVector(-0.5f, 0.0f, std::sqrt(0.75f))),
            ZoneMap(),      OutsideMap(),              LadderMap(),
            MoverMap()};
}

int32_t AddNavGrid(FPhysicsMap& Map, const FVector& Corner, int32_t Columns, int32_t Rows, float Spacing)
{
    // Nodes already in the map shift the grid's indices, so a map can take several grids, each
    // addressed from its own returned index.
    const int32_t First = static_cast<int32_t>(Map.Nodes.size());
    for (int32_t Row = 0; Row < Rows; Row++)
    {
        for (int32_t Column = 0; Column < Columns; Column++)
        {
            FNavNode Node;
            Node.Location = Corner + FVector(Column * Spacing, Row * Spacing, 0.0f);
            Map.Nodes.push_back(Node);
        }
    }
    for (int32_t Row = 0; Row < Rows; Row++)
    {
        for (int32_t Column = 0; Column < Columns; Column++)
        {
            // Linking only to the next column and the next row visits each neighbouring pair once.
            // A grid of 3 columns and 2 rows has 4 pairs along X and 3 along Y, hence 14 links.
            const int32_t Node = First + Row * Columns + Column;
            if (Column + 1 < Columns)
                AddNavLinks(Map, Node, Node + 1);
            if (Row + 1 < Rows)
                AddNavLinks(Map, Node, Node + Columns);
        }
    }
    return First;
}

void AddNavLinks(FPhysicsMap& Map, int32_t A, int32_t B, int32_t Flags)
{
    FNavLink Link;
    Link.Flags = Flags;
    Link.Start = A;
    Link.End = B;
    Map.Links.push_back(Link);
    // The list holds a copy of the first link, so the same object can be turned round for the way
    // back. Distance stays negative and is measured when the level is built.
    std::swap(Link.Start, Link.End);
    Map.Links.push_back(Link);
}

ULevel* BuildPhysicsMap(const FPhysicsMap& Map, const char* PackageName)
{
    return FMapMaker(Map, PackageName).Make();
}

std::filesystem::path SavePhysicsMap(const FFixtureGame& Game, ULevel* Level, const std::string& Name)
{
    const std::filesystem::path File = Game.System() / ".." / "Maps" / (Name + ".vxm");
    FStringOutputDevice Errors;
    // A failed save is recorded without ending the test, and the path is returned all the same.
    if (!UObject::SavePackage(Level->GetOuter(), nullptr, RF_Public, File.c_str(), &Errors, nullptr))
        ADD_FAILURE() << "cannot save " << File << ": " << *Errors;
    return File;
}

ULevel* LoadPhysicsMap(const std::filesystem::path& File)
{
    // The name must be the one FMapMaker::Make gives the level.
    UObject* Level = UObject::LoadObject(ULevel::StaticClass(), nullptr, "MyLevel", File.c_str(), 0, nullptr);
    return static_cast<ULevel*>(KeepForTest(Level));
}

void LoadPhysicsPackages(FFixtureGame& Game)
{
    // A failed assertion leaves only this function, so PHYSICS_TEST checks for fatal failures
    // before it runs the body.
    ASSERT_EQ(Game.Load("Engine"), "");
    ASSERT_EQ(Game.Load("TestGame"), "");
}

FPhysicsLevel::FPhysicsLevel(const FFixtureGame& Game, const FPhysicsMap& Map)
{
    // Each level of a run has packages of its own names.
    static int32_t Made = 0;
    // The first level keeps the plain name and later ones are numbered from 2, whatever their map:
    // PhysStep, then PhysLedge2.
    const std::string Name = Map.Name + (Made++ ? std::to_string(Made) : "");
    // The suffix keeps the package built in memory apart from the one loaded from the file.
    ULevel* Built = BuildPhysicsMap(Map, (Name + "Built").c_str());
    Level = LoadPhysicsMap(SavePhysicsMap(Game, Built, Name));
    // Info stays null here, and the destructor then has nothing to undo.
    if (!Level)
        return;
    Info = Level->GetLevelInfo();
    RegisterEngineEventNames();
    Level->Engine = MakeFixtureObject<UGameEngine>("PhysicsEngine");
    Level->Engine->DefaultPrimitive = MakeFixtureObject<UPrimitive>("Cylinder");
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (AActor* Actor = Level->Actors(i))
        {
            Actor->Level = Info;
            // The state frame has to exist before its probe mask can be set below.
            Actor->CreateStateFrame();
            // Nodes and items probe only the events their classes declare, as in play.
            if (Actor->IsA(ANavigationPoint::StaticClass()) || Actor->IsA(AInventory::StaticClass()))
                Actor->GetStateFrame()->ProbeMask = Actor->GetClass()->ProbeMask;
        }
    }
    Info->bPlayBegun = 1;
    Level->SetActorCollision(1);
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (AActor* Actor = Level->Actors(i))
            Level->UpdateActorZone(Actor, 1, 1);
    }
    Level->SetBrushTracker(NewMovingBrushTracker(Level));
}

FPhysicsLevel::~FPhysicsLevel()
{
    if (Level)
    {
        // Taken down in the reverse order of the constructor: first the tracker, then the
        // collision.
        Level->SetBrushTracker(nullptr);
        Level->SetActorCollision(0);
    }
}

AZoneInfo* FPhysicsLevel::Zone(uint8_t Number) const
{
    AZoneInfo* Found = Level->Model->Zones[Number].ZoneActor;
    return Found ? Found : Info;
}

ANavigationPoint* FPhysicsLevel::Node(int32_t Index) const
{
    for (ANavigationPoint* Node = Info->NavigationPointList; Node; Node = Node->nextNavigationPoint)
    {
        // The index counts down along the chain, and one past its end gives null.
        if (Index-- == 0)
            return Node;
    }
    return nullptr;
}

AMover* FPhysicsLevel::Mover(int32_t Index) const
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        // The index drops only when the cast succeeds, so other actors and empty slots between the
        // movers do not count.
        if (auto* Found = Cast<AMover>(Level->Actors(i)); Found && Index-- == 0)
            return Found;
    }
    return nullptr;
}
