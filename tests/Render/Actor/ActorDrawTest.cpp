// Actor drawing: the style rule, the hit proxy, sprites animated by age and tinted by their
// glow, actors drawn alone into a canvas, and which world pass draws which sprite.
#include "../MeshRenderSupport.h"
#include "Actor/VoActorDraw.h"
#include "VoItemClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

namespace
{
// A chain of Count textures, the last one's next frame back at the first.
std::vector<UTexture*> Chain(int32_t Count)
{
    // A second pass sets the links because each frame points to one made after it; the modulo
    // closes the ring, with Count 4 sending frame 3 back to frame 0. The second argument of
    // MakeWorldTexture differs per frame, 2 to 5 for four.
    std::vector<UTexture*> Frames;
    for (int32_t i = 0; i < Count; i++)
        Frames.push_back(MakeWorldTexture(("Frame" + std::to_string(i)).c_str(), 2 + i));
    for (int32_t i = 0; i < Count; i++)
        Frames[i]->NextAnimFrame = Frames[(i + 1) % Count];
    return Frames;
}

// Changes the default object that the whole class shares, so the value stays until it is set
// again. The attribute turns off the sanitizer's check of the object's dynamic type, as the object
// is reached through a reinterpret_cast.
__attribute__((no_sanitize("vptr"))) void SetDefaultLifeSpan(UClass* Class, float LifeSpan)
{
    reinterpret_cast<AActor*>(Class->GetDefaultObject())->LifeSpan = LifeSpan;
}

// The actor shown as an icon of the scene's skin, in Style.
template <class T> T& SpriteActor(FMeshScene& Scene, T& A, uint8_t Style = 0)
{
    // The level is copied from the scene's actor because an object made on its own for a test has
    // not been placed in one; for the scene's actor itself the line changes nothing.
    A.DrawType = 1;
    A.Texture = Scene.Skin;
    A.Style = Style;
    A.XLevel = Scene.Actor->XLevel;
    A.DrawScale = 1.0f;
    return A;
}

// A sprite of the actor at the frame's centre, drawn as an icon.
FDynamicSprite SpriteOf(AActor* Actor, const FSceneFrame& Frame)
{
    // Returned by value and not linked to anything: a caller that wants a list sets NextSprite and
    // the frame's SpriteList itself.
    FDynamicSprite Sprite;
    Sprite.Actor = Actor;
    Sprite.CenterX = Frame.FloatX / 2;
    Sprite.CenterY = Frame.FloatY / 2;
    Sprite.ProjScale = 1.0f;
    Sprite.Z = 100.0f;
    return Sprite;
}
} // namespace

TEST(ActorDraw, TheStyleRuleReplacesTheStyleBits)
{
    // Flags is the style bit expected afterwards. Styles 0 and 1 have none, and neither do values
    // past the last style, such as 7 and 200.
    const struct
    {
        uint8_t Style;
        uint32_t Flags;
    } Cases[] = {{0, 0}, {1, 0}, {2, 0x2}, {3, 0x4}, {4, 0x40}, {5, 0x20000}, {6, 0x20000000}, {7, 0}, {200, 0}};
    for (const auto& Case : Cases)
    {
        // Starts with the bits of all styles set, plus 0x4000, which belongs to none. Style 3 must
        // therefore end as 0x4004: the old style bits gone, its own put back and the foreign bit
        // untouched.
        uint32_t Flags = 0x2 | 0x4 | 0x40 | 0x20000 | 0x20000000 | 0x4000;
        ApplyStyleFlags(Flags, Case.Style);
        EXPECT_EQ(Flags, 0x4000 | Case.Flags) << int(Case.Style);
    }
}

TEST(ActorDraw, TheHitProxyAnswersItsNamesInAnyCase)
{
    EXPECT_TRUE(HActor::IsA("HActor"));
    EXPECT_TRUE(HActor::IsA("hactor"));
    // The proxy also answers to the name of its base class, but not to that of another kind of
    // proxy.
    EXPECT_TRUE(HActor::IsA("HHITPROXY"));
    EXPECT_FALSE(HActor::IsA("HBspSurf"));
}

