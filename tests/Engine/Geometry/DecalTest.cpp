// Decals on BSP models made by the test builder: the square's corners, the fallback of a
// direction along the normal, the nodes a square overlaps, spreading onto neighbours that
// meet the surface at a shallow angle, the records of one texture kept together, and
// detaching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoLevel.h"
#include "VoMath.h"
#include "VoModel.h"
#include "VoText.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace ADecalNatives
{
void execAttachDecal(UObject* Context, FFrame& Stack, void* Result);
void execDetachDecal(UObject* Context, FFrame& Stack, void* Result);
}

namespace
{
constexpr double DEGREES = 3.14159265358979323846 / 180.0;

// Every object of a test gets a name of its own: a second object of the same name would
// replace the first.
std::string Unique(const char* Name)
{
    static int32_t Count = 0;
    return std::string(Name) + std::to_string(Count++);
}

void ExpectVector(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

double Dot(const FVector& A, const FVector& B)
{
    return double(A.X) * B.X + double(A.Y) * B.Y + double(A.Z) * B.Z;
}

// The face of a convex solid on plane i: a large square in the plane cut by every other
// plane (inside is Plane.P <= W).
std::vector<FVector> FaceOf(const std::vector<FPlane>& Planes, size_t i)
{
    const FPlane& N = Planes[i];
    const FVector Axis = std::fabs(N.Z) < 0.9f ? FVector(0, 0, 1) : FVector(1, 0, 0);
    const FVector U(N.Y * Axis.Z - N.Z * Axis.Y, N.Z * Axis.X - N.X * Axis.Z, N.X * Axis.Y - N.Y * Axis.X);
    const FVector UN = U * float(1.0 / std::sqrt(Dot(U, U)));
    const FVector VN(N.Y * UN.Z - N.Z * UN.Y, N.Z * UN.X - N.X * UN.Z, N.X * UN.Y - N.Y * UN.X);
    const FVector Centre = N * N.W;
    const float Big = 4096.0f;
    std::vector<FVector> Face = {Centre + UN * Big + VN * Big, Centre - UN * Big + VN * Big,
                                 Centre - UN * Big - VN * Big, Centre + UN * Big - VN * Big};
    for (size_t j = 0; j < Planes.size(); j++)
    {
        if (j == i)
            continue;
        std::vector<FVector> Kept;
        for (size_t k = 0; k < Face.size(); k++)
        {
            const FVector& A = Face[k];
            const FVector& B = Face[(k + 1) % Face.size()];
            const double DA = Dot(Planes[j], A) - Planes[j].W, DB = Dot(Planes[j], B) - Planes[j].W;
            if (DA <= 0)
                Kept.push_back(A);
            if ((DA < 0 && DB > 0) || (DA > 0 && DB < 0))
                Kept.push_back(A + (B - A) * float(DA / (DA - DB)));
        }
        Face = Kept;
    }
    return Face;
}

// A slab whose top is flat for x <= 0 and folds down by Angle for x >= 0: a convex solid
// whose faces are its nodes' polygons. The flat top is one surface of two coplanar nodes,
// split at y = 0; every plane but the slope passes through its surface's base point at the
// origin or the slab's sides.
UModel* FoldedSlab(double Angle)
{
    const float S = float(std::sin(Angle * DEGREES)), C = float(std::cos(Angle * DEGREES));
    const std::vector<FPlane> Planes = {FPlane(0, 0, 1, 0),   FPlane(S, 0, C, 0),    FPlane(-1, 0, 0, 256),
                                        FPlane(1, 0, 0, 256), FPlane(0, -1, 0, 256), FPlane(0, 1, 0, 256),
                                        FPlane(0, 0, -1, 512)};
    FBox Box;
    Box.Min = FVector(-256, -256, -512);
    Box.Max = FVector(256, 256, 0);
    Box.IsValid = 1;
    UModel* Model = MakeFixtureObject<UModel>(Unique("Slab").c_str());
    BuildConvexSolidModel(*Model, Planes, Box);
    for (size_t i = 0; i < Planes.size(); i++)
    {
        std::vector<FVector> Face = FaceOf(Planes, i);
        FBspNode& Node = Model->Nodes(int32_t(i));
        Node.VertPool = Model->Verts.Num();
        Node.NumVertices = uint8_t(Face.size());
        for (const FVector& Point : Face)
            Model->Verts.AddItem(FVert{Model->Points.AddItem(Point), 0});
    }
    // The flat top's y >= 0 half becomes a second node of its surface.
    FBspNode Half = Model->Nodes(0);
    Half.Back = Half.Front = Half.CollisionBound = -1;
    Half.VertPool = Model->Verts.Num();
    Half.NumVertices = 4;
    for (const FVector& Point : {FVector(-256, 0, 0), FVector(0, 0, 0), FVector(0, 256, 0), FVector(-256, 256, 0)})
        Model->Verts.AddItem(FVert{Model->Points.AddItem(Point), 0});
    Model->Nodes(0).Coplanar = Model->Nodes.AddItem(Half);
    const int32_t FlatPool = Model->Nodes(0).VertPool;
    const FVector Lower[4] = {FVector(-256, -256, 0), FVector(0, -256, 0), FVector(0, 0, 0), FVector(-256, 0, 0)};
    for (int32_t i = 0; i < 4; i++)
        Model->Verts(FlatPool + i).PointIndex = Model->Points.AddItem(Lower[i]);
    Model->Nodes(0).NumVertices = 4;
    for (int32_t i = 0; i < Model->Nodes.Num(); i++)
        Model->Surfs(Model->Nodes(i).Surf).SurfNodes.AddItem(i);
    UTexture* Wall = MakeFixtureObject<UTexture>(Unique("Wall").c_str());
    for (int32_t i = 0; i < Model->Surfs.Num(); i++)
        Model->Surfs(i).Texture = Wall;
    return Model;
}

constexpr int32_t FLAT = 0;   // the flat top's surface
constexpr int32_t SLOPE = 1;  // the folded part's surface
constexpr int32_t SECOND_HALF = 7; // the flat top's node for y >= 0

UTexture* SquareTexture(const char* Name, int32_t Size)
{
    UTexture* Texture = MakeFixtureObject<UTexture>(Unique(Name).c_str());
    Texture->USize = Texture->VSize = Size;
    return Texture;
}

// A decal above the slab at (X, Y), tracing straight down (its facing points up).
ADecal* DecalAt(float X, float Y, UTexture* Texture, int32_t Level = 0)
{
    ADecal* Decal = MakeFixtureObject<ADecal>(Unique("Decal").c_str());
    Decal->Location = FVector(X, Y, 64);
    Decal->Rotation = FRotator(16384, 0, 0);
    Decal->DrawScale = 1.0f;
    Decal->Texture = Texture;
    Decal->MultiDecalLevel = Level;
    return Decal;
}

std::vector<int32_t> ListOf(const TArray<int32_t>& Array)
{
    return std::vector<int32_t>(Array.GetData(), Array.GetData() + Array.Num());
}
}

FRESH_ENGINE_TEST(Decal, TheSquareIsTurnedByTheDirectionOrLaidTowardTheBasePoint)
{
    UModel* Model = FoldedSlab(30);
    UTexture* Texture = SquareTexture("Scorch", 32);
    const float H = std::sqrt(0.5f * 32 * 32);
    const float D = H / std::sqrt(2.0f);

    // Along x: the diagonals run along x + y and x - y, half a diagonal from the hit point.
    ADecal* Turned = DecalAt(-100, -50, Texture);
    ASSERT_NE(Model->Surfs(FLAT).Texture, nullptr);
    EXPECT_EQ(Turned->AttachDecal(*Model, 200, FVector(1, 0, 0)), Model->Surfs(FLAT).Texture);
    ASSERT_EQ(ListOf(Turned->SurfList), std::vector<int32_t>{FLAT});
    const FSurfaceDecal& Diagonal = Model->Surfs(FLAT).Decals(0);
    EXPECT_EQ(Diagonal.Actor, Turned);
    ExpectVector(Diagonal.Corners[0], FVector(-100 + D, -50 - D, 0));
    ExpectVector(Diagonal.Corners[1], FVector(-100 + D, -50 + D, 0));
    ExpectVector(Diagonal.Corners[2], FVector(-100 - D, -50 + D, 0));
    ExpectVector(Diagonal.Corners[3], FVector(-100 - D, -50 - D, 0));

    // Along the normal: toward the base point (the origin), the corners on the axes.
    ADecal* Fallback = DecalAt(-100, -50, Texture);
    Fallback->AttachDecal(*Model, 200, FVector(0, 0, 5));
    const FSurfaceDecal& Axes = Model->Surfs(FLAT).Decals(0);
    ASSERT_EQ(Axes.Actor, Fallback);
    const FVector Toward = FVector(100, 50, 0) * float(1.0 / std::sqrt(100.0 * 100 + 50 * 50));
    ExpectVector(Axes.Corners[0], FVector(-100, -50, 0) + Toward * H);
    ExpectVector(Axes.Corners[1], FVector(-100, -50, 0) + FVector(Toward.Y, -Toward.X, 0) * H);
    ExpectVector(Axes.Corners[2], FVector(-100, -50, 0) - Toward * H);

    // A random direction still gives a square of that size in the plane, with its first corner
    // along the Core's random unit vector laid into the plane.
    ADecal* Random = DecalAt(-100, -50, Texture);
    appRandSeed(77);
    Random->AttachDecal(*Model, 200, FVector(0, 0, 0));
    appRandSeed(77);
    const FVector Drawn0 = RandomUnitVector();
    const FVector InPlane = FVector(Drawn0.X, Drawn0.Y, 0) * float(1.0 / std::sqrt(Drawn0.X * Drawn0.X + Drawn0.Y * Drawn0.Y));
    const FSurfaceDecal& Drawn = Model->Surfs(FLAT).Decals(0);
    ASSERT_EQ(Drawn.Actor, Random);
    ExpectVector(Drawn.Corners[0], FVector(-100, -50, 0) + InPlane * H, 1e-2f);
    for (const FVector& Corner : Drawn.Corners)
    {
        EXPECT_NEAR(Corner.Z, 0.0f, 1e-3f);
        EXPECT_NEAR(std::sqrt(Dot(Corner - FVector(-100, -50, 0), Corner - FVector(-100, -50, 0))), H, 1e-2);
    }
}

FRESH_ENGINE_TEST(Decal, NothingIsAttachedWithoutTextureHitOrOnAnAutoPanningSurface)
{
    UModel* Model = FoldedSlab(30);
    UTexture* Texture = SquareTexture("Scorch", 32);

    ADecal* Bare = DecalAt(-100, 0, nullptr);
    EXPECT_EQ(Bare->AttachDecal(*Model, 200, FVector(1, 0, 0)), nullptr);
    const auto& Lines = static_cast<FKeepingDevice*>(GLog)->Texts;
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "AttachDecal: No Texture"), Lines.end());

    ADecal* Short = DecalAt(-100, 0, Texture);
    EXPECT_EQ(Short->AttachDecal(*Model, 32, FVector(1, 0, 0)), nullptr);
    ADecal* Outside = DecalAt(-400, 0, Texture);
    EXPECT_EQ(Outside->AttachDecal(*Model, 200, FVector(1, 0, 0)), nullptr);
    for (const uint32_t Flag : {0x200u, 0x400u})
    {
        Model->Surfs(FLAT).PolyFlags = Flag;
        EXPECT_EQ(DecalAt(-100, 0, Texture)->AttachDecal(*Model, 200, FVector(1, 0, 0)), nullptr);
    }
    EXPECT_EQ(Model->Surfs(FLAT).Decals.Num(), 0);
    EXPECT_EQ(Short->SurfList.Num() + Outside->SurfList.Num(), 0);
}

