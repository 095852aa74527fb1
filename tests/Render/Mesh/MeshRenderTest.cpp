// The vertex mesh draw: view rejection, hidden and mirrored triangles, fatness, the passes of
// an alpha-blended mesh, particles, damaged index data; and the triangle output's clip, clamp
// and sorts; the attach points of the debug display.
#include <cstring>
#include <functional>

#include "../MeshRenderSupport.h"
#include "Client/LazyMemoryArchive.h"
#include "Client/CanvasTestSupport.h"
#include "State/VoRenderStats.h"
#include "VoClientClasses.h"
#include "VoMeshIndexVerdict.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"
#include "Y3DEngineFrames.h"
#include "Y3DMesh.h"

namespace
{
constexpr uint32_t LIT = 0x4000;

int32_t Count(const UTestRenderDevice& Device, const char* Slot)
{
    return static_cast<int32_t>(Device.RecordsOf(Slot).size());
}
} // namespace

RENDER_TEST(MeshRender, AMeshWhollyLeftOfTheViewDrawsNothingButCountsAndStillFeedsTheTracedScene)
{
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    Scene.Actor->Location = FVector(100.0f, 400.0f, 64.0f);
    for (UBOOL Tracing : {0, 1})
    {
        Scene.Scene().Device->Records.clear();
        Scene.Scene().Device->bTraceShadows = Tracing;
        GRenderStats.MeshCount = 0;
        Scene.Draw(LIT);
        EXPECT_TRUE(Scene.Drawn.empty());
        EXPECT_EQ(GRenderStats.MeshCount, 1);
        EXPECT_EQ(Count(*Scene.Scene().Device, "AddTraceMesh"), Tracing);
    }
}

RENDER_TEST(MeshRender, AnInvisibleTriangleIsNeverDrawnYetCounted)
{
    FMeshScene Scene(Game);
    UMesh* Mesh = Scene.Mesh(TetrahedronShape());
    Scene.Draw(LIT);
    const size_t Before = Scene.Drawn.size();
    ASSERT_GT(Before, 0u);
    for (int32_t t = 0; t < Mesh->Triangles.Num(); t++)
        Mesh->Triangles(t).PolyFlags = 0x1;
    Scene.Drawn.clear();
    GRenderStats.MeshPolyCount = 0;
    Scene.Draw(LIT);
    EXPECT_TRUE(Scene.Drawn.empty());
    EXPECT_EQ(GRenderStats.MeshPolyCount, 4); // every triangle escapes the back-face cull
}

RENDER_TEST(MeshRender, AMirrorFrameCullsTheOppositeFacesAndReversesTheCorners)
{
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    std::vector<std::vector<FVector>> Plain, Mirrored;
    for (float Mirror : {1.0f, -1.0f})
    {
        Scene.Drawn.clear();
        Scene.InFrame([&](FSceneFrame& Frame) {
            Frame.MirrorSign = Mirror;
            Scene.Scene().Render->RenderMeshActor(nullptr, &Frame, Scene.Actor, nullptr, &Frame.WorldToView, nullptr,
                                                  nullptr, LIT);
        });
        for (const auto& P : Scene.Drawn)
        {
            (Mirror > 0 ? Plain : Mirrored).emplace_back();
            for (const FTransVertex& C : P.Corners)
                (Mirror > 0 ? Plain : Mirrored).back().push_back(C.ViewPoint);
        }
    }
    EXPECT_EQ(Plain.size() + Mirrored.size(), 12u);
    // The winding on screen stays the device's: each mirrored triangle is a back face whose
    // first and third corners changed places, so it too turns the way the plain ones do.
    const auto Turn = [](const std::vector<FVector>& T) { return Dot(T[0], Cross(T[1], T[2])); };
    for (const auto& T : Plain)
        for (const auto& M : Mirrored)
            EXPECT_EQ(Turn(T) > 0, Turn(M) > 0);
}

