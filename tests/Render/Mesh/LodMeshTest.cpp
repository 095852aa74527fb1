// The level-of-detail draw: the vertex count the settings and the view choose, damaged
// collapse chains, and particle meshes without a texture.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "../MeshRenderSupport.h"
#include "VoPawnClasses.h"
#include "VoRender.h"

namespace
{
struct FChoice
{
    int32_t Count;
    float A;
    bool LodUsed;
};

FChoice Choose(FMeshScene& Scene, float FloatX = 0.0f)
{
    FChoice Choice{};
    Scene.InFrame([&](FSceneFrame& Frame) {
        if (FloatX > 0.0f)
            Frame.FloatX = FloatX;
        bool Morphing = false;
        Choice.Count = ChooseLodVertCount(*Scene.Scene().Render, &Frame, *Scene.Actor, *static_cast<ULodMesh*>(Scene.Actor->Mesh),
                                          Frame.WorldToView, Choice.A, Choice.LodUsed, Morphing);
    });
    return Choice;
}
} // namespace

RENDER_TEST(LodMesh, TheFixedShareHalvesTheCountButNeverBelowTheMinimum)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    URender& Render = *Scene.Scene().Render;
    Render.ShapeLodMode = 0;
    Render.ShapeLodFixed = 0.5f;
    EXPECT_EQ(Choose(Scene).Count, 4); // 4.5, halves to even
    Mesh->LodMinVerts = 6;
    EXPECT_EQ(Choose(Scene).Count, 6);
    Mesh->LodMinVerts = 20; // never more than the model has
    EXPECT_EQ(Choose(Scene).Count, 9);
}

RENDER_TEST(LodMesh, SettingsThatAreNoShareDrawInFull)
{
    FMeshScene Scene(Game);
    Scene.LodMesh();
    URender& Render = *Scene.Scene().Render;
    Render.ShapeLodMode = 0;
    for (float Fixed : {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Render.ShapeLodFixed = Fixed;
        EXPECT_EQ(Choose(Scene).Count, 9) << Fixed;
    }
    Render.ShapeLodMode = 1;
    Render.LodPressure = 0.0f; // a division by zero
    EXPECT_EQ(Choose(Scene).Count, 9);
}

RENDER_TEST(LodMesh, TheLodIsOffWithoutFalloffCollapseOrWithNoMeshLod)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    Scene.Scene().Render->ShapeLodMode = 0;
    Scene.Scene().Render->ShapeLodFixed = 0.3f;
    EXPECT_TRUE(Choose(Scene).LodUsed);
    Scene.Actor->bNoMeshLod = 1;
    EXPECT_FALSE(Choose(Scene).LodUsed);
    EXPECT_EQ(Choose(Scene).Count, 9);
    Scene.Actor->bNoMeshLod = 0;
    Mesh->LodFactor = 0.0f;
    EXPECT_EQ(Choose(Scene).Count, 9);
}

RENDER_TEST(LodMesh, DepthAndFrameWidthScaleTheCount)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    URender& Render = *Scene.Scene().Render;
    Render.ShapeLodMode = 1;
    Mesh->LodRadius = 0.02f;
    Scene.Scene().Player->FovAngle = 90.0f;
    const FChoice Narrow = Choose(Scene, 640.0f);
    const FChoice Wide = Choose(Scene, 1280.0f);
    ASSERT_LT(Wide.A, 9.0f);
    EXPECT_NEAR(Wide.A / Narrow.A, 1.7f, 1e-5f); // W from 1.0 to 1.7
    Mesh->LodDistanceOffset = 10000.0f; // the eye within the offset: D = 1, the largest count
    EXPECT_EQ(Choose(Scene, 640.0f).Count, 9);
}

RENDER_TEST(LodMesh, ALoopingCollapseChainEndsAndSkipsItsFace)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    Scene.Actor->Rotation = LOD_FACING_EYE;
    Scene.Scene().Render->ShapeLodMode = 0;
    Scene.Scene().Render->ShapeLodFixed = 0.56f; // 5 vertices
    EXPECT_EQ(ResolveWedge(*Mesh, 8, 5), 2); // 8 -> 5 -> 2
    Scene.Draw(0x4000 | 0x400000);
    const size_t Sound = Scene.Drawn.size();
    ASSERT_GT(Sound, 0u);
    Mesh->CollapseWedges(5) = 6;
    Mesh->CollapseWedges(6) = 5; // 5 -> 6 -> 5 ... never below the count
    Scene.Drawn.clear();
    Scene.Draw(0x4000 | 0x400000);
    EXPECT_EQ(Scene.Drawn.size(), Sound); // the face on wedge 5 was a point: nothing lost, no endless walk
    EXPECT_EQ(ResolveWedge(*Mesh, 5, 5), -1);
    EXPECT_EQ(ResolveWedge(*Mesh, 7, 5), 4);
}

