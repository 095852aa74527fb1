// The light manager's light list and palettes, and the frame's lights for traced shadows.
#include <cmath>
#include <functional>
#include <string>

#include "LightTestSupport.h"
#include "VoCache.h"

namespace
{
// Rewinds the global list by moving LastLight back to its start. The old entries stay in LightList
// and are simply written over, so after a reset the next light added is LightList[0].
void ResetLightList()
{
    GLight.LastLight = GLight.LightList;
    GLight.SurfaceStamp = 0.0f;
    GLight.LightsChanged = 0;
    for (int32_t& Count : GLight.OptCounts)
        Count = 0;
}

// GCache for one test.
struct FTestCache
{
    FTestCache() { GCache.Init(1 << 20, 256, nullptr, 0); }
    ~FTestCache() { GCache.Exit(1); }
};

// The record whose Actor is this very light, or nullptr when the device was given none. The
// pointer leads into the device's own TraceLights, so look it up again after each LightFrame.
const FTraceLightInfo* FrameLightOf(const UTestRenderDevice& Device, const AActor* Light)
{
    for (const FTraceLightInfo& Info : Device.TraceLights)
        if (Info.Actor == Light)
            return &Info;
    return nullptr;
}
}

// Each case changes a fresh light, offers it to AddLight, and checks the answer and the class
// stored in Opt. By the cases below, 0 is static and steady, 1 static but changing or placed, 2
// moving, spawned or lighting an actor, and 3 a light that is not for surfaces.
RENDER_TEST(LightList, AddLightRefusesAndClassifiesLights)
{
    FLightScene Scene(Game);
    ALight* Lit = Scene.NewLight("Lit");
    struct
    {
        const char* What;
        std::function<void(ALight&)> Set;
        AActor* Actor;
        UBOOL Added;
        // Read only when Added is 1; the 0 of a refused light is a filler.
        int32_t Opt;
    } Cases[] = {
        {"a light of type 0", [](ALight& L) { L.LightType = 0; }, nullptr, 0, 0},
        {"a ghost", [](ALight& L) { L.bIsGhost = 1; }, nullptr, 0, 0},
        {"no brightness", [](ALight& L) { L.LightBrightness = 0; }, nullptr, 0, 0},
        {"the actor itself", [](ALight&) {}, nullptr, 0, 0},
        {"a static steady light", [](ALight& L) { L.bStatic = 1; }, nullptr, 1, 0},
        {"a static pulsing light", [](ALight& L) { L.bStatic = 1; L.LightType = 2; }, nullptr, 1, 1},
        {"a static flickering effect", [](ALight& L) { L.bStatic = 1; L.LightEffect = 1; }, nullptr, 1, 1},
        {"effect 30 counts as 0", [](ALight& L) { L.bStatic = 1; L.LightEffect = 30; }, nullptr, 1, 0},
        {"a moving light", [](ALight& L) { L.bMovingLight = 1; L.bNoDelete = 1; }, nullptr, 1, 2},
        {"a placed light", [](ALight& L) { L.bNoDelete = 1; }, nullptr, 1, 1},
        {"a spawned light", [](ALight&) {}, nullptr, 1, 2},
        {"no surface light", [](ALight& L) { L.bStatic = 1; L.LightEffect = 15; }, nullptr, 1, 3},
        {"lighting an actor", [](ALight& L) { L.bStatic = 1; }, Lit, 1, 2},
    };
    int32_t Made = 0;
    for (auto& Case : Cases)
    {
        ResetLightList();
        ALight* Light = Scene.NewLight(("Case" + std::to_string(Made++)).c_str());
        Case.Set(*Light);
        // The light does not exist yet when the table is built, so this case is known by its text.
        // Reword one string without the other and Actor becomes null, which makes it an ordinary
        // spawned light that is accepted.
        AActor* Actor = std::string(Case.What) == "the actor itself" ? Light : Case.Actor;
        EXPECT_EQ(FLightManager::AddLight(Actor, Light), Case.Added) << Case.What;
        if (Case.Added)
        {
            EXPECT_EQ(GLight.LightList[0].Opt, Case.Opt) << Case.What;
            // Classes 0 to 2 raise exactly one counter between them; class 3 raises none of the
            // three.
            EXPECT_EQ(GLight.OptCounts[2] + GLight.OptCounts[1] + GLight.OptCounts[0], Case.Opt < 3 ? 1 : 0);
        }
    }
    ResetLightList();
    // The same light may be added again and again: duplicates are not merged, so one light is
    // enough to fill the list.
    for (int32_t i = 0; i < FLightState::MAX_LIGHTS; i++)
        ASSERT_TRUE(FLightManager::AddLight(nullptr, Lit));
    EXPECT_FALSE(FLightManager::AddLight(nullptr, Lit)) << "the list holds 256";
    ResetLightList();
}

