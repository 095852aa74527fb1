// Lighting an actor: which lights SetupForActor chooses and how they fade, the per-actor cache,
// the ambient-only cases, the shadow light's hysteresis, and LightVertex and FogVertex against
// numpy's recomputation (tests/tools/vertex_light_oracle.py).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "LightTestSupport.h"
#include "ToolSupport.h"
#include "VoCache.h"
#include "VoDrawList.h"

namespace
{
// LightVertex reads this flag as a request for extra light: half the actor's scaled glow is added
// to the ambient colour and each sum is held to 1.
constexpr uint32_t PF_FullAmbient = 0x00400000;
// Serves in both directions: SetupForActor answers it when it listed a volumetric light, and
// FogVertex yields zero fog for a vertex unless it is passed in.
constexpr uint32_t PF_VolumetricLit = 0x40000000;

// GCache is a global object, so its lifetime is tied to a scene here: opened when the scene is
// built and closed when it goes, which keeps per-actor light lists from leaking from one test into
// the next.
struct FTestCache
{
    FTestCache() { GCache.Init(1 << 20, 256, nullptr, 0); }
    ~FTestCache() { GCache.Exit(1); }
};

// The box room seen in the dynamic-light view, an actor standing in it and the lights of its
// leaf as the model stores them.
class FActorLightScene : public FLightScene
{
public:
    explicit FActorLightScene(const FFixtureGame& Game) : FLightScene(Game)
    {
        // The value 5 is what lets stored lights through; the first test shows that 4 leaves the
        // actor with ambient light alone.
        Scene.Player->RendMap = 5;
        Scene.Viewport->CurrentTime = 10.0;
        // The gap between the two times is the frame's length, 1/60 s, and the fade steps expected
        // below (12 per frame) follow from it. Changing it changes those numbers.
        Scene.Viewport->LastUpdateTime = 10.0 - 1.0 / 60.0;
        Lit = NewLight("Lit", FVector(0, 0, 0));
        Lit->LightType = 0;
        Lit->ScaleGlow = 1.0f;
        // The leaf is looked up in the model rather than written down, because both StoredLight
        // and SetupForActor reach the stored lights through this index.
        const FZoneRegion Region = Scene.Model().ZoneRegionAt(Scene.Scene.Info, Lit->Location);
        Lit->Region.Zone = Scene.Scene.Info;
        Lit->Region.iLeaf = Region.Leaf;
        Lit->Region.ZoneNumber = 1;
    }

    // A light stored in the model's run of the actor's leaf.
    ALight* StoredLight(const char* Name, const FVector& Location)
    {
        ALight* Light = NewLight(Name, Location);
        Light->bStatic = 1;
        TArray<AActor*>& Lights = Scene.Model().Lights;
        FBspLeaf& Leaf = Scene.Model().Leaves(Lit->Region.iLeaf);
        // The first light opens the run and later ones extend it. From an empty array, A gives [A,
        // null] with ActorLights 0; B then replaces the null and a new one follows, [A, B, null].
        // This holds only while the actor's run is the last one in the array.
        if (Leaf.ActorLights == -1)
        {
            // The start index has to be read before the light is added, or the run would begin at
            // the terminator.
            Leaf.ActorLights = Lights.Num();
            Lights.AddItem(Light);
            Lights.AddItem(nullptr);
        }
        else
            Lights(Lights.Num() - 1) = Light, Lights.AddItem(nullptr);
        return Light;
    }

    // One lighting call of a frame: the flags it answers and the entries it listed.
    uint32_t Setup(FVolumetricLink* LeafLights = nullptr, FLightLink* Volumetrics = nullptr)
    {
        Frame = Scene.Master();
        return GLightManager->SetupForActor(Frame, Lit, LeafLights, Volumetrics);
    }
    // Releases the actor's lights first, then the frame they were set up for. The counter moves on
    // by one, which also shifts which lights are due for a visibility test, so tests that depend
    // on that set FrameCount again before Setup.
    void Finish()
    {
        GLightManager->FinishActor();
        Scene.Render->FinishMasterFrame();
        Scene.Viewport->FrameCount++;
    }
    // LastLight points one past the last entry in use, so the difference is the count, and an
    // empty list gives 0.
    int32_t Listed() const { return static_cast<int32_t>(GLight.LastLight - GLight.LightList); }
    const FLightEntry* EntryOf(const AActor* Light) const
    {
        for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
            if (Entry->Actor == Light)
                return Entry;
        return nullptr;
    }

