// BSP models as data: construction and maintenance, the package form at versions 73 and 61
// (written by the package writer and read back, checked by the independent python reader),
// and damaged models that the loader refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "../LoadErrorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "FStringOutputDevice.h"
#include "VoLinker.h"
#include "VoActor.h"
#include "VoModel.h"

namespace
{
// Builds a 16 by 16 square centred on the Z axis at the given height, its normal along +Z. It sets
// the first four vertices and no others, so a caller that raises NumVertices relies on the
// polygon's remaining slots.
FPoly Square(float Z, uint32_t Flags)
{
    FPoly Poly;
    Poly.NumVertices = 4;
    Poly.Vertices[0] = FVector(-8, -8, Z);
    Poly.Vertices[1] = FVector(8, -8, Z);
    Poly.Vertices[2] = FVector(8, 8, Z);
    Poly.Vertices[3] = FVector(-8, 8, Z);
    Poly.Normal = FVector(0, 0, 1);
    Poly.PolyFlags = Flags;
    Poly.iSurfLink = 3;
    // Negative on purpose: ExpectSameArrays looks for -2 in the loaded polygon, so a pan that lost
    // its sign on the way through the file would show.
    Poly.PanU = -2;
    return Poly;
}

// A pillar room in a package of its own, with a polygon list, light data and flags that
// loading changes.
struct FSavedRoom
{
    UPackage* Package;
    UModel* Model;

    // Constructs the model as a public object named "Room". Both matter later: Save asks for
    // objects with RF_Public, and LoadModel finds the model in the loaded package by that name.
    explicit FSavedRoom(const char* PackageName = "BspTest")
        : Package(UObject::FindOrCreatePackage(nullptr, PackageName)),
          Model(static_cast<UModel*>(KeepForTest(UObject::ConstructObject(UModel::StaticClass(), Package,
                                                                          FName("Room"), RF_Public, nullptr, GError))))
    {
        BuildRoomModel(*Model, PillarRoom());
        // A new model's Polys is null; clearing gives it the list that the AddItem calls below
        // write to, so this has to come before them. The room is then built again into the cleared
        // model.
        Model->ClearModel(0, 1);
        BuildRoomModel(*Model, PillarRoom());
        // Flag bit 0 should survive a load and the high bit should not: 0x10000001 is saved and
        // ExpectSameArrays expects 1.
        Model->Polys->Polygons.AddItem(Square(0, 0x10000001));
        FPoly Full = Square(4, 0);
        // The largest polygon a record may hold. The last slot, index 15, gets a recognisable
        // corner, so a loader that stopped short of the sixteenth vertex would fail the check for
        // Z = 4.
        Full.NumVertices = FPoly::MAX_VERTICES;
        Full.Vertices[15] = FVector(1, 2, 4);
        Model->Polys->Polygons.AddItem(Full);
        // With every low flag bit set, each of those bits that NF_LOADED_MASK leaves out has
        // something to remove; with zero flags the masking would pass untested.
        Model->Nodes(1).NodeFlags = 0xFF;
        Model->Surfs(0).PolyFlags = 0x10001000;
        // This is the model's one light map, so index 0 is the sole valid one; the "surface light
        // map" damage uses index 1 for that reason. The last value, 8, is the VClamp checked after
        // loading.
        Model->LightMaps.AddItem(FSurfLightMap{0, -1, FVector(1, 2, 3), 0.5f, 0.25f, 16, 8});
        Model->LightBits.AddItem(0xA5);
        Model->SavedWord = 77;
    }

    // Returns an empty string when the package was saved, else the text the save wrote to Errors,
    // so callers compare the result with "" and a failure prints its reason.
    std::string Save(const std::filesystem::path& File)
    {
        FStringOutputDevice Errors;
        return UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr) ? ""
                                                                                                    : *Errors;
    }
};

// Loads a file into a package of another name; null with the error's text when it fails.
UModel* LoadModel(const char* Into, const std::filesystem::path& File, std::string& Error)
{
    UPackage* Copy = LoadPackageInto(Into, File.c_str(), Error);
    // The result is also null when the package loads but holds no model named "Room". The cast
    // relies on FindObject having been given UModel's class.
    return Copy ? static_cast<UModel*>(UObject::FindObject(UModel::StaticClass(), Copy, "Room")) : nullptr;
}