RENDER_TEST(MeshRender, FatnessMovesVerticesAlongTheirNormals)
{
    const struct
    {
        uint8_t Fatness;
        float Move;
    } Cases[] = {{0, -8.0f}, {128, 0.0f}, {255, 7.9375f}};
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    Scene.Draw(LIT);
    const std::vector<FMeshScene::FDrawnPolygon> Neutral = Scene.Drawn;
    ASSERT_FALSE(Neutral.empty());
    for (const auto& Case : Cases)
    {
        Scene.Actor->Fatness = Case.Fatness;
        EXPECT_EQ(MeshFatness(*Scene.Actor), Case.Move);
        Scene.Drawn.clear();
        Scene.Draw(LIT);
        ASSERT_EQ(Scene.Drawn.size(), Neutral.size());
        // Each corner moves along its unit normal: that far, outward or inward.
        for (size_t k = 0; k < 3; k++)
        {
            const FTransVertex& Fat = Scene.Drawn[0].Corners[k];
            const FVector Moved = Fat.ViewPoint - Neutral[0].Corners[k].ViewPoint;
            EXPECT_NEAR(Dot(Moved, FVector(Fat.Normal.X, Fat.Normal.Y, Fat.Normal.Z)), Case.Move, 0.02f);
            EXPECT_NEAR(Moved.Size(), std::fabs(Case.Move), 0.02f);
        }
    }
}

// Every drawn corner's normal plane runs through its posed point: W is the normal dotted with
// the view point before fatness moves it (in float, left to right, where none does), and the
// normal has unit length to the table's precision; for meshes whose visible vertices come in
// whole fours and with a tail.
RENDER_TEST(MeshRender, EveryDrawnCornersNormalPlaneRunsThroughItsPoint)
{
    FMeshScene Scene(Game);
    for (const FMeshShape& Shape : {CubeShape(), TetrahedronShape(), CubeShape(20)})
        for (const uint8_t Fatness : {uint8_t{128}, uint8_t{0}, uint8_t{255}})
        {
            SCOPED_TRACE(testing::Message() << Shape.Verts.size() << " vertices, fatness " << int{Fatness});
            Scene.Mesh(Shape);
            Scene.Actor->Fatness = Fatness;
            Scene.Actor->Rotation = FRotator(3000, 5000 + Fatness, 0);
            Scene.Drawn.clear();
            Scene.Draw(LIT);
            ASSERT_FALSE(Scene.Drawn.empty());
            for (const auto& P : Scene.Drawn)
            {
                ASSERT_EQ(P.Corners.size(), 3u); // inside every side: the mesh's own vertices
                for (const FTransVertex& C : P.Corners)
                {
                    const FPlane& N = C.Normal;
                    const FVector& V = C.ViewPoint;
                    const float Along = N.X * V.X + N.Y * V.Y + N.Z * V.Z;
                    if (Fatness == 128)
                        EXPECT_EQ(N.W, Along);
                    else
                        EXPECT_NEAR(N.W, Along - MeshFatness(*Scene.Actor), 0.05f);
                    EXPECT_NEAR(N.X * N.X + N.Y * N.Y + N.Z * N.Z, 1.0f, 0.01f);
                }
            }
        }
}

RENDER_TEST(MeshRender, AnAlphaMeshDrawsTwiceUnlessTheDeviceRefusesTheColourScale)
{
    FMeshScene Scene(Game);
    Scene.Mesh(TetrahedronShape());
    Scene.Actor->ScaleGlow = 0.75f;
    UTestRenderDevice& Device = *Scene.Scene().Device;
    for (UBOOL Refuse : {0, 1})
    {
        Device.Records.clear();
        Scene.Drawn.clear();
        Device.bRefuseColorScale = Refuse;
        Scene.Draw(LIT | 0x20000);
        const auto Scales = Device.RecordsOf("SetColorScale");
        ASSERT_FALSE(Scene.Drawn.empty());
        if (Refuse)
        {
            ASSERT_EQ(Scales.size(), 1u);
            EXPECT_EQ(Scales[0].Args[0], 0.0);
            for (const auto& P : Scene.Drawn)
                EXPECT_EQ(P.PolyFlags & (0x4 | 0x20000 | 0x80000000), 0x4u);
            continue;
        }
        ASSERT_EQ(Scales.size(), 2u);
        EXPECT_EQ(Scales[0].Args[0], 0.0);
        EXPECT_EQ(Scales[1].Args[0], 0.75);
        const size_t Half = Scene.Drawn.size() / 2;
        ASSERT_EQ(Scene.Drawn.size(), 2 * Half);
        for (size_t i = 0; i < Scene.Drawn.size(); i++)
            EXPECT_EQ(Scene.Drawn[i].PolyFlags & (0x20000 | 0x80000000), i < Half ? 0x80020000u : 0x20000u);
    }
}