    FTestCache Cache;
    ALight* Lit = nullptr;
    FSceneFrame* Frame = nullptr;
};

// The normal is a plane through the vertex, with W = N dot P. For P (0, 0, 100) and N (0, 0, -1),
// W is -100. P is in view space, with the eye at the origin.
FTransVertex VertexAt(const FVector& P, const FVector& N)
{
    FTransVertex V{};
    V.ViewPoint = P;
    V.Normal = FPlane(N.X, N.Y, N.Z, N.X * P.X + N.Y * P.Y + N.Z * P.Z);
    return V;
}
}

RENDER_TEST(ActorLight, AnActorWithoutLightsTakesItsAmbientLightOnly)
{
    FActorLightScene Scene(Game);
    Scene.Scene.Scene.Info->AmbientBrightness = 64;
    Scene.Scene.Scene.Info->AmbientSaturation = 255;
    // This lamp would light the actor in each case below, so an empty list proves that the case
    // shut it out and not that there was nothing to find.
    Scene.StoredLight("Lamp", FVector(64, 0, 0));
    Scene.Lit->ScaleGlow = 2.0f;
    const int32_t Leaf = Scene.Lit->Region.iLeaf;
    struct
    {
        const char* What;
        std::function<void(FActorLightScene&)> Set;
    } Cases[] = {
        {"bUnlit", [](FActorLightScene& S) { S.Lit->bUnlit = 1; }},
        {"RendMap 4", [](FActorLightScene& S) { S.Scene.Player->RendMap = 4; }},
        {"NoLighting", [](FActorLightScene& S) { S.Scene.Client->NoLighting = 1; }},
        {"no leaf", [](FActorLightScene& S) { S.Lit->Region.iLeaf = -1; }},
    };
    for (auto& Case : Cases)
    {
        // All four switches go back to their lit state before one is thrown, so each case tests a
        // single cause.
        Scene.Lit->bUnlit = 0;
        Scene.Scene.Player->RendMap = 5;
        Scene.Scene.Client->NoLighting = 0;
        Scene.Lit->Region.iLeaf = Leaf;
        Case.Set(Scene);
        EXPECT_EQ(Scene.Setup(), 0u) << Case.What;
        EXPECT_EQ(Scene.Listed(), 0) << Case.What;
        const FPlane Ambient = GLight.AmbientColor;
        EXPECT_GT(Ambient.X, 0.0f);
        FPlane Out;
        GLightManager->LightVertex(Out, VertexAt(FVector(0, 0, 100), FVector(0, 0, -1)), 0);
        EXPECT_EQ(Out.X, Ambient.X) << Case.What;
        EXPECT_EQ(Out.W, 0.0f) << Case.What;
        GLightManager->LightVertex(Out, VertexAt(FVector(0, 0, 100), FVector(0, 0, -1)), PF_FullAmbient);
        // The glow of 2 gives 0.5 x 2.8 = 1.4, which is above 1 before the ambient part is added,
        // so this checks the clamp.
        EXPECT_EQ(Out.Y, std::min(1.0f, 0.5f * static_cast<float>(2.0 * 1.4) + Ambient.Y)) << Case.What;
        Scene.Finish();
    }
    // The last case left the leaf at -1. With it restored the same lamp is listed again, which
    // shows that the ambient-only answers did not stick in the cache.
    Scene.Lit->Region.iLeaf = Leaf;
    Scene.Scene.Player->RendMap = 5;
    EXPECT_EQ(Scene.Setup(), 0u);
    EXPECT_EQ(Scene.Listed(), 1) << "lit again";
    Scene.Finish();
}

