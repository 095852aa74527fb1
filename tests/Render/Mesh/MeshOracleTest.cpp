// The polygons a mesh draw hands the device, against tests/tools/mesh_draw_oracle.py (numpy,
// float32): the cube at three poses, one of them across the frame's left edge, and the
// level-of-detail grid at three vertex counts. Unlit, so that the light is the actor's glow.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "../../Engine/ToolSupport.h"
#include "../MeshRenderSupport.h"
#include "VoRender.h"
#include "VoRenderDevice.h"

namespace
{
// The draw and the case file both take this one value, so the two sides work under the same flags;
// changing it here changes both. The low bit is the one the other mesh tests pass alone.
constexpr uint32_t UNLIT_FLAGS = 0x4000 | 0x400000;

// Nine significant digits are enough to bring a 32-bit float back to the same bits, so the text of
// the case file costs the comparison no precision.
void PrintVector(std::FILE* Out, const FVector& V)
{
    std::fprintf(Out, "[%.9g, %.9g, %.9g]", V.X, V.Y, V.Z);
}

// The case's frame, flags, unlit colour and texel scales; the mesh parts follow.
void PrintCaseHead(std::FILE* Out, const FSceneFrame& Frame, const FMeshScene& Scene, const std::vector<FVector>& Verts)
{
    // The object opened here stays open: PrintTriangles or PrintLod must follow to write the
    // remaining keys and the closing brace, or the file is not valid JSON.
    std::fprintf(Out,
                 "{\"Frame\": {\"SlopeLeft\": %.9g, \"SlopeRight\": %.9g, \"SlopeTop\": %.9g, \"SlopeBottom\": %.9g, "
                 "\"ProjZ\": %.9g, \"CenterX\": %.9g, \"CenterY\": %.9g, \"FloatX\": %.9g, \"FloatY\": %.9g, "
                 "\"Mirror\": %.9g},\n",
                 Frame.SlopeLeft, Frame.SlopeRight, Frame.SlopeTop, Frame.SlopeBottom, Frame.Projection.Z,
                 Frame.PixelCenterX, Frame.PixelCenterY, Frame.FloatX, Frame.FloatY, Frame.MirrorSign);
    std::fprintf(Out, "\"Flags\": %u, \"Unlit\": ", UNLIT_FLAGS);
    // GMeshDraw is global state that the draw fills in, so the head has to be printed after
    // RenderMeshActor and before another draw replaces the colour and the skin.
    PrintVector(Out, GMeshDraw.UnlitColor);
    (void)Scene;
    const FTextureInfo& Skin = GMeshDraw.SkinInfos[0]; // as the draw locked it
    // Texels per step of a mesh coordinate, where 256 steps span the skin: a USize of 64 at a
    // UScale of 1 gives 0.25.
    std::fprintf(Out, ", \"UScale\": %.9g, \"VScale\": %.9g,\n\"Verts\": [", Skin.USize * Skin.UScale / 256.0,
                 Skin.VSize * Skin.VScale / 256.0);
    for (size_t i = 0; i < Verts.size(); i++)
    {
        std::fprintf(Out, i ? ", " : "");
        PrintVector(Out, Verts[i]);
    }
    std::fprintf(Out, "],\n");
}

// The level-of-detail case calls PrintLod in its place; each of the two ends the object that
// PrintCaseHead began.
void PrintTriangles(std::FILE* Out, const UMesh& Mesh)
{
    std::fprintf(Out, "\"Tris\": [");
    for (int32_t t = 0; t < Mesh.Triangles.Num(); t++)
    {
        const FMeshTri& T = Mesh.Triangles(t);
        std::fprintf(Out, "%s{\"V\": [%d, %d, %d], \"U\": [%d, %d, %d], \"Vt\": [%d, %d, %d], \"Flags\": %u}",
                     t ? ", " : "", T.VertexIndex[0], T.VertexIndex[1], T.VertexIndex[2], T.Tex[0].U, T.Tex[1].U,
                     T.Tex[2].U, T.Tex[0].V, T.Tex[1].V, T.Tex[2].V, T.PolyFlags);
    }
    std::fprintf(Out, "]}\n");
}

// Writes the collapse and level tables whole, beside both the reduced and the full vertex count,
// so the reduction itself is left to the oracle rather than copied from the draw.
void PrintLod(std::FILE* Out, const ULodMesh& Mesh, int32_t Count)
{
    std::fprintf(Out, "\"Count\": %d, \"Full\": %d, \"Wedges\": [", Count, Mesh.ModelVertCount);
    for (int32_t w = 0; w < Mesh.Wedges.Num(); w++)
        std::fprintf(Out, "%s[%d, %d, %d]", w ? ", " : "", Mesh.Wedges(w).VertexIndex, Mesh.Wedges(w).Tex.U,
                     Mesh.Wedges(w).Tex.V);
    std::fprintf(Out, "], \"CollapseWedges\": [");
    for (int32_t w = 0; w < Mesh.CollapseWedges.Num(); w++)
        std::fprintf(Out, "%s%d", w ? ", " : "", Mesh.CollapseWedges(w));
    std::fprintf(Out, "], \"Faces\": [");
    for (int32_t f = 0; f < Mesh.Faces.Num(); f++)
        std::fprintf(Out, "%s[%d, %d, %d]", f ? ", " : "", Mesh.Faces(f).WedgeIndex[0], Mesh.Faces(f).WedgeIndex[1],
                     Mesh.Faces(f).WedgeIndex[2]);
    std::fprintf(Out, "], \"FaceLevels\": [");
    for (int32_t f = 0; f < Mesh.FaceLevels.Num(); f++)
        std::fprintf(Out, "%s%d", f ? ", " : "", Mesh.FaceLevels(f));
    std::fprintf(Out, "]}\n");
}

// Runs the oracle on the case file and compares its polygons with those drawn.
void ExpectOracle(const std::string& Path, const std::vector<FMeshScene::FDrawnPolygon>& Drawn)
{
    std::string Printed;
    // An ASSERT leaves only this function, so the caller goes on to its next case. Leaving here
    // also skips the removal below, and the case file of a failed run stays on disk.
    ASSERT_EQ(RunTool("mesh_draw_oracle.py", "'" + Path + "'", &Printed), "");
    std::filesystem::remove(Path);
    std::istringstream Lines(Printed);
    size_t Index = 0;
    // One printed line stands for one polygon, matched by position: the same polygons in another
    // order fail.
    for (std::string Line; std::getline(Lines, Line); Index++)
    {
        ASSERT_LT(Index, Drawn.size()) << "the oracle draws more polygons";
        const FMeshScene::FDrawnPolygon& P = Drawn[Index];
        std::istringstream Fields(Line);
        uint32_t Flags = 0;
        size_t Corners = 0;
        Fields >> Flags >> Corners;
        EXPECT_EQ(P.PolyFlags, Flags) << "polygon " << Index;
        // Has to stop here, because the loop below reads twelve numbers for each drawn corner and
        // a differing count would run off the line or leave part of it unread.
        ASSERT_EQ(P.Corners.size(), Corners) << "polygon " << Index;
        for (const FTransVertex& C : P.Corners)
        {
            // The order is a contract with the oracle's output, as the fields carry no names
            // there.
            const float Seen[12] = {C.PixelX, C.PixelY, C.ViewPoint.Z, C.U, C.V, C.Light.X, C.Light.Y, C.Light.Z,
                                    C.Fog.X,  C.Fog.Y,  C.Fog.Z,       C.Fog.W};
            for (int32_t k = 0; k < 12; k++)
            {
                double Expected = 0.0;
                Fields >> Expected;
                // The tolerance is absolute up to a magnitude of 1 and relative beyond it: a light
                // of 0.5 may be off by 0.0001, a pixel position of 320 by 0.032.
                EXPECT_NEAR(Seen[k], Expected, 1e-4 * std::max(1.0, std::abs(Expected)))
                    << "polygon " << Index << " field " << k;
            }
        }
    }
    EXPECT_EQ(Index, Drawn.size()) << "the oracle draws fewer polygons";
}

// The three filter components differ, so a mix-up of colour channels shows in the compared light.
void SetGlow(AActor& Actor)
{
    Actor.AmbientGlow = 64;
    Actor.ScaleGlow = 0.9f;
    Actor.ColorFilter = FVector(0.8f, 0.5f, 0.25f);
}
} // namespace