RENDER_TEST(ActorDraw, ASpriteAnimatedOnceShowsTheFrameOfItsAge)
{
    FMeshScene Scene(Game);
    const std::vector<UTexture*> Frames = Chain(4);
    AActor& A = *Scene.Actor;
    SetDefaultLifeSpan(A.GetClass(), 8.0f);
    // With a default life of 8 the ages are 0, 4, 2, 8 and -12. Half the life shows the third of
    // four frames, while a quarter still shows the first. At the end the last frame stays, with no
    // wrap to the first, and a life longer than the default counts as not yet begun.
    const struct
    {
        float LifeSpan;
        int32_t Frame;
    } Cases[] = {{8.0f, 0}, {4.0f, 2}, {6.0f, 0}, {0.0f, 3}, {20.0f, 0}};
    for (const auto& Case : Cases)
    {
        A.LifeSpan = Case.LifeSpan;
        EXPECT_EQ(TextureFrameByAge(Frames[0], A), Frames[Case.Frame]) << Case.LifeSpan;
    }
    SetDefaultLifeSpan(A.GetClass(), 0.0f); // a class that lives forever: no division by zero
    A.LifeSpan = 3.0f;
    EXPECT_EQ(TextureFrameByAge(Frames[0], A), Frames[0]);

    // The drawn frame is shown itself, its animation fields cleared for the draw only.
    SetDefaultLifeSpan(A.GetClass(), 8.0f);
    // Age 4 of 8, so the draw has to pick Frames[2], as in the table above.
    A.LifeSpan = 4.0f;
    A.DrawType = 7;
    A.Texture = Frames[0];
    Scene.InFrame([&](FSceneFrame& Frame) {
        FDynamicSprite Sprite = SpriteOf(&A, Frame);
        Scene.Scene().Render->DrawActorItem(&Frame, &Sprite);
    });
    const auto Tiles = Scene.Scene().Device->RecordsOf("DrawTile");
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_EQ(Tiles[0].Args[6], Frames[2]->USize);
    // The link is back after the draw; left cleared, it would cut the ring for whatever uses the
    // texture next.
    EXPECT_EQ(Frames[2]->NextAnimFrame, Frames[3]);
}

RENDER_TEST(ActorDraw, ASpritesGlowScalesItsColourUpToOne)
{
    FMeshScene Scene(Game);
    AActor& A = SpriteActor(Scene, *Scene.Actor);
    // Twice the filter gives 0.6, 1.2 and 1.8; the last two are cut to 1.
    A.ScaleGlow = 2.0f;
    A.ColorFilter = FVector(0.3f, 0.6f, 0.9f);
    Scene.InFrame([&](FSceneFrame& Frame) {
        FDynamicSprite Sprite = SpriteOf(&A, Frame);
        Scene.Scene().Render->DrawActorItem(&Frame, &Sprite);
    });
    const auto Tiles = Scene.Scene().Device->RecordsOf("DrawTile");
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_FLOAT_EQ(Tiles[0].Args[9], 0.6f);
    EXPECT_FLOAT_EQ(Tiles[0].Args[10], 1.0f);
    EXPECT_FLOAT_EQ(Tiles[0].Args[11], 1.0f);
    EXPECT_EQ(uint32_t(Tiles[0].Args.back()) & 0x100u, 0x100u);
}

RENDER_TEST(ActorDraw, DrawActorDrawsWithoutOcclusionShadowOrTracedScene)
{
    FMeshScene Scene(Game);
    Scene.Mesh(CubeShape());
    AActor& A = *Scene.Actor;
    // Shadows are switched on for both the actor and the device, so their absence below comes from
    // DrawActor and not from the settings.
    A.bCastMeshShadow = 1;
    A.bMultiTexture = 0;
    Scene.Scene().Device->bTraceShadows = 1;
    Scene.InFrame([&](FSceneFrame& Frame) { Scene.Scene().Render->DrawActor(&Frame, &A); });
    // Without a polygon the loop below would pass having checked nothing.
    ASSERT_FALSE(Scene.Drawn.empty());
    for (const auto& P : Scene.Drawn)
        EXPECT_EQ(P.Span, nullptr);
    EXPECT_TRUE(Scene.Scene().Device->RecordsOf("AddTraceMesh").empty()); // GRenderTraceOff held
    EXPECT_EQ(GRenderTraceOff, 0);
    EXPECT_TRUE(A.bCastMeshShadow);
    EXPECT_EQ(A.LastRenderTime, static_cast<float>(A.XLevel->TimeSeconds));
}

