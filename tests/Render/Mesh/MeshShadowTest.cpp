// Projected shadows: which floors take one, the reduced vertex count of the shadow mesh, the
// device state of the shadow draw, and a carried weapon's borrowed shadow.
#include "../MeshRenderSupport.h"
#include "Mesh/VoMeshShadow.h"
#include "VoCollisionHit.h"
#include "VoItemClasses.h"
#include "VoRender.h"
#include "VoZoneClasses.h"

namespace
{
// The shadow of the grid (posed as the draw poses it) made by hand, Count vertices long, under
// a light above the actor.
struct FHandShadow
{
    // Count sizes the vertex array and is also given to the sprite, so the two agree. Scene is
    // held by reference and must outlive the helper.
    explicit FHandShadow(FMeshScene& InScene, int32_t Count) : Scene(InScene), Verts(Count)
    {
        // A level-of-detail mesh already on the actor is kept, so several helpers built on one
        // scene share it, along with any ModelVertCount a test has written to it. Otherwise
        // LodMesh() makes the grid and puts it on the actor.
        ULodMesh* Mesh = Cast<ULodMesh>(Scene.Actor->Mesh) ? static_cast<ULodMesh*>(Scene.Actor->Mesh) : Scene.LodMesh();
        Scene.Actor->Rotation = LOD_FACING_EYE;
        Scene.Actor->CollisionHeight = 24.0f;
        Scene.Actor->CollisionRadius = 24.0f;
        if (!Scene.Actor->ShadowLightActor)
            Scene.Actor->ShadowLightActor =
                NewSceneLight(Scene.Scene(), "ShadowLight", Scene.Actor->Location + FVector(-100, 0, 200));
        Scene.Actor->ShadowBrightness = 1.0f;
        if (!Scene.Scene().Scene.Info->BlackTexture)
            Scene.Scene().Scene.Info->BlackTexture = MakeWorldTexture("Black", 2);
        for (int32_t w = 0; w < Mesh->Wedges.Num(); w++)
            Wedges.push_back(Mesh->Wedges(w).VertexIndex); // wedge 0 reads as never resolved
        Sprite.Actor = Scene.Actor;
        Sprite.ShadowVertCount = Count;
        // The scene's actor stands at Z 64, which puts this floor point at Z 0.
        Sprite.ShadowFloorPoint = Scene.Actor->Location - FVector(0, 0, 64);
        Sprite.ShadowFloorNormal = FVector(0, 0, 1);
    }

    // Poses the vertices inside the frame whose view they need, then points the sprite at the
    // vectors and draws. The pointers are set again on each call, so one helper can draw
    // repeatedly.
    void Draw()
    {
        Scene.InFrame([&](FSceneFrame& Frame) {
            std::vector<FVector> Posed(9);
            FCoords Coords = Frame.WorldToView;
            int32_t Request = 9;
            static_cast<ULodMesh*>(Scene.Actor->Mesh)->GetCachedFrame(Posed.data(), sizeof(FVector), Coords,
                                                                     Scene.Actor, Request);
            // The grid poses 9 vertices, but Count may be larger or smaller. With 500, only
            // entries 0 to 8 are written and the rest stay as constructed.
            for (int32_t i = 0; i < 9 && i < int32_t(Verts.size()); i++)
                Verts[i].ViewPoint = Posed[i];
            Sprite.ShadowVerts = Verts.data();
            Sprite.ShadowWedges = Wedges.data();
            DrawActorShadow(&Sprite, &Frame);
        });
    }

    FMeshScene& Scene;
    std::vector<FTransVertex> Verts;
    std::vector<uint32_t> Wedges;
    FDynamicSprite Sprite;
};
} // namespace

TEST(MeshShadow, OnlyFloorsNoSteeperThanPointSevenTakeAShadow)
{
    // Both normals are about unit length and differ mainly in Z: 0.69 is refused and 0.7 accepted,
    // so the limit itself counts as a floor.
    FCollisionHit Hit;
    Hit.Item = 3;
    Hit.Normal = FVector(0.0f, 0.7241f, 0.69f);
    EXPECT_FALSE(IsShadowFloor(Hit));
    Hit.Normal = FVector(0.0f, 0.7141f, 0.7f);
    EXPECT_TRUE(IsShadowFloor(Hit));
    // The normal that just passed stays in place, so the refusal comes from Item alone.
    Hit.Item = -1;
    EXPECT_FALSE(IsShadowFloor(Hit));
}