// Compares a loaded model with the FSavedRoom model it came from. Each count is asserted before
// the elements are indexed, because the loops run to the saved count and would read past a shorter
// loaded array. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectSameArrays(const UModel& Saved, const UModel& Loaded)
{
    ASSERT_EQ(Loaded.Nodes.Num(), Saved.Nodes.Num());
    for (int32_t i = 0; i < Saved.Nodes.Num(); i++)
    {
        // Works on a copy, since the saved model must keep its unmasked flags: the test later
        // compares them with what the python reader prints.
        FBspNode Expected = Saved.Nodes(i);
        Expected.NodeFlags &= NF_LOADED_MASK;
        // A comparison of bytes covers every field at once and holds the plane's floats to their
        // exact bits, with no tolerance.
        EXPECT_EQ(std::memcmp(&Loaded.Nodes(i), &Expected, sizeof(FBspNode)), 0) << "node " << i;
    }
    ASSERT_EQ(Loaded.Surfs.Num(), Saved.Surfs.Num());
    for (int32_t i = 0; i < Saved.Surfs.Num(); i++)
    {
        const FBspSurf& A = Saved.Surfs(i);
        const FBspSurf& B = Loaded.Surfs(i);
        EXPECT_EQ(B.PolyFlags, A.PolyFlags & ~FPoly::PF_TRANSIENT);
        EXPECT_EQ(B.Normal, A.Normal);
        EXPECT_EQ(B.BasePoint, A.BasePoint);
        EXPECT_EQ(B.TextureV, A.TextureV);
        EXPECT_EQ(B.LightMap, A.LightMap);
        // PostLoad gave each surface its node: the builder makes one surface per node.
        ASSERT_EQ(B.SurfNodes.Num(), 1);
        EXPECT_EQ(B.SurfNodes(0), i);
    }
    ASSERT_EQ(Loaded.Points.Num(), Saved.Points.Num());
    ASSERT_EQ(Loaded.Vectors.Num(), Saved.Vectors.Num());
    ASSERT_EQ(Loaded.Verts.Num(), Saved.Verts.Num());
    EXPECT_EQ(Loaded.Points(5).Y, Saved.Points(5).Y);
    EXPECT_EQ(Loaded.Verts(7).PointIndex, Saved.Verts(7).PointIndex);
    EXPECT_EQ(Loaded.LeafHulls.Num(), Saved.LeafHulls.Num());
    EXPECT_EQ(Loaded.Leaves.Num(), Saved.Leaves.Num());
    EXPECT_EQ(Loaded.Bounds.Num(), Saved.Bounds.Num());
    EXPECT_EQ(Loaded.NumZones, Saved.NumZones);
    EXPECT_EQ(Loaded.NumSharedSides, Saved.NumSharedSides);
    EXPECT_EQ(Loaded.Zones[1].Connectivity, Saved.Zones[1].Connectivity);
    // From here several expected values are literals set in FSavedRoom's constructor, so a change
    // there needs the same change here, and a model built any other way would fail.
    ASSERT_EQ(Loaded.LightMaps.Num(), 1);
    EXPECT_EQ(Loaded.LightMaps(0).VClamp, 8);
    EXPECT_EQ(Loaded.LightBits(0), 0xA5);
    EXPECT_EQ(Loaded.RootOutside, 0);
    EXPECT_EQ(Loaded.SavedWord, 77);
    ASSERT_NE(Loaded.Polys, nullptr);
    ASSERT_EQ(Loaded.Polys->Polygons.Num(), 2);
    EXPECT_EQ(Loaded.Polys->Polygons(0).PolyFlags, 1u);
    EXPECT_EQ(Loaded.Polys->Polygons(0).PanU, -2);
    EXPECT_EQ(Loaded.Polys->Polygons(1).NumVertices, FPoly::MAX_VERTICES);
    EXPECT_EQ(Loaded.Polys->Polygons(1).Vertices[15].Z, 4.0f);
}