FRESH_ENGINE_TEST(Decal, TheCoveredNodesAreThoseTheSquareOverlapsCornersIncluded)
{
    UModel* Model = FoldedSlab(30);
    UTexture* Texture = SquareTexture("Scorch", 32);
    ADecal* Across = DecalAt(-100, 0, Texture);
    Across->AttachDecal(*Model, 200, FVector(1, 0, 0));
    EXPECT_EQ(ListOf(Model->Surfs(FLAT).Decals(0).CoveredNodes), (std::vector<int32_t>{0, SECOND_HALF}));
    ADecal* Inside = DecalAt(-100, -100, Texture);
    Inside->AttachDecal(*Model, 200, FVector(1, 0, 0));
    EXPECT_EQ(ListOf(Model->Surfs(FLAT).Decals(0).CoveredNodes), std::vector<int32_t>{0});

    // Exact corners: a square touching the y >= 0 node at one point, and one just short of it.
    const struct
    {
        float Top;
        std::vector<int32_t> Nodes;
    } Cases[] = {{0.0f, {0, SECOND_HALF}}, {-0.5f, {0}}, {20.0f, {0, SECOND_HALF}}, {64.0f, {SECOND_HALF}}};
    for (const auto& Case : Cases)
    {
        const FVector Corners[4] = {FVector(-100, Case.Top, 0), FVector(-80, Case.Top - 20, 0),
                                    FVector(-100, Case.Top - 40, 0), FVector(-120, Case.Top - 20, 0)};
        TArray<int32_t> Nodes;
        ClipDecalToSurface(*Model, Model->Surfs(FLAT), Corners, Nodes);
        EXPECT_EQ(ListOf(Nodes), Case.Nodes) << Case.Top;
    }
    // A square off the surface's nodes overlaps none.
    const FVector Away[4] = {FVector(-600, 0, 0), FVector(-580, 20, 0), FVector(-560, 0, 0), FVector(-580, -20, 0)};
    TArray<int32_t> None;
    ClipDecalToSurface(*Model, Model->Surfs(FLAT), Away, None);
    EXPECT_EQ(None.Num(), 0);
}