RENDER_TEST(ActorDraw, TheSpriteRuleSortsActorsIntoTheOpaqueAndTranslucentPasses)
{
    FMeshScene Scene(Game);
    AActor* Owner = &SpriteActor(Scene, *Scene.Actor);
    // Weapon and Glass share style and glow and differ in class and owner. That one of them joins
    // the opaque pass when the capability word is 0 shows that style alone does not decide the
    // pass.
    AWeapon* Weapon = &SpriteActor(Scene, *MakeFixtureObject<AWeapon>("HeldWeapon"), 3);
    Weapon->Owner = Owner;
    Weapon->ScaleGlow = 1.0f;
    AActor* Glass = &SpriteActor(Scene, *MakeFixtureObject<AActor>("Glass"), 3);
    Glass->ScaleGlow = 1.0f;
    const struct
    {
        int32_t CapabilityWord;
        int32_t Tiles[3];
    } Cases[] = {{0, {0, 2, 1}}, {1, {0, 0, 3}}};
    // Tiles counts the sprites drawn in passes 0, 1 and 2. Each row adds up to 3, so no sprite is
    // lost or drawn twice between passes; with word 1 all of them wait for the last pass.
    for (const auto& Case : Cases)
    {
        Scene.Scene().Device->CapabilityWords[0] = Case.CapabilityWord;
        for (int32_t Pass = 0; Pass < 3; Pass++)
        {
            Scene.Scene().Device->Records.clear();
            Scene.InFrame([&](FSceneFrame& Frame) {
                FDynamicSprite Sprites[3] = {SpriteOf(Owner, Frame), SpriteOf(Weapon, Frame), SpriteOf(Glass, Frame)};
                Sprites[0].NextSprite = &Sprites[1];
                Sprites[1].NextSprite = &Sprites[2];
                Frame.SpriteList = &Sprites[0];
                DrawFrameSprites(Frame, Pass);
                // The sprites live on this lambda's stack, so the frame must let go of them before
                // it returns.
                Frame.SpriteList = nullptr;
            });
            EXPECT_EQ(int32_t(Scene.Scene().Device->RecordsOf("DrawTile").size()), Case.Tiles[Pass])
                << "capability " << Case.CapabilityWord << " pass " << Pass;
        }
    }
    Scene.Scene().Device->CapabilityWords[0] = 0;
}

RENDER_TEST(ActorDraw, AShadowedSpriteNotDrawnInTheLastPassStillGetsItsShadow)
{
    FMeshScene Scene(Game);
    AActor& A = SpriteActor(Scene, *Scene.Actor);
    A.bCastMeshShadow = 1;
    // Light 100 above the actor and floor 64 below it, so the shadow falls straight down onto the
    // floor point.
    A.ShadowLightActor = NewSceneLight(Scene.Scene(), "Above", A.Location + FVector(0, 0, 100));
    A.ShadowBrightness = 1.0f;
    Scene.Scene().Scene.Info->BlackTexture = MakeWorldTexture("Black", 2);
    Scene.InFrame([&](FSceneFrame& Frame) {
        FDynamicSprite Sprite = SpriteOf(&A, Frame);
        // A count above zero marks the sprite as having a shadow to draw; the pass sets it back to
        // 0 once done.
        Sprite.ShadowVertCount = 1;
        Sprite.ShadowFloorNormal = FVector(0, 0, 1);
        Sprite.ShadowFloorPoint = A.Location - FVector(0, 0, 64);
        Frame.SpriteList = &Sprite;
        DrawFrameSprites(Frame, 2); // opaque: drawn in pass 1, not here
        Frame.SpriteList = nullptr;
        EXPECT_EQ(Sprite.ShadowVertCount, 0); // freed
    });
    EXPECT_TRUE(Scene.Scene().Device->RecordsOf("DrawTile").empty());
    // The sprite left no tile, so these blend mode changes are the trace of its shadow.
    EXPECT_EQ(Scene.Scene().Device->RecordsOf("SetBlendMode").size(), 2u);
}