TEST(MeshShadow, AFloorFartherThan18000IsOutOfReach)
{
    float Reach = 0.0f;
    const FVector Up(0.0f, -1.0f, 0.0f); // facing the eye above it
    // The limit is inclusive: 18000 ahead passes and 18001 does not. Reach falls with distance,
    // from 3.5 at 100 to 0.05 at 18000.
    EXPECT_TRUE(ShadowFloorInReach(Up, FVector(0, 10, 18000.0f), Reach));
    EXPECT_FLOAT_EQ(Reach, 0.05f);
    EXPECT_FALSE(ShadowFloorInReach(Up, FVector(0, 10, 18001.0f), Reach));
    EXPECT_TRUE(ShadowFloorInReach(Up, FVector(0, 10, 100.0f), Reach));
    EXPECT_EQ(Reach, 3.5f);
    // With the eye at the origin and the floor point 10 along Y, Up gives the eye a plane distance
    // of +10; the negated normal gives -10. The depth of 100 was accepted just above, so only the
    // side differs.
    EXPECT_FALSE(ShadowFloorInReach(-Up, FVector(0, 10, 100.0f), Reach)); // seen from below
}

RENDER_TEST(MeshShadow, TheShadowMeshUsesFewerVerticesAndNoneFromNineHundred)
{
    // Model becomes the mesh's ModelVertCount and Drawn the sprite's vertex count. The same 500
    // drawn vertices give 150 for a model of 600 but 0 for one of 900, so the result depends on
    // both.
    const struct
    {
        int32_t Model, Drawn, Projected;
    } Cases[] = {{600, 500, 150}, {9, 9, 8}, {900, 500, 0}, {1200, 500, 0}};
    FMeshScene Scene(Game);
    for (const auto& Case : Cases)
    {
        // The scene is shared by the cases; polygons left from the 600 case would make the 900
        // case look as if it had drawn.
        Scene.Drawn.clear();
        FHandShadow Shadow(Scene, Case.Drawn);
        // Set after the helper is built, because building the grid writes 9 here, and before the
        // draw that reads it.
        static_cast<ULodMesh*>(Scene.Actor->Mesh)->ModelVertCount = Case.Model;
        Shadow.Draw();
        EXPECT_EQ(GMeshDraw.LodVertCount, Case.Projected) << Case.Model;
        EXPECT_EQ(Scene.Drawn.empty(), Case.Projected == 0) << Case.Model;
    }
}

RENDER_TEST(MeshShadow, TheShadowDrawsDarkeningBetweenBlendModesOneAndTwo)
{
    FMeshScene Scene(Game);
    FHandShadow Shadow(Scene, 9);
    Shadow.Draw();
    const auto Modes = Scene.Scene().Device->RecordsOf("SetBlendMode");
    ASSERT_EQ(Modes.size(), 2u);
    EXPECT_EQ(Modes[0].Args[0], 1.0);
    EXPECT_EQ(Modes[1].Args[0], 2.0);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(Scene.Drawn.empty());
    for (const auto& P : Scene.Drawn)
    {
        EXPECT_EQ(P.PolyFlags, 0xA0004000u | 0x2000000u);
        EXPECT_EQ(P.Span, nullptr);
        for (const FTransVertex& C : P.Corners)
        {
            EXPECT_GE(C.Light.X, 0.2f); // darkened by at most 0.8
            EXPECT_LE(C.Light.X, 1.0f);
        }
    }
}

RENDER_TEST(MeshShadow, ACarriedWeaponBorrowsItsOwnersShadowLight)
{
    FMeshScene Scene(Game);
    // Built before the weapon, since it gives the scene's actor the mesh and the shadow light that
    // the weapon relies on.
    FHandShadow Shadow(Scene, 9);
    AWeapon* Weapon = MakeFixtureObject<AWeapon>("Weapon");
    Weapon->Mesh = Scene.Actor->Mesh;
    Weapon->bCarried = 1;
    Weapon->Owner = Scene.Actor;
    Weapon->ScaleGlow = 1.0f;
    // Only the sprite's actor changes; Draw still poses the vertices for the owner.
    Shadow.Sprite.Actor = Weapon;
    Shadow.Draw();
    EXPECT_FALSE(Scene.Drawn.empty());

    Scene.Drawn.clear();
    Scene.Actor->ShadowLightActor = nullptr;
    Shadow.Draw();
    EXPECT_TRUE(Scene.Drawn.empty());
    // The device's records add up over both draws, so a count still at 2 shows that the draw
    // without a light never touched the blend mode.
    EXPECT_TRUE(Scene.Scene().Device->RecordsOf("SetBlendMode").size() == 2u); // only the first draw's
}