RENDER_TEST(ActorLight, AVisibleLightFadesInAndANewCacheItemStartsAtFullStrength)
{
    FActorLightScene Scene(Game);
    ALight* Lamp = Scene.StoredLight("Lamp", FVector(100, 0, 0));
    ALight* Late = Scene.StoredLight("Late", FVector(0, 100, 0));
    const uint8_t Radius = Late->LightRadius;
    Late->LightRadius = 1; // out of reach on the first frame
    Scene.Setup();
    ASSERT_EQ(Scene.Listed(), 1);
    EXPECT_EQ(Lamp->SpecialTag, 255) << "the actor's first frame shows a visible light at once";
    Scene.Finish();
    // The actor's cache item exists by now, so Late arrives as a newcomer to a known actor and has
    // to fade in from nothing.
    Late->LightRadius = Radius;
    int32_t Frames = 0;
    for (; Frames < 40 && Late->SpecialTag < 255; Frames++)
    {
        // Matching the low four bits of the light's index makes its test due. Finish advances the
        // counter, so this is repeated on each pass.
        Scene.Scene.Viewport->FrameCount = Late->GetIndex() & 15; // its visibility is tested this frame
        Scene.Setup();
        const FLightEntry* Entry = Scene.EntryOf(Late);
        ASSERT_NE(Entry, nullptr);
        if (Frames == 0)
        {
            // 768 / 60 = 12.8, cut to 12; setting bit 0, the visible mark, makes it 13.
            EXPECT_EQ(Late->SpecialTag, 12 | 1) << "G = 1/60 s x 768, truncated";
        }
        Scene.Finish();
    }
    // The tag starts at 13 and gains 12 a frame, staying odd so that bit 0 adds nothing more: 253
    // after 21 frames, and the 22nd would reach 265 and stops at 255.
    EXPECT_EQ(Frames, 22);
}

RENDER_TEST(ActorLight, AtMostThreeStaticLightsAreAcceptedTheWeakestIsLeft)
{
    FActorLightScene Scene(Game);
    // The lights differ in distance from the actor at the origin, 60, 62, 64 and 66 units, so
    // their order of strength is fixed and D comes last.
    ALight* Lights[4] = {Scene.StoredLight("A", FVector(60, 0, 0)), Scene.StoredLight("B", FVector(0, 62, 0)),
                         Scene.StoredLight("C", FVector(0, 0, 64)), Scene.StoredLight("D", FVector(-66, 0, 0))};
    Scene.Setup();
    EXPECT_EQ(Scene.Listed(), 3);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_NE(Scene.EntryOf(Lights[i]), nullptr) << i;
    EXPECT_EQ(Scene.EntryOf(Lights[3]), nullptr) << "the farthest is the weakest";
    Scene.Finish();
}

RENDER_TEST(ActorLight, EqualStrengthsKeepTheirCandidateOrder)
{
    FActorLightScene Scene(Game);
    AActor* Lights[5];
    for (int32_t i = 0; i < 5; i++)
    {
        Lights[i] = Scene.NewLight(("Equal" + std::to_string(i)).c_str());
        // LightingTag is the sort key, largest first. The one larger key sits in the middle, so
        // the sort has to move it past two equal ones without disturbing them.
        Lights[i]->LightingTag = i == 2 ? 900 : 500;
    }
    FLightManager::SortCandidateLights(Lights, 5);
    EXPECT_EQ(Lights[0]->LightingTag, 900);
    // The four equal lights now fill places 1 to 4 and should still be in order of creation, which
    // their rising indices show. The loop stops at 3 because it looks one place ahead.
    for (int32_t i = 1; i < 4; i++)
        EXPECT_LT(Lights[i]->GetIndex(), Lights[i + 1]->GetIndex()) << "stable among equal keys";
}

RENDER_TEST(ActorLight, ACachedLightThatWasDestroyedIsDropped)
{
    FActorLightScene Scene(Game);
    ALight* Moving = Scene.NewLight("Moving", FVector(80, 0, 0));
    // A one-element list that offers the moving light for the first frame. It is not in the
    // model's run, so on the second frame the actor's cache is the only place it can come from.
    FVolumetricLink Link{FVector(), Moving, nullptr, 0};
    Scene.Setup(&Link);
    ASSERT_NE(Scene.EntryOf(Moving), nullptr);
    Scene.Finish();
    Moving->bDeleteMe = 1;
    Scene.Setup();
    EXPECT_EQ(Scene.Listed(), 0) << "dropped on read, not offered again";
    Scene.Finish();
}