FRESH_ENGINE_TEST(Decal, FindNodeContainingPointWalksTheCoplanarChain)
{
    UModel* Model = FoldedSlab(30);
    EXPECT_EQ(Model->FindNodeContainingPoint(0, FVector(-100, -100, 0)), FLAT);
    EXPECT_EQ(Model->FindNodeContainingPoint(0, FVector(-100, 100, 0)), FLAT);
    EXPECT_EQ(Model->FindNodeContainingPoint(0, FVector(-100, 300, 0)), -1);
    EXPECT_EQ(Model->FindNodeContainingPoint(SECOND_HALF, FVector(-100, -100, 0)), -1);
    EXPECT_EQ(Model->FindNodeContainingPoint(-1, FVector(-100, -100, 0)), -1);
}

FRESH_ENGINE_TEST(Decal, TheSquareSpreadsOntoNeighboursAtAShallowAngleOnly)
{
    UTexture* Texture = SquareTexture("Scorch", 32);
    const struct
    {
        double Angle;
        float X;
        int32_t Level;
        std::vector<int32_t> Surfaces;
        int32_t LevelAfter;
    } Cases[] = {
        {30, -10, 0, {FLAT}, 0},        // level 0 traces nothing
        {30, -10, 1, {FLAT, SLOPE}, 1}, // one sample, at the corner opposite c0, over the slope
        {50, -10, 1, {FLAT}, 1},        // a neighbour at 50 degrees is too steep
        {30, -30, 1, {FLAT}, 1},        // the opposite corner stays over the flat part
        {30, -10, 9, {FLAT, SLOPE}, 4}, // level 9 is 4: of 16 samples several meet the slope, once
    };
    for (const auto& Case : Cases)
    {
        UModel* Model = FoldedSlab(Case.Angle);
        ADecal* Decal = DecalAt(Case.X, -100, Texture, Case.Level);
        // Along -x the corner opposite c0 lies on the +x side.
        ASSERT_NE(Decal->AttachDecal(*Model, 200, FVector(-1, 0, 0)), nullptr) << Case.Angle << " " << Case.X;
        EXPECT_EQ(ListOf(Decal->SurfList), Case.Surfaces) << Case.Angle << " " << Case.X << " " << Case.Level;
        EXPECT_EQ(Decal->MultiDecalLevel, Case.LevelAfter);
        if (Case.Surfaces.size() < 2)
            continue;
        // The folded corners lie in the slope's plane (its base point is the origin).
        const FSurfaceDecal& Folded = Model->Surfs(SLOPE).Decals(0);
        EXPECT_EQ(Folded.Actor, Decal);
        EXPECT_FALSE(Folded.CoveredNodes.Num() == 0);
        const FVector& Normal = Model->Vectors(Model->Surfs(SLOPE).Normal);
        for (const FVector& Corner : Folded.Corners)
            EXPECT_NEAR(Dot(Normal, Corner), 0.0, 1e-3);
    }
}