// The nodes and surfaces as the python reader prints them (tests/tools/vopackage/model.py).
std::string RecordLines(const UModel& Model)
{
    std::string Lines;
    char Line[512];
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FBspNode& N = Model.Nodes(i);
        // Nine significant digits are enough to tell any two floats apart, so equal text means
        // equal planes. The order of fields and the spacing are part of the comparison: the test
        // matches this text with the tool's output as one string. A full line stays under 300
        // characters, well inside the buffer.
        std::snprintf(Line, sizeof(Line), "node %d %.9g %.9g %.9g %.9g %llu %d %d %d %d %d %d %d %d %d %d %d %d %d\n",
                      i, N.Plane.X, N.Plane.Y, N.Plane.Z, N.Plane.W, static_cast<unsigned long long>(N.ZoneMask),
                      N.NodeFlags, N.VertPool, N.Surf, N.Back, N.Front, N.Coplanar, N.CollisionBound,
                      N.RenderBound, N.BackZone, N.FrontZone, N.NumVertices, N.BackLeaf, N.FrontLeaf);
        Lines += Line;
    }
    for (int32_t i = 0; i < Model.Surfs.Num(); i++)
    {
        const FBspSurf& S = Model.Surfs(i);
        std::snprintf(Line, sizeof(Line), "surf %d %u %d %d %d %d %d %d %d %d\n", i, S.PolyFlags, S.BasePoint,
                      S.Normal, S.TextureU, S.TextureV, S.LightMap, S.BrushPoly, S.PanU, S.PanV);
        Lines += Line;
    }
    return Lines;
}

FRESH_ENGINE_TEST(Model, SavesAndLoadsAtVersions73And61)
{
    FFileTestFolder Folder;
    FSavedRoom Room;
    const std::filesystem::path File = Folder / "Room.u";
    ASSERT_EQ(Room.Save(File), "");
    std::string Error;
    UModel* Loaded = LoadModel("Copy", File, Error);
    ASSERT_NE(Loaded, nullptr) << Error;
    ExpectSameArrays(*Room.Model, *Loaded);

    // The python reader decodes the records as stored: flags not yet masked.
    std::string Printed;
    // RunTool gives an empty string on success here, and the tool's output arrives in Printed. The
    // expected text comes from the saved model, not the loaded one, whose flags have been masked.
    ASSERT_EQ(RunTool("bsp_model.py", "records \"" + File.string() + "\"", &Printed), "");
    EXPECT_EQ(Printed, RecordLines(*Room.Model));

    // The same model at version 61, its arrays in database objects that end up empty.
    const std::filesystem::path Old = Folder / "Old.u";
    ASSERT_EQ(RunTool("bsp_model.py", "make61 \"" + File.string() + "\" \"" + Old.string() + "\""), "");
    UModel* FromOld = LoadModel("Old", Old, Error);
    ASSERT_NE(FromOld, nullptr) << Error;
    ExpectSameArrays(*Room.Model, *FromOld);
    int32_t Databases = 0;
    // Walks all live objects and keeps those that share the old model's package, which leaves out
    // the saved room and the first copy. Without the model and its polygon list, five should
    // remain: two UVectors (vectors and points), nodes, surfaces and vertices.
    for (FObjectIterator It; It; ++It)
    {
        if (It->GetOuter() != FromOld->GetOuter() || It->GetClass() == UModel::StaticClass() ||
            It->GetClass() == UPolys::StaticClass())
            continue;
        Databases++;
        if (UBspNodes* Nodes = Cast<UBspNodes>(*It))
        {
            EXPECT_EQ(Nodes->Items.Num(), 0);
        }
        if (UVectors* Vectors = Cast<UVectors>(*It))
        {
            EXPECT_EQ(Vectors->Items.Num(), 0);
        }
    }
    EXPECT_EQ(Databases, 5);
}

// One damage each, done to the model before it is saved: each load fails with its reason.
struct FDamage
{
    // Shown in the trace of a failure; packages and files are named by number instead.
    const char* Name;
    std::function<void(UModel&)> Apply;
};