// The verdict on a mesh's indices is kept between draws: each damage below is made in place
// between draws, as native code must, with the verdict forgotten; the mesh repaired the same
// way draws again.
RENDER_TEST(MeshRender, AMeshWithDamagedIndicesIsNotDrawn)
{
    FMeshScene Scene(Game);
    UMesh* Mesh = Scene.Mesh(TetrahedronShape());
    Mesh->Triangles(2).VertexIndex[1] = 4; // past the frame's vertices
    Scene.Draw(LIT);
    EXPECT_TRUE(Scene.Drawn.empty());
    Mesh->Triangles(2).VertexIndex[1] = 3;
    Mesh->VertexLinks(0) = 9; // past the triangles
    ForgetMeshIndexVerdict(*Mesh);
    Scene.Draw(LIT);
    EXPECT_TRUE(Scene.Drawn.empty());
    const struct
    {
        const char* Name;
        std::function<void(UMesh&, bool)> Damage; // true damages, false repairs
    } Cases[] = {
        {"corner past the vertices", [](UMesh& M, bool D) { M.Triangles(2).VertexIndex[1] = D ? 4 : 3; }},
        {"link past the triangles", [](UMesh& M, bool D) { M.VertexLinks(0) = D ? 9 : 0; }},
        {"negative link", [](UMesh& M, bool D) { M.VertexLinks(1) = D ? -1 : 1; }},
        {"links past the link array", [](UMesh& M, bool D) { M.Connections(3).ConnectValueA = D ? 4 : 3; }},
    };
    Mesh->VertexLinks(0) = 0;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        for (const bool Damaged : {true, false})
        {
            Case.Damage(*Mesh, Damaged);
            ForgetMeshIndexVerdict(*Mesh);
            Scene.Drawn.clear();
            Scene.Draw(LIT);
            Scene.Drawn.clear(); // the second draw answers from the kept verdict
            Scene.Draw(LIT);
            EXPECT_EQ(Scene.Drawn.empty(), Damaged);
        }
    }
}

// Loading a mesh replaces its indices: a mesh drawn before is checked again, and a damaged
// load is refused where a sound one draws.
RENDER_TEST(MeshRender, AMeshLoadedAnewIsCheckedAnew)
{
    FMeshScene Scene(Game);
    Scene.Actor->MultiSkins[0] = Scene.Skin; // the memory archive keeps no object references
    for (const bool Damaged : {false, true})
    {
        SCOPED_TRACE(Damaged);
        UMesh* Mesh = Scene.Mesh(TetrahedronShape());
        Scene.Drawn.clear();
        Scene.Draw(LIT);
        ASSERT_FALSE(Scene.Drawn.empty());
        UMesh* Stored = MakeFixtureObject<UMesh>(Damaged ? "DamagedTetrahedron" : "SoundTetrahedron");
        FillShapeMesh(*Stored, TetrahedronShape(), Scene.Skin);
        if (Damaged)
            Stored->Triangles(0).VertexIndex[2] = 7;
        FLazyMemoryArchive Saved(73);
        Stored->Serialize(Saved);
        FLazyMemoryArchive Loading(Saved.Bytes.data(), Saved.Bytes.size(), 73);
        Mesh->Serialize(Loading);
        Scene.Drawn.clear();
        Scene.Draw(LIT);
        EXPECT_EQ(Scene.Drawn.empty(), Damaged);
    }
}

RENDER_TEST(MeshRender, ParticlesBySkinAgeTakeTheMultiSkinOfTheirVertexNumber)
{
    FMeshScene Scene(Game);
    FMeshShape Shape;
    for (int32_t i = 0; i < 7; i++)
        Shape.Verts.push_back(FVector(0.0f, float(8 * i - 24), 0.0f));
    Scene.Mesh(Shape);
    Scene.Actor->bMeshParticles = 1;
    Scene.Actor->bParticleSkinByAge = 1;
    Scene.Actor->Texture = Scene.Skin;
    UTexture* Fifth = MakeWorldTexture("FifthSkin", 3);
    Scene.Actor->MultiSkins[5] = Fifth; // vertex 5: ceil(floor(55 / 4) / 3) mod 8 = 5; the other slots are empty
    Scene.Draw(LIT);
    const auto Tiles = Scene.Scene().Device->RecordsOf("DrawTile");
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_EQ(Tiles[0].Args[6], Fifth->USize); // the whole texture: UL
}