FRESH_ENGINE_TEST(Decal, RecordsOfOneTextureStayTogetherAndDetachingRemovesEachDecalsOwn)
{
    UModel* Model = FoldedSlab(30);
    UTexture* Scorch = SquareTexture("Scorch", 32);
    UTexture* Blood = SquareTexture("Blood", 16);
    ADecal* First = DecalAt(-100, -100, Scorch);
    ADecal* Other = DecalAt(-100, -100, Blood);
    ADecal* Second = DecalAt(-100, -100, Scorch);
    for (ADecal* Decal : {First, Other, Second})
        Decal->AttachDecal(*Model, 200, FVector(1, 0, 0));
    const TArray<FSurfaceDecal>& Decals = Model->Surfs(FLAT).Decals;
    ASSERT_EQ(Decals.Num(), 3);
    EXPECT_EQ(Decals(0).Actor, Second);
    EXPECT_EQ(Decals(1).Actor, First);
    EXPECT_EQ(Decals(2).Actor, Other);

    // Attached twice: two records and the surface listed twice, each pass taking one.
    First->AttachDecal(*Model, 200, FVector(1, 0, 0));
    EXPECT_EQ(ListOf(First->SurfList), (std::vector<int32_t>{FLAT, FLAT}));
    First->DetachDecal(*Model);
    EXPECT_EQ(First->SurfList.Num(), 0);
    ASSERT_EQ(Decals.Num(), 2);
    EXPECT_EQ(Decals(0).Actor, Second);
    EXPECT_EQ(Decals(1).Actor, Other);

    // Nothing to detach, and a list entry naming no surface, change nothing else.
    First->DetachDecal(*Model);
    Other->SurfList.AddItem(9999);
    Other->DetachDecal(*Model);
    EXPECT_EQ(Other->SurfList.Num(), 0);
    ASSERT_EQ(Decals.Num(), 1);
    EXPECT_EQ(Decals(0).Actor, Second);
}