RENDER_TEST(LightPalettes, AreReusedUntilTheColourChangesOrTheLightIsEdited)
{
    // Declared before the scene, so it is destroyed after it and GCache outlives everything the
    // scene holds.
    FTestCache Cache;
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    FSceneFrame* Frame = Scene.Scene.Master();
    FTextureInfo Map;
    // Starts from an empty entry each time, so whatever Palette points to comes from this call
    // alone. Every call is followed by FinishSurface before the next one.
    auto Compute = [&]
    {
        MarkLightMemory();
        FLightEntry Entry;
        Entry.Actor = Light;
        Entry.ComputeFromActor(&Map, Frame);
        return Entry;
    };
    FLightEntry First = Compute();
    EXPECT_EQ(First.Palette[255].R, 127) << "clamped maps stop at 127";
    EXPECT_EQ(First.Palette[255].A, 255);
    EXPECT_EQ(First.Palette[0].R, 0);
    First.Palette[7].G = 99; // a mark that a refill would overwrite
    GLightManager->FinishSurface();
    FLightEntry Again = Compute();
    // Compares addresses, not colours. The mark checked next shows that the memory was not filled
    // again in place.
    EXPECT_EQ(Again.Palette, First.Palette);
    EXPECT_EQ(Again.Palette[7].G, 99) << "an unchanged colour reuses the cached palette";
    GLightManager->FinishSurface();
    // The colour is the same as before, so only this flag can cause the rebuild.
    Light->bLightingDirty = 1;
    FLightEntry Edited = Compute();
    EXPECT_NE(Edited.Palette[7].G, 99) << "an edited light rebuilds it";
    GLightManager->FinishSurface();
    Light->bLightingDirty = 0;
    GLight.Unclamped = 1;
    Light->LightBrightness = 254; // another colour
    FLightEntry Unclamped = Compute();
    EXPECT_GT(Unclamped.Palette[255].R, 127);
    GLightManager->FinishSurface();
    Light->LightEffect = 20;
    // Unclamped is still 1 here, so the stop at 127 below comes from the effect and not from the
    // clamped mode. The new brightness again asks for a colour not used before.
    Light->LightBrightness = 253;
    FLightEntry Modulating = Compute();
    EXPECT_EQ(Modulating.Palette[255].R, 127) << "effect 20 stops at 127";
    GLightManager->FinishSurface();
    GLight.Unclamped = 0;
    Scene.Scene.Render->FinishMasterFrame();
}