RENDER_TEST(LodMesh, AParticleMeshWithoutATextureDrawsNothing)
{
    FMeshScene Scene(Game);
    Scene.LodMesh();
    Scene.Actor->bMeshParticles = 1;
    Scene.Actor->Texture = nullptr;
    Scene.Draw(0x4000);
    EXPECT_TRUE(Scene.Scene().Device->RecordsOf("DrawTile").empty());
    Scene.Actor->Texture = Scene.Skin;
    Scene.Draw(0x4000);
    EXPECT_EQ(Scene.Scene().Device->RecordsOf("DrawTile").size(), 9u);
}

namespace
{
// The grid's nine model vertices as posed for the eye, and whether a drawn corner sits on a point.
struct FMorphDraw
{
    std::vector<FVector> Posed = std::vector<FVector>(9);
    std::vector<FVector> Corners;

    bool Drawn(const FVector& P) const
    {
        return std::any_of(Corners.begin(), Corners.end(), [&](const FVector& C) { return (C - P).Size() < 1e-3f; });
    }
};

FMorphDraw DrawWithMorphing(FMeshScene& Scene)
{
    ULodMesh* Mesh = static_cast<ULodMesh*>(Scene.Actor->Mesh);
    Scene.Actor->Rotation = LOD_FACING_EYE;
    Scene.Scene().Render->ShapeLodMode = 1; // bit 0: morphing
    Mesh->LodSwitch = 0.5f;
    FMorphDraw Out;
    Scene.Drawn.clear();
    Scene.InFrame([&](FSceneFrame& Frame) {
        FCoords Coords = Frame.WorldToView;
        int32_t Request = 9;
        Mesh->GetCachedFrame(Out.Posed.data(), sizeof(FVector), Coords, Scene.Actor, Request);
        Scene.Scene().Render->RenderMeshActor(nullptr, &Frame, Scene.Actor, nullptr, &Frame.WorldToView, nullptr,
                                              nullptr, 0x4000 | 0x400000);
    });
    for (const auto& Poly : Scene.Drawn)
        for (const FTransVertex& C : Poly.Corners)
            Out.Corners.push_back(C.ViewPoint);
    return Out;
}
} // namespace

RENDER_TEST(LodMesh, AFarActorMorphsVerticesPastTheStartTowardTheirCollapseTargets)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    Mesh->LodRadius = 1e-4f;
    Mesh->LodMinVerts = 9; // A = 9 from the minimum: T = round(4.5) = 4, G = 1 / 4.5
    const FMorphDraw Draw = DrawWithMorphing(Scene);
    const std::vector<FVector>& Posed = Draw.Posed;
    // Vertex 5 (T + 1) moves 1 / 4.5 of the way to vertex 2; vertex 8, 4 / 4.5 of the way to 5.
    EXPECT_TRUE(Draw.Drawn(Posed[5] + (Posed[2] - Posed[5]) * (1.0f / 4.5f)));
    EXPECT_TRUE(Draw.Drawn(Posed[8] + (Posed[5] - Posed[8]) * std::min(1.0f, 4.0f * (1.0f / 4.5f))));
    EXPECT_TRUE(Draw.Drawn(Posed[4])); // T itself stays
    EXPECT_FALSE(Draw.Drawn(Posed[5]));
}

// Close up, A lies far above the full count and so does the morph's start: the full mesh is drawn
// as posed. Settings that give no share at all draw it so too.
RENDER_TEST(LodMesh, ANearActorOrNoShareDrawsTheFullMeshUnmorphed)
{
    struct FCase
    {
        const char* Name;
        float LodRadius;
        float LodPressure;
    };
    const FCase Cases[] = {
        {"near", 1000.0f, 1.0f},
        {"near, past any integer", 1e30f, 1.0f},
        {"no pressure: an infinite share", 1.0f, 0.0f},
        {"no size, no pressure: no number", 0.0f, 0.0f},
        {"a negative size", -1.0f, 1.0f},
    };
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    for (const FCase& Case : Cases)
    {
        Mesh->LodRadius = Case.LodRadius;
        Scene.Scene().Render->LodPressure = Case.LodPressure;
        const FMorphDraw Draw = DrawWithMorphing(Scene);
        for (int32_t i = 0; i < 9; i++)
            EXPECT_TRUE(Draw.Drawn(Draw.Posed[i])) << Case.Name << ": vertex " << i;
    }
}