// Runs a decal native on Decal with the argument code, into Result.
void CallDecalNative(FNativeHandler Handler, ADecal* Decal, FScriptAssembler Arguments, void* Result = nullptr)
{
    FScriptBuilder Builder(UObject::GetTransientPackage());
    UFunction* Host = Builder.Function(Builder.Class(Unique("DecalHost").c_str()), "Run");
    Builder.Finish(Host, FScriptAssembler());
    Arguments.EndParms();
    std::vector<uint8_t> Code = Arguments.Bytes();
    FFrame Stack(Decal, Host, Code.data(), nullptr);
    Handler(Decal, Stack, Result);
    EXPECT_EQ(Stack.Code, Code.data() + Code.size());
}

// The natives lay decals on their level's model only while the client's Decals setting is on;
// detaching needs no client.
FRESH_ENGINE_TEST(Decal, TheNativesAttachOnlyWhileTheClientShowsDecals)
{
    UModel* Model = FoldedSlab(30);
    UTexture* Texture = SquareTexture("Scorch", 32);
    auto* Level = MakeFixtureObject<ULevel>("Level");
    Level->Model = Model;
    auto* Info = MakeFixtureObject<ALevelInfo>("Info");
    Info->XLevel = Level;
    ADecal* Decal = DecalAt(-100, -50, Texture);
    Decal->Level = Info;
    const auto Attach = [&](FScriptAssembler Arguments) {
        UTexture* Result = Texture;
        CallDecalNative(ADecalNatives::execAttachDecal, Decal, Arguments, &Result);
        return Result;
    };
    const FScriptAssembler AlongX = FScriptAssembler().FloatConst(200).VectorConst(1, 0, 0);

    EXPECT_EQ(Attach(AlongX), nullptr) << "no engine";
    auto* Engine = MakeFixtureObject<UGameEngine>("Engine");
    Level->Engine = Engine;
    EXPECT_EQ(Attach(AlongX), nullptr) << "no client";
    Engine->Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    EXPECT_EQ(Attach(AlongX), nullptr) << "decals off";
    EXPECT_EQ(Model->Surfs(FLAT).Decals.Num(), 0);

    Engine->Client->Decals = 1;
    EXPECT_EQ(Attach(AlongX), Model->Surfs(FLAT).Texture);
    ExpectVector(Model->Surfs(FLAT).Decals(0).Corners[0], FVector(-100, -50, 0) + FVector(1, -1, 0) * 16.0f);
    EXPECT_EQ(Attach(FScriptAssembler().FloatConst(200).Nothing()), Model->Surfs(FLAT).Texture) << "random";
    EXPECT_EQ(ListOf(Decal->SurfList), (std::vector<int32_t>{FLAT, FLAT}));

    Engine->Client->Decals = 0;
    CallDecalNative(ADecalNatives::execDetachDecal, Decal, FScriptAssembler());
    EXPECT_EQ(Decal->SurfList.Num(), 0);
    EXPECT_EQ(Model->Surfs(FLAT).Decals.Num(), 0);
}