RENDER_TEST(MeshRender, TriangleClipAndClamp)
{
    FMeshScene Scene(Game);
    Scene.InFrame([&](FSceneFrame& Frame) {
        FTextureInfo Info;
        const auto Make = [&](float X, float Y, float Z) {
            auto* V = new (GMem.PushBytes(sizeof(FTransVertex), 8)) FTransVertex;
            V->ViewPoint = FVector(X, Y, Z);
            ComputeOutCode(*V, Frame);
            if (!V->Outcode)
                ProjectVertex(*V, Frame);
            return V;
        };
        const struct
        {
            FVector A, B, C;
            size_t Corners;
        } Cases[] = {
            {FVector(-150, 0, 100), FVector(50, -20, 100), FVector(50, 20, 100), 4},  // the left edge
            {FVector(-200, -200, 100), FVector(60, -60, 100), FVector(-60, 60, 100), 5}, // left and top
            {FVector(-150, 0, 100), FVector(-160, 10, 100), FVector(-170, -5, 100), 0}, // all left
        };
        for (const auto& Case : Cases)
        {
            // The corners clipping makes come from stack memory that held other bytes before.
            FMemoryMark Dirty(GMem);
            std::memset(GMem.PushBytes(8192, 8), 0xAB, 8192);
            Dirty.Pop();
            Scene.Drawn.clear();
            FTransVertex* Corners[3] = {Make(Case.A.X, Case.A.Y, Case.A.Z), Make(Case.B.X, Case.B.Y, Case.B.Z),
                                        Make(Case.C.X, Case.C.Y, Case.C.Z)};
            DrawMeshTriangle(&Frame, Info, nullptr, Corners, 0x4 | 0x20000 | 0x80000000);
            if (!Case.Corners)
            {
                EXPECT_TRUE(Scene.Drawn.empty());
                continue;
            }
            ASSERT_EQ(Scene.Drawn.size(), 1u);
            EXPECT_EQ(Scene.Drawn[0].Corners.size(), Case.Corners);
            EXPECT_EQ(Scene.Drawn[0].PolyFlags, 0x4u | 0x2000000u);
            for (const FTransVertex& C : Scene.Drawn[0].Corners)
            {
                EXPECT_FALSE(std::signbit(C.PixelX));
                EXPECT_LE(C.PixelX, Frame.FloatX);
                EXPECT_FALSE(std::signbit(C.PixelY));
                EXPECT_EQ(C.Outcode, 0) << "every corner handed to the device lies inside the frame";
            }
        }
        // A corner at -0.0 is clamped to +0.0; one exactly at FloatX stays.
        FTransVertex* Edge[3] = {Make(0, 0, 100), Make(10, 0, 100), Make(0, 10, 100)};
        Edge[0]->PixelX = -0.0f;
        Edge[1]->PixelX = Frame.FloatX;
        Scene.Drawn.clear();
        DrawMeshTriangle(&Frame, Info, nullptr, Edge, 0x100);
        ASSERT_EQ(Scene.Drawn.size(), 1u);
        bool SawZero = false, SawEdge = false;
        for (const FTransVertex& C : Scene.Drawn[0].Corners)
        {
            SawZero |= C.PixelX == 0.0f && !std::signbit(C.PixelX);
            SawEdge |= C.PixelX == Frame.FloatX;
        }
        EXPECT_TRUE(SawZero);
        EXPECT_TRUE(SawEdge);
    });
}

TEST(MeshRender, DepthSortsPutTheFarthestFirst)
{
    FTransVertex P[3];
    P[0].ViewPoint.Z = 10.0f;
    P[1].ViewPoint.Z = 10.4f;
    P[2].ViewPoint.Z = 20.0f;
    FTransVertex* Points[3] = {&P[0], &P[1], &P[2]};
    SortPointsByDepth(Points, 3);
    EXPECT_EQ(Points[0], &P[2]);

    std::vector<FMeshSortKey> Keys;
    for (int32_t i = 0; i < 40; i++)
        Keys.push_back({nullptr, (i * 37) % 23 - 11});
    SortTrianglesByDepth(Keys.data(), static_cast<int32_t>(Keys.size()));
    for (size_t i = 1; i < Keys.size(); i++)
        EXPECT_GE(Keys[i - 1].Key, Keys[i].Key);
}