RENDER_TEST(MeshShadow, FreeingTheShadowForgetsItsCopies)
{
    FMeshScene Scene(Game);
    FHandShadow Shadow(Scene, 9);
    // Draw has not run, so the sprite has a count of 9 but no pointers into the helper's vectors.
    FreeActorShadow(&Shadow.Sprite);
    EXPECT_EQ(Shadow.Sprite.ShadowVertCount, 0);
    EXPECT_EQ(Shadow.Sprite.ShadowVerts, nullptr);
    EXPECT_EQ(Shadow.Sprite.ShadowWedges, nullptr);
}

// The shadow copies the vertices as the first texture pass drew them when the mesh is
// multi-textured (the second pass moves them out by its own fatness), and after the only pass
// otherwise.
RENDER_TEST(MeshShadow, AMultiTexturedMeshTakesItsShadowAfterTheFirstPass)
{
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    AActor& A = *Scene.Actor;
    A.bCastMeshShadow = 1;
    A.CollisionHeight = 64.0f;
    A.CollisionRadius = 16.0f;
    // A shadow-casting light above the actor, stored for the actor's leaf.
    ALight* Light = NewSceneLight(Scene.Scene(), "Above", A.Location + FVector(0, 0, 50));
    Light->bStatic = 1;
    Light->bShadowCaster = 1;
    Light->LightRadius = 40;
    UModel& Model = Scene.Scene().Model();
    A.Region.iLeaf = Model.ZoneRegionAt(Scene.Scene().Scene.Info, A.Location).Leaf;
    // ActorLights is the index where the leaf's run of lights starts, so it must be read before
    // the light is added. The null entry closes the run.
    Model.Leaves(A.Region.iLeaf).ActorLights = Model.Lights.Num();
    Model.Lights.AddItem(Light);
    Model.Lights.AddItem(nullptr);
    A.MultiTextureOneStyle = A.MultiTextureTwoStyle = 1;
    A.MultiTextureOneScaleGlow = A.MultiTextureTwoScaleGlow = 1.0f;
    // 128 is the neutral fatness, so 255 gives (255 - 128) / 16 = 7.9375.
    A.MultiTextureTwoFatness = 255; // 7.9375 out along the normals in the second pass
    Scene.Scene().Client->ProjectedShadows = 1;
    for (const bool Multi : {true, false})
    {
        A.bMultiTexture = Multi;
        // The light, brightness and render time are set anew so that both passes of the loop start
        // from the same state.
        A.ShadowLightActor = Light;
        A.ShadowBrightness = 1.0f;
        A.LastRenderTime = static_cast<float>(A.XLevel->TimeSeconds); // no time to fade in
        Scene.Drawn.clear();
        // A failed ASSERT returns from this lambda only, so InFrame still finishes the frame.
        Scene.InFrame([&](FSceneFrame& Frame) {
            const std::vector<FVector> Posed = Scene.Posed(Frame);
            FDynamicSprite Sprite(&A);
            Scene.Scene().Render->RenderMeshActor(&Sprite, &Frame, &A, nullptr, &Frame.WorldToView, nullptr, nullptr,
                                                  0x4000);
            ASSERT_GT(Sprite.ShadowVertCount, 0) << Multi;
            ASSERT_NE(Sprite.ShadowVerts, nullptr);
            for (size_t v = 0; v < Posed.size(); v++)
            {
                const FVector D = Sprite.ShadowVerts[v].ViewPoint - Posed[v];
                // The tolerance is far below the 7.9375 shift, so a copy taken after the second
                // pass would fail here.
                EXPECT_LT(std::sqrt(Dot(D, D)), 1e-3f) << (Multi ? "multi-texture" : "one pass") << " vertex " << v;
            }
            // The second pass did move what it drew: a copy after it would differ.
            const FVector Last = Scene.Drawn.back().Corners[0].ViewPoint;
            // Cube corners lie 32 apart, so a corner pushed outward by 7.9375 is still nearest to
            // its own posed position, and that distance clears the bound of 7.
            float Nearest = 1e30f;
            for (const FVector& P : Posed)
                Nearest = std::min(Nearest, std::sqrt(Dot(Last - P, Last - P)));
            if (Multi)
            {
                EXPECT_GT(Nearest, 7.0f);
            }
            FreeActorShadow(&Sprite);
        });
    }
}