RENDER_TEST(MeshRenderOracle, CubeAtThreePosesMatchesTheOracle)
{
    const struct
    {
        FVector Location;
        FRotator Rotation;
    } Poses[] = {{FVector(160, 0, 64), FRotator(0, 0, 0)},
                 {FVector(120, 10, 70), FRotator(0, 8192 + 1000, 0)},
                 {FVector(60, 62, 64), FRotator(4096, 12000, 2000)}};
    int32_t Pose = 0;
    FMeshScene Scene(Game);
    UMesh* Mesh = Scene.Mesh(CubeShape());
    SetGlow(*Scene.Actor);
    for (const auto& Case : Poses)
    {
        Scene.Drawn.clear();
        Scene.Actor->Location = Case.Location;
        Scene.Actor->Rotation = Case.Rotation;
        // The process id keeps test runs side by side from sharing a file. Pose is already
        // advanced here, so the failure message below calls the first pose 1.
        const std::string Path = std::filesystem::temp_directory_path() /
                                 ("mesh_case_" + std::to_string(getpid()) + "_" + std::to_string(Pose++));
        // The file is written inside the frame callback, while Frame and the draw's globals still
        // hold this pose, and closed before the oracle opens it.
        Scene.InFrame([&](FSceneFrame& Frame) {
            Scene.Scene().Render->RenderMeshActor(nullptr, &Frame, Scene.Actor, nullptr, &Frame.WorldToView, nullptr,
                                                  nullptr, UNLIT_FLAGS);
            std::FILE* Out = std::fopen(Path.c_str(), "w");
            PrintCaseHead(Out, Frame, Scene, Scene.Posed(Frame));
            PrintTriangles(Out, *Mesh);
            std::fclose(Out);
        });
        // Without this, a draw that yields nothing would agree with an oracle that prints nothing.
        EXPECT_FALSE(Scene.Drawn.empty()) << "pose " << Pose;
        ExpectOracle(Path, Scene.Drawn);
    }
}

