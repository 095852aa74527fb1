// The level-of-detail draw: the vertex count the settings and the view choose, damaged
// collapse chains, and particle meshes without a texture.
#include <cmath>
#include <limits>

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

RENDER_TEST(LodMesh, MorphingMovesVerticesPastTheStartTowardTheirCollapseTargets)
{
    FMeshScene Scene(Game);
    ULodMesh* Mesh = Scene.LodMesh();
    Scene.Actor->Rotation = LOD_FACING_EYE;
    Scene.Scene().Render->ShapeLodMode = 1; // bit 0: morphing
    Mesh->LodSwitch = 0.5f;
    Mesh->LodRadius = 1000.0f; // A clamped to the full 9: T = round(4.5) = 4, G = 1 / 4.5
    std::vector<FVector> Posed(9);
    Scene.InFrame([&](FSceneFrame& Frame) {
        FCoords Coords = Frame.WorldToView;
        int32_t Request = 9;
        Mesh->GetCachedFrame(Posed.data(), sizeof(FVector), Coords, Scene.Actor, Request);
        Scene.Scene().Render->RenderMeshActor(nullptr, &Frame, Scene.Actor, nullptr, &Frame.WorldToView, nullptr,
                                              nullptr, 0x4000 | 0x400000);
    });
    const auto Drawn = [&](const FVector& P) {
        for (const auto& Poly : Scene.Drawn)
            for (const FTransVertex& C : Poly.Corners)
                if ((C.ViewPoint - P).Size() < 1e-3f)
                    return true;
        return false;
    };
    // Vertex 5 (T + 1) moves 1 / 4.5 of the way to vertex 2; vertex 8, 4 / 4.5 of the way to 5.
    EXPECT_TRUE(Drawn(Posed[5] + (Posed[2] - Posed[5]) * (1.0f / 4.5f)));
    EXPECT_TRUE(Drawn(Posed[8] + (Posed[5] - Posed[8]) * std::min(1.0f, 4.0f * (1.0f / 4.5f))));
    EXPECT_TRUE(Drawn(Posed[4])); // T itself stays
}