RENDER_TEST(ActorLight, VolumetricLightsSetTheFlagAndFogNeedsIt)
{
    FActorLightScene Scene(Game);
    ALight* Fog = Scene.NewLight("Fog", FVector(0, 0, 300));
    Fog->VolumeRadius = 7;
    Fog->VolumeBrightness = 128;
    Fog->VolumeFog = 255;
    // The light is offered through the volumetric list alone, neither stored in the leaf nor
    // passed as a leaf light.
    FLightLink Volumetric{Fog, nullptr};
    EXPECT_EQ(Scene.Setup(nullptr, &Volumetric), PF_VolumetricLit);
    const FLightEntry* Entry = Scene.EntryOf(Fog);
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->Opt, 3);
    EXPECT_TRUE(Entry->IsVolumetric);
    ASSERT_EQ(GLight.LastVolumetric - GLight.VolumetricList, 1);
    FPlane Out;
    // Twice the light's view-space position lies on the same ray from the eye, beyond the light,
    // so the line of sight runs straight through the centre of its fog sphere.
    GLightManager->FogVertex(Out, Entry->Location * 2.0f, 0);
    EXPECT_EQ(Out.X + Out.Y + Out.Z + Out.W, 0.0f) << "without PolyFlags 0x40000000";
    GLightManager->FogVertex(Out, Entry->Location * 2.0f, PF_VolumetricLit);
    EXPECT_GT(Out.W, 0.0f);
    // The ray to this point has no length, an edge case for anything that divides by the distance.
    GLightManager->FogVertex(Out, FVector(0, 0, 0), PF_VolumetricLit);
    EXPECT_EQ(Out.W, 0.0f) << "a point at the eye gathers no fog";
    Scene.Finish();
}

RENDER_TEST(ActorLight, ShadowLightKeepsTheOldLightWithinHysteresis)
{
    FActorLightScene Scene(Game);
    // Distances of 50 and 54 make Near the stronger light by a margin smaller than the 0.02 needed
    // to take over.
    ALight* Near = Scene.StoredLight("Near", FVector(50, 0, 0));
    ALight* Far = Scene.StoredLight("Far", FVector(-54, 0, 0));
    Near->bShadowCaster = 1;
    Far->bShadowCaster = 1;
    Scene.Setup();
    AActor* Current = Far;
    // The second argument goes in as the current light and comes out as the choice; the result is
    // the strength of that choice.
    const float Kept = GLightManager->PickShadowLight(Scene.Lit->Location, Current);
    EXPECT_EQ(Current, Far) << "the nearer light is brighter by less than 0.02";
    // With no current light there is nothing to hold on to, so the strongest caster wins outright.
    AActor* None = nullptr;
    const float Best = GLightManager->PickShadowLight(Scene.Lit->Location, None);
    EXPECT_EQ(None, Near);
    EXPECT_LT(Best - Kept, 0.02f);
    EXPECT_GT(Best, Kept);
    // The flags are cleared without another Setup, so the pick has to read them from the actors
    // when it is called. With no caster left it answers 0.01 and leaves the argument as it was,
    // null included.
    Near->bShadowCaster = 0;
    Far->bShadowCaster = 0;
    AActor* Old = Far;
    EXPECT_EQ(GLightManager->PickShadowLight(Scene.Lit->Location, Old), 0.01f);
    EXPECT_EQ(Old, Far) << "no shadow caster: the current light is kept";
    AActor* Unset = nullptr;
    EXPECT_EQ(GLightManager->PickShadowLight(Scene.Lit->Location, Unset), 0.01f);
    EXPECT_EQ(Unset, nullptr);
    Scene.Finish();
}