RENDER_TEST(LightFrames, RecordsFollowTheLightsEffectsAndClasses)
{
    FLightScene Scene(Game);
    UTestRenderDevice& Device = *Scene.Scene.Device;
    ALight* Surface = Scene.NewLight("SurfaceOnly");
    Surface->LightEffect = 15;
    ALight* Modulating = Scene.NewLight("Modulating");
    Modulating->LightEffect = 20;
    ALight* Odd = Scene.NewLight("Odd");
    Odd->LightEffect = 30;
    Odd->bStatic = 1;
    ALight* Beam = Scene.NewLight("Beam");
    Beam->LightEffect = 4;
    Beam->LightPhase = 32;
    Beam->LightPeriod = 0;
    Beam->bStatic = 1;
    ALight* Moving = Scene.NewLight("Moving");
    Moving->bMovingLight = 1;
    Moving->bNoDelete = 1;
    ATriggerLight* Trigger = Scene.NewLight<ATriggerLight>("Trigger");
    ALight* Placed = Scene.NewLight("Placed");
    Placed->bNoDelete = 1;
    FSceneFrame* Frame = Scene.Scene.Master();
    // The phase of the first pass, with 0 meaning none yet; the real phase is about 9.42, so the
    // two cannot be confused.
    float BeamPhase = 0.0f;
    for (float Time : {1.0f, 7.5f})
    {
        Scene.SetTime(Time);
        FLightManager::LightFrame(Scene.Scene.Render, Frame);
        EXPECT_EQ(FrameLightOf(Device, Surface), nullptr);
        EXPECT_EQ(FrameLightOf(Device, Modulating), nullptr);
        const FTraceLightInfo* OddInfo = FrameLightOf(Device, Odd);
        ASSERT_NE(OddInfo, nullptr);
        EXPECT_EQ(OddInfo->Effect, 0);
        EXPECT_EQ(OddInfo->Phase, 0.0f);
        EXPECT_EQ(OddInfo->Motion, 0);
        const FTraceLightInfo* BeamInfo = FrameLightOf(Device, Beam);
        ASSERT_NE(BeamInfo, nullptr);
        // 32 x 0.0981748 = 3.1416, plus 6.2832 gives 9.4248, at either time. The sum is made in
        // double and narrowed once, and the match must be exact.
        EXPECT_EQ(BeamInfo->Phase, static_cast<float>(32 * 0.09817477042468103 + 6.283185307179586))
            << "period 0: constant";
        if (BeamPhase != 0.0f)
        {
            EXPECT_EQ(BeamInfo->Phase, BeamPhase);
        }
        BeamPhase = BeamInfo->Phase;
        EXPECT_EQ(BeamInfo->Motion, 1) << "a static light whose effect animates";
        EXPECT_EQ(FrameLightOf(Device, Moving)->Motion, 2);
        // The test sets no bStatic on it, unlike Odd, which also gets 0.
        EXPECT_EQ(FrameLightOf(Device, Trigger)->Motion, 0) << "a trigger light counts as static";
        EXPECT_EQ(FrameLightOf(Device, Placed)->Motion, 1);
        EXPECT_EQ(FrameLightOf(Device, Placed)->Radius, 25.0f * 11);
        EXPECT_NEAR(FrameLightOf(Device, Placed)->Direction.X, 1.0f, 1e-6f);
    }
    Scene.Scene.Render->FinishMasterFrame();
}

RENDER_TEST(LightFrames, TheDeviceGetsOneSetTraceLevelAFrameOnlyWhileItTraces)
{
    FLightScene Scene(Game);
    Scene.NewLight("Light");
    UTestRenderDevice& Device = *Scene.Scene.Device;
    // One frame without tracing, then two with it: the second shows that the call comes every
    // traced frame, not just when tracing is switched on.
    for (UBOOL Traces : {0, 1, 1})
    {
        Device.bTraceShadows = Traces;
        // The device keeps its records from frame to frame, so only the difference belongs to this
        // one.
        const size_t Before = Device.RecordsOf("SetTraceLevel").size();
        FSceneFrame* Frame = Scene.Scene.Master();
        Scene.Scene.Render->DrawWorld(Frame);
        Scene.Scene.Render->FinishMasterFrame();
        EXPECT_EQ(Device.RecordsOf("SetTraceLevel").size() - Before, Traces ? 1u : 0u);
    }
    // Two traced frames and one light leave one record: the list does not grow with each frame.
    EXPECT_EQ(Device.TraceLights.size(), 1u);
}