FRESH_ENGINE_TEST(Model, DamagedModelsAreLoadErrors)
{
    // Where an entry uses an array's Num(), it picks the smallest index that is out of range: with
    // 10 surfaces, 0 to 9 are valid and 10 is refused. This catches a bound that is off by one,
    // which a huge number would not.
    const FDamage Damages[] = {
        {"surface of a node", [](UModel& M) { M.Nodes(2).Surf = M.Surfs.Num(); }},
        {"link back to the root", [](UModel& M) { M.Nodes(M.Nodes.Num() - 1).Back = 0; }},
        {"node with two parents", [](UModel& M) { M.Nodes(M.Nodes.Num() - 1).Coplanar = M.Nodes(0).Front; }},
        {"link past the nodes", [](UModel& M) { M.Nodes(1).Coplanar = M.Nodes.Num(); }},
        {"vertex pool past the vertices", [](UModel& M) { M.Nodes(1).VertPool = M.Verts.Num() - 2; }},
        {"render box", [](UModel& M) { M.Nodes(1).RenderBound = M.Bounds.Num(); }},
        {"zone 64", [](UModel& M) { M.Nodes(1).FrontZone = MAX_ZONES; }},
        {"hull without its end",
         [](UModel& M) {
             // The new hull starts at the current end of LeafHulls, so the hulls already there
             // stay intact.
             M.Nodes(0).CollisionBound = M.LeafHulls.Num();
             // The <= adds one plane more than the limit. Each entry names node 0, which exists,
             // so the length of the list is what is wrong and not a plane in it.
             for (int32_t i = 0; i <= MAX_HULL_PLANES; i++)
                 M.LeafHulls.AddItem(0);
             M.LeafHulls.AddItem(-1);
             // Six values for the hull's box follow the -1, so the record is complete apart from
             // its excess plane.
             for (int32_t i = 0; i < 6; i++)
                 M.LeafHulls.AddItem(0);
         }},
        {"hull plane of no node", [](UModel& M) { M.LeafHulls(M.Nodes(M.Nodes.Num() - 1).CollisionBound) = 99999; }},
        {"hull box cut short",
         [](UModel& M) {
             // A hull with no planes whose -1 is the last entry of the array: the six box values
             // that should follow would lie past the end.
             M.Nodes(0).CollisionBound = M.LeafHulls.Num();
             M.LeafHulls.AddItem(-1);
         }},
        {"surface normal", [](UModel& M) { M.Surfs(0).Normal = M.Vectors.Num(); }},
        {"surface base point", [](UModel& M) { M.Surfs(0).BasePoint = -1; }},
        {"surface light map", [](UModel& M) { M.Surfs(0).LightMap = 1; }},
        {"vertex point", [](UModel& M) { M.Verts(3).PointIndex = M.Points.Num(); }},
        {"back leaf of a node", [](UModel& M) { M.Nodes(1).BackLeaf = M.Leaves.Num(); }},
        {"front leaf of a node", [](UModel& M) { M.Nodes(1).FrontLeaf = -2; }},
        {"leaf light run outside the lights", [](UModel& M) { M.Leaves(0).ActorLights = M.Lights.Num(); }},
        {"leaf volumetric run outside the lights", [](UModel& M) { M.Leaves(0).ViewLights = 0; }},
        {"light map run outside the lights", [](UModel& M) { M.LightMaps(0).FirstLight = 0; }},
    };
    FFileTestFolder Folder;
    int32_t Index = 0;
    for (const FDamage& Damage : Damages)
    {
        SCOPED_TRACE(Damage.Name);
        // Every round needs names of its own, because packages from earlier rounds may still be in
        // memory and FindOrCreatePackage would hand back an existing one.
        const std::string Name = std::to_string(Index++);
        FSavedRoom Room(("Saved" + Name).c_str());
        Damage.Apply(*Room.Model);
        const std::filesystem::path File = Folder / ("Damaged" + Name + ".u");
        // Saving must succeed even though the model is damaged; the refusal under test is the
        // loader's.
        ASSERT_EQ(Room.Save(File), "");
        std::string Error;
        EXPECT_EQ(LoadModel(("Damaged" + Name).c_str(), File, Error), nullptr);
        EXPECT_NE(Error.find("Model"), std::string::npos) << Error;
    }
}