// A light's line of sight is tested again only on the frames where (FrameCount ^ its index)
// & 15 is 0; between them the last answer, bit 0 of SpecialTag, stands.
RENDER_TEST(ActorLight, VisibilityIsRetestedOneFrameInSixteenStaggeredByIndex)
{
    FActorLightScene Scene(Game);
    ALight* Lamp = Scene.StoredLight("Lamp", FVector(80, 0, 0));
    // The reach has to cover the lamp's later place 300 units away, so that the wall hides it and
    // not the distance.
    Lamp->LightRadius = 20;
    Scene.Setup();
    EXPECT_EQ(Lamp->SpecialTag, 255);
    Scene.Finish();
    Lamp->Location = FVector(0, 300, 0); // behind the room's wall now
    const int32_t Retest = Lamp->GetIndex() & 15;
    for (int32_t Frame = 0; Frame < 16; Frame++)
    {
        if (Frame == Retest)
            continue;
        Scene.Scene.Viewport->FrameCount = Frame;
        Scene.Setup();
        EXPECT_EQ(Lamp->SpecialTag, 255) << "frame " << Frame << " keeps the last answer";
        Scene.Finish();
    }
    // Adding 32 leaves the low four bits alone, so the light is due again: with index 37, Retest
    // is 5 and frame 37 matches.
    Scene.Scene.Viewport->FrameCount = Retest + 32;
    Scene.Setup();
    // 255 - 12 = 243, and clearing bit 0 gives 242.
    EXPECT_EQ(Lamp->SpecialTag, 242) << "tested, hidden: it fades out by 12 with bit 0 clear";
    EXPECT_NE(Scene.EntryOf(Lamp), nullptr) << "still listed while it fades";
    Scene.Finish();
}

// With the device tracing shadows, an occluded light stays listed at full strength for the
// device to shadow, and the trace records leave out volumetric-only and modulating entries.
RENDER_TEST(ActorLight, TracedLightsGoToTheDeviceInViewSpaceWithTheirShadowedMark)
{
    FActorLightScene Scene(Game);
    Scene.Scene.Device->bTraceShadows = 1;
    ALight* Seen = Scene.StoredLight("Seen", FVector(80, 0, 0));
    ALight* Walled = Scene.StoredLight("Walled", FVector(0, 300, 0)); // beyond the room's wall
    Walled->LightRadius = 20;
    ALight* Modulating = Scene.StoredLight("Modulating", FVector(0, -90, 0));
    Modulating->LightEffect = 20;
    ALight* Fog = Scene.NewLight("Fog", FVector(0, 0, 60));
    Fog->VolumeRadius = 3;
    FLightLink Volumetric{Fog, nullptr};
    Scene.Setup(nullptr, &Volumetric);
    const FLightEntry* Shadowed = Scene.EntryOf(Walled);
    ASSERT_NE(Shadowed, nullptr) << "an occluded light is kept for the traced shadows";
    EXPECT_EQ(Shadowed->Shadowed, 1);
    std::vector<FTraceMeshLight> Handed;
    FTraceMeshLighting Lighting;
    // The struct copy still points at the caller's array, so the records are copied as well for
    // reading after the call. A null argument withdraws the lights and leaves the captured values
    // alone.
    Scene.Scene.Device->OnSetTraceLights = [&](FTraceMeshLighting* Given) {
        if (!Given)
            return;
        Lighting = *Given;
        Handed.assign(Given->Lights, Given->Lights + Given->NumLights);
    };
    GLightManager->SetupActorTrace(Scene.Lit);
    EXPECT_EQ(Lighting.Actor, Scene.Lit);
    EXPECT_EQ(Lighting.Scale, static_cast<float>(Scene.Lit->ScaleGlow * 1.4));
    ASSERT_EQ(Handed.size(), 2u) << "neither the modulating nor the volumetric-only entry";
    for (const FTraceMeshLight& Light : Handed)
    {
        const FLightEntry* Entry = Scene.EntryOf(Light.Actor);
        ASSERT_NE(Entry, nullptr);
        EXPECT_EQ(Light.Location.Z, Entry->Location.Z) << "view space";
        // The mark set on the occluded entry travels to the device as NoBounce, so Walled carries
        // 1 and Seen 0.
        EXPECT_EQ(Light.NoBounce, Light.Actor == Walled ? 1 : 0);
        EXPECT_TRUE(Light.Actor == Seen || Light.Actor == Walled);
    }
    Scene.Finish();
    // Two calls are recorded: the one from SetupActorTrace and the null one from FinishActor.
    EXPECT_EQ(Scene.Scene.Device->RecordsOf("SetTraceLights").size(), 2u) << "withdrawn by FinishActor";
}