RENDER_TEST(MeshRenderOracle, LodGridAtThreeCountsMatchesTheOracle)
{
    // The counts follow the fraction of the nine vertices drawn at 1.0: 0.78 * 9 = 7.02 goes with
    // 7, and 0.56 * 9 = 5.04 with 5.
    const struct
    {
        float Fixed;
        int32_t Count;
    } Cases[] = {{1.0f, 9}, {0.78f, 7}, {0.56f, 5}};
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    Scene.Actor->Rotation = LOD_FACING_EYE;
    SetGlow(*Scene.Actor);
    for (const auto& Case : Cases)
    {
        Scene.Drawn.clear();
        Scene.Scene().Render->ShapeLodMode = 0;
        Scene.Scene().Render->ShapeLodFixed = Case.Fixed;
        const std::string Path = std::filesystem::temp_directory_path() /
                                 ("lod_case_" + std::to_string(getpid()) + "_" + std::to_string(Case.Count));
        Scene.InFrame([&](FSceneFrame& Frame) {
            Scene.Scene().Render->RenderMeshActor(nullptr, &Frame, Scene.Actor, nullptr, &Frame.WorldToView, nullptr,
                                                  nullptr, UNLIT_FLAGS);
            // The oracle is told Case.Count, not what the draw chose; if the two differed, this
            // line names the cause before the polygons disagree.
            EXPECT_EQ(GMeshDraw.LodVertCount, Case.Count);
            std::vector<FVector> Verts(Mesh->VertsPerFrame);
            FCoords Coords = Frame.WorldToView;
            // Asks for the full vertex count, not the reduced one, since the oracle starts from
            // the whole mesh and collapses it by the tables.
            int32_t Request = Mesh->ModelVertCount;
            Mesh->GetCachedFrame(Verts.data(), sizeof(FVector), Coords, Scene.Actor, Request);
            std::FILE* Out = std::fopen(Path.c_str(), "w");
            PrintCaseHead(Out, Frame, Scene, Verts);
            PrintLod(Out, *Mesh, Case.Count);
            std::fclose(Out);
        });
        EXPECT_FALSE(Scene.Drawn.empty()) << Case.Count;
        ExpectOracle(Path, Scene.Drawn);
    }
}