// A zone count past the table is a load error, and the model it was read into keeps a count
// its table holds: until the model is purged, a walk of it (the collector's) reads the table.
FRESH_ENGINE_TEST(Model, AZoneCountPastTheTableLeavesTheModelsCountSound)
{
    FFileTestFolder Folder;
    FSavedRoom Room("SavedZones");
    // A value unlikely to occur elsewhere in the file, used to find where the shared side count is
    // stored.
    const int32_t Marker = 0x5A5A1234;
    Room.Model->NumSharedSides = Marker;
    // The largest count the table holds, so the file is valid until its count is overwritten
    // below.
    Room.Model->NumZones = MAX_ZONES;
    const std::filesystem::path File = Folder / "DamagedZones.u";
    ASSERT_EQ(Room.Save(File), "");
    std::string Bytes = ReadFileBytes(File);
    const size_t At = Bytes.find(std::string(reinterpret_cast<const char*>(&Marker), sizeof(Marker)));
    ASSERT_NE(At, std::string::npos);
    const int32_t TooMany = MAX_ZONES + 2; // the count follows the shared sides
    // Replaces four bytes with four, so the file keeps its length and everything after the count
    // stays at its offset.
    Bytes.replace(At + sizeof(Marker), sizeof(TooMany), reinterpret_cast<const char*>(&TooMany), sizeof(TooMany));
    WriteFileBytes(File, Bytes);

    std::string Error;
    EXPECT_EQ(LoadModel("DamagedZones", File, Error), nullptr);
    EXPECT_NE(Error.find("zones, more than"), std::string::npos) << Error;
    // The failed load leaves its package and model behind, so both can still be looked up by name
    // and the count examined.
    UObject* Package = UObject::FindObject(UPackage::StaticClass(), nullptr, "DamagedZones");
    ASSERT_NE(Package, nullptr);
    auto* Model = static_cast<UModel*>(UObject::FindObject(UModel::StaticClass(), Package, "Room"));
    ASSERT_NE(Model, nullptr);
    EXPECT_LE(Model->NumZones, MAX_ZONES);
}

FRESH_ENGINE_TEST(Model, PolygonRecordsHoldAtMostSixteenVertices)
{
    FPoly Poly = Square(1, 0);
    Poly.NumVertices = FPoly::MAX_VERTICES;
    // Both counts fit in one byte, as 16 does, so overwriting that byte leaves the rest of the
    // record in place. The second checks the lower bound: a test against 16 alone would let -1
    // through.
    for (const uint8_t Count : {uint8_t(17), uint8_t(0x81)}) // 17, and -1 as a packed index
    {
        FObjectArchive Ar;
        Ar << Poly;
        // The vertex count is the first thing in a polygon's record.
        Ar.Bytes[0] = Count;
        Ar.StartLoading();
        FPoly Loaded;
        EXPECT_NE(ThrownTextOf([&] { Ar << Loaded; }).find("vertices"), std::string::npos);
    }
}