// A vertex table through LightVertex and FogVertex, written with the light list for numpy.
RENDER_TEST(ActorLightVertex, LightAndFogEqualTheOracle)
{
    FActorLightScene Scene(Game);
    Scene.Lit->Specular = 0.75f;
    ALight* Lights[4] = {Scene.NewLight("Key"), Scene.NewLight("Fill"), Scene.NewLight("Dark"),
                         Scene.NewLight("Volume")};
    Lights[2]->LightEffect = 20;
    // No Setup runs in this test. The light list is filled by hand, so the actor whose Specular is
    // read must be set by hand too.
    GLight.Actor = Scene.Lit;
    ListFourVertexLights(Lights, 2);

    struct FCase
    {
        FVector P, N;
        uint32_t Flags;
    };
    std::vector<FCase> Cases = {
        {{0, 20, 900}, {0, 0, -1}, PF_VolumetricLit},     // fog first: a clear hit
        {{0, 20, 900}, {0, 0, -1}, PF_VolumetricLit},     // the ray passes through the sphere
        {{0, 20, 520}, {0, 0, -1}, PF_VolumetricLit},     // it ends inside
        {{400, 20, 500}, {0, 0, -1}, PF_VolumetricLit},   // it misses
        {{40, -30, 200}, {0, 0, -1}, PF_VolumetricLit},   // on the key light
        {{0, 0, 0}, {0, 0, 1}, PF_VolumetricLit},         // at the eye
        {{10, 10, 150}, {0, 0, -1}, PF_FullAmbient},
        {{10, 10, 450}, {0, 0, -1}, 0},                   // behind the darkening light's radius
        {{-60, 20, 240}, {0.6f, 0.0f, 0.8f}, 0},
        {{30, -30, 180}, {0.0f, 1.0f, 0.0f}, 0},          // grazing the key light
    };
    // A small generator with a fixed seed, so the table repeats from run to run. The unsigned
    // product wraps by design, and bits 8 to 23 give a value from 0 up to, but not including, 1.
    uint32_t Seed = 12345;
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<float>((Seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int32_t i = 0; i < 200; i++)
    {
        // Sideways the points span -200 to 200 and in depth 50 to 650, so they all lie in front of
        // the eye.
        const FVector P((Next() - 0.5f) * 400.0f, (Next() - 0.5f) * 400.0f, 50.0f + Next() * 600.0f);
        FVector N((Next() - 0.5f), (Next() - 0.5f), (Next() - 0.5f));
        // The small term keeps the division finite should all three components come out as 0.
        N = N * static_cast<float>(1.0 / std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z + 1e-6));
        Cases.push_back({P, N, (i % 3 == 0) ? PF_VolumetricLit : 0u});
    }
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string Path = (std::filesystem::temp_directory_path() /
                              ("vertex_light_" + std::to_string(getpid()) + ".txt")).string();
    std::FILE* Out = std::fopen(Path.c_str(), "w");
    ASSERT_NE(Out, nullptr);
    // Nine significant digits are enough to bring a float back exactly, so numpy starts from the
    // same values as the code under test. The order of the fields is a contract with the script.
    std::fprintf(Out, "G %d %.9g %.9g %.9g %.9g %.9g %d\n", GLight.Unclamped, GLight.ActorScaleGlow,
                 Scene.Lit->Specular, GLight.AmbientColor.X, GLight.AmbientColor.Y, GLight.AmbientColor.Z, 0);
    for (int32_t i = 0; i < 4; i++)
    {
        const FLightEntry& E = GLight.LightList[i];
        std::fprintf(Out, "E %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                     E.Opt, E.Actor->LightEffect, E.Location.X, E.Location.Y, E.Location.Z, E.Radius, E.RRadius,
                     E.Color.X, E.Color.Y, E.Color.Z, E.VolInside, E.LocationSizeSquared, E.VolRadiusSquared,
                     E.RVolRadius, E.RVolRadiusSquared, E.VolBrightness, E.VolColor.X, E.VolColor.Y, E.VolColor.Z,
                     E.VolColor.W);
    }
    std::fprintf(Out, "V 3\n");
    for (const FCase& Case : Cases)
    {
        const FTransVertex V = VertexAt(Case.P, Case.N);
        FPlane Light, Fog;
        GLightManager->LightVertex(Light, V, Case.Flags);
        GLightManager->FogVertex(Fog, V.ViewPoint, Case.Flags);
        std::fprintf(Out, "P %.9g %.9g %.9g %.9g %.9g %.9g %.9g %u %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", V.ViewPoint.X,
                     V.ViewPoint.Y, V.ViewPoint.Z, V.Normal.X, V.Normal.Y, V.Normal.Z, V.Normal.W, Case.Flags, Light.X,
                     Light.Y, Light.Z, Light.W, Fog.X, Fog.Y, Fog.Z, Fog.W);
    }
    // Closing flushes the table to disk, which has to happen before the tool reads it. Empty
    // output from the tool means that it found no difference.
    std::fclose(Out);
    EXPECT_EQ(RunTool("vertex_light_oracle.py", "'" + Path + "'"), "");
    std::filesystem::remove(Path);
    // GLight outlives this scene, so the lists are emptied before the actors they point to go
    // away.
    GLight.LastLight = GLight.LightList;
    GLight.LastVolumetric = GLight.VolumetricList;
}