// The level info's debug bit 0x40: each attach point of the mesh's animation-library mesh as
// three lines 10 long, red, green and blue, from where the engine places the point in the
// world, and the pen left beside its projection for the name.
RENDER_TEST(MeshRender, AttachPointsShowAsThreeAxesBesideTheirNames)
{
    FMeshScene Scene(Game);
    UMesh* Mesh = Scene.Mesh(CubeShape());
    auto* Skeletal = new Y3DMESH; // the mesh's to free
    const Y3DVECT3 Offsets[2] = {{0, 0, 0}, {4, -6, 8}};
    for (int32_t i = 0; i < 2; i++)
    {
        Y3DATTACHPT Point;
        Point.Name = i ? "Hand" : "Root";
        Point.Kind = Y3DATTACH_Fixed;
        Point.Offset.SetTranslation(Offsets[i]);
        Skeletal->AttachPoints.Add(Point);
    }
    Mesh->SkeletalMesh = Skeletal;
    AActor& A = *Scene.Actor;
    A.Rotation = FRotator(0, 8192, 0);
    ALevelInfo* Info = A.Level;
    UCanvas* Canvas = Scene.Scene().Viewport->Canvas;
    Canvas->RenderPtr = Scene.Scene().Render; // as the game engine's draw sets it
    Canvas->DrawStyle = 1;
    Canvas->ClipWidth = Canvas->ClipHeight = 10000.0f; // names anywhere on the frame
    UFont* Font = FCanvasScene::MakeFont("AttachFont");
    const struct
    {
        int32_t Flag;
        UFont* Font;
        size_t Lines;
        const char* Names;
    } Cases[] = {{0x40, Font, 6, "RootHand"}, {0x40, nullptr, 6, ""}, {0, Font, 0, ""}}; // no font: no names
    for (const auto& Case : Cases)
    {
        Info->UnHideFlag = Case.Flag;
        Canvas->PresetFonts[0] = Case.Font;
        Canvas->TintColor = FColor(10, 20, 30, 40);
        Scene.Scene().Device->Records.clear();
        Scene.Draw();
        const auto Lines = Scene.Scene().Device->RecordsOf("Draw3DLine");
        ASSERT_EQ(Lines.size(), Case.Lines) << "UnHideFlag " << Case.Flag;
        for (size_t n = 0; n < Lines.size(); n++)
        {
            const std::vector<double>& Args = Lines[n].Args; // colour (4), flags, start, end
            const size_t Axis = n % 3;
            Y3DTRMATRIX Offset;
            Offset.SetTranslation(Offsets[n / 3]);
            FVector Where;
            FRotator Turn;
            Y3DMatrixToWorldLocRot(Offset, Y3DActorPlacement(A), &Where, &Turn);
            for (size_t c = 0; c < 3; c++)
            {
                EXPECT_EQ(Args[c], c == Axis ? 1.0 : 0.0) << "line " << n;
            }
            EXPECT_EQ(Args[4], 2.0);
            const FVector Start{static_cast<float>(Args[5]), static_cast<float>(Args[6]), static_cast<float>(Args[7])};
            const FVector End{static_cast<float>(Args[8]), static_cast<float>(Args[9]), static_cast<float>(Args[10])};
            EXPECT_NEAR((Start - Where).Size(), 0.0f, 1e-3f) << "line " << n;
            EXPECT_NEAR((End - Start).Size(), 10.0f, 1e-3f) << "line " << n;
        }
        std::string Text;
        for (const UTestRenderDevice::FRecord& Tile : Scene.Scene().Device->RecordsOf("DrawTile"))
            Text += char(int32_t(Tile.Args[5]) / 16 * 16 + int32_t(Tile.Args[4]) / 16);
        EXPECT_EQ(Text, Case.Names) << "UnHideFlag " << Case.Flag;
        const bool Shown = Case.Lines != 0;
        EXPECT_EQ(Canvas->TintColor, Shown ? FColor(255, 255, 255, 40) : FColor(10, 20, 30, 40));
    }
    Canvas->PresetFonts[0] = nullptr;
    Canvas->RenderPtr = nullptr;
}