FRESH_ENGINE_TEST(Model, NewModelIsClearedAndBoundsComeFromItsPolygons)
{
    UModel* Model = MakeFixtureObject<UModel>("New");
    EXPECT_EQ(Model->RootOutside, 1);
    EXPECT_EQ(Model->NumSharedSides, 4);
    EXPECT_EQ(Model->NumZones, 0);
    EXPECT_EQ(Model->Polys, nullptr);
    EXPECT_EQ(Model->Zones[5].Connectivity, uint64_t(1) << 5);
    EXPECT_EQ(Model->Zones[63].Visibility, ~uint64_t(0));

    // No polygon list, then an empty one: a zero, invalid box; the sphere stays.
    Model->BoundingBox.Max = FVector(1, 1, 1);
    // Stale values are planted first, so the checks show that BuildBounds resets the box and did
    // not merely find it empty.
    Model->BoundingBox.IsValid = 1;
    Model->BoundingSphere.W = 5.0f;
    Model->BuildBounds();
    EXPECT_EQ(Model->BoundingBox.IsValid, 0);
    EXPECT_EQ(Model->BoundingBox.Max.X, 0.0f);
    EXPECT_EQ(Model->BoundingSphere.W, 5.0f);
    Model->ClearModel(1, 1);
    ASSERT_NE(Model->Polys, nullptr);
    EXPECT_EQ(Model->Polys->GetOuter(), Model->GetOuter());
    EXPECT_NE(Model->Polys->GetFlags() & RF_Transactional, 0u);
    Model->BuildBounds();
    EXPECT_EQ(Model->BoundingBox.IsValid, 0);

    // Only the vertices in use count.
    FPoly Low = Square(-3, 0);
    // Slot 4 lies just past the four vertices in use. If it were counted, Max.X would be 100 and
    // not 8.
    Low.Vertices[4] = FVector(100, 100, 100);
    Model->Polys->Polygons.AddItem(Low);
    Model->Polys->Polygons.AddItem(Square(5, 0));
    Model->BuildBounds();
    EXPECT_EQ(Model->BoundingBox.IsValid, 1);
    EXPECT_EQ(Model->BoundingBox.Min.Z, -3.0f);
    EXPECT_EQ(Model->BoundingBox.Max.X, 8.0f);
    // The sphere's centre is the middle of the box: Z runs from -3 to 5, and (-3 + 5) / 2 = 1.
    EXPECT_EQ(Model->BoundingSphere.Z, 1.0f);

    // An owner carries the stored box into the world; the exact render box takes the
    // polygons' own corners.
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    Owner->Location = FVector(100, 0, 0);
    const FBox Moved = Model->GetCollisionBoundingBox(Owner);
    const FBox Corner = Model->BoundingBox.TransformBy(Owner->LocalToWorldCoords());
    EXPECT_EQ(Moved.Min.X, Corner.Min.X);
    EXPECT_EQ(Moved.IsValid, 1);
    EXPECT_EQ(Model->GetRenderBoundingBox(nullptr, 1).Max.Z, 5.0f);
    // The owner is moved along X only, so the top of the exact box must agree with that of the
    // stored box carried into the world.
    EXPECT_EQ(Model->GetRenderBoundingBox(Owner, 1).Max.Z, Moved.Max.Z);
}

FRESH_ENGINE_TEST(Model, ForcedSurfaceNodesAreCountedAndLogged)
{
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    GLog = &Log;
    // The two sides of the limit: 50 is logged as a plain count, 51 as a warning.
    for (const int32_t Forced : {50, 51})
    {
        UModel* Model = MakeFixtureObject<UModel>(Forced == 50 ? "Fifty" : "FiftyOne");
        BuildRoomModel(*Model, PillarHall(200));
        ASSERT_GE(Model->Nodes.Num(), Forced);
        // The builder makes one surface per node, so flagging the surfaces of the first 50 nodes
        // forces exactly 50 nodes. If nodes shared surfaces, later ones would be counted too.
        for (int32_t i = 0; i < Forced; i++)
            Model->Surfs(Model->Nodes(i).Surf).PolyFlags |= PF_ForcedSurfaceNode;
        Model->CountForcedSurfaceNodes();
        EXPECT_EQ(Model->ForcedSurfaceNodes.Num(), Forced);
        EXPECT_EQ(Model->ForcedSurfaceNodes(Forced - 1), Forced - 1);
        ASSERT_FALSE(Log.Texts.empty());
        EXPECT_EQ(Log.Texts.back(), (Forced == 50 ? "MODEL: Number of 'Forced Surface Nodes' = 50"
                                                  : "WARNING: Number of 'Forced Surface Nodes' = 51"));
        // The list is not cleared first.
        Model->CountForcedSurfaceNodes();
        EXPECT_EQ(Model->ForcedSurfaceNodes.Num(), 2 * Forced);
    }
    // GLog has pointed at the local Log until here and would dangle after the test if left so.
    GLog = SavedLog;
}
}