// The wrap of the diffuse term ends where A / d = sqrt(1.5) - 1; a glint needs no diffuse.
RENDER_TEST(ActorLightVertex, DiffuseEndsAtTheGrazingAngleSpecularGoesOn)
{
    FActorLightScene Scene(Game);
    GLight.Actor = Scene.Lit;
    GLight.ActorScaleGlow = 1.0f;
    // With no ambient light and a glow of 1, whatever LightVertex returns comes from the one light
    // below.
    GLight.AmbientColor = FPlane(0, 0, 0, 0);
    FLightEntry& E = GLight.LightList[0];
    // Clears whatever an earlier test left in this slot of the global list.
    E = FLightEntry{};
    E.Actor = Scene.NewLight("Key");
    E.Opt = 2;
    E.Location = FVector(0, 0, 200);
    E.Radius = 1000.0f;
    // The reciprocal of Radius, 1 / 1000; the two have to be changed together.
    E.RRadius = 0.001f;
    E.Color = FPlane(1, 1, 1, 0);
    GLight.LastLight = GLight.LightList + 1;
    const double Edge = std::sqrt(1.5) - 1.0;
    // The light is straight ahead of the vertex along Z, 100 units on, so the normal's Z is the
    // cosine of the angle to the light. The sine in X keeps the normal at unit length.
    auto LitAt = [&](double Cosine, float Specular) {
        Scene.Lit->Specular = Specular;
        const double Sine = std::sqrt(1.0 - Cosine * Cosine);
        const FVector P(0, 0, 100);
        FPlane Out;
        GLightManager->LightVertex(Out, VertexAt(P, FVector(static_cast<float>(Sine), 0, static_cast<float>(Cosine))), 0);
        return Out.X;
    };
    // The edge is at a cosine of about 0.2247; steps of 0.001 to either side pin it down.
    EXPECT_EQ(LitAt(Edge - 0.001, 0.0f), 0.0f);
    EXPECT_GT(LitAt(Edge + 0.001, 0.0f), 0.0f);
    EXPECT_EQ(LitAt(-0.5, 0.0f), 0.0f) << "facing away";
    // At this same angle the result was 0 without specular, so anything above 0 is the glint
    // alone.
    EXPECT_GT(LitAt(Edge - 0.001, 1.0f), 0.0f) << "the glint still counts";
    GLight.LastLight = GLight.LightList;
}
