// The editor's viewports around a level's replacement: their cameras' views kept, each
// viewport given its tagged camera again, the cameras nobody claims destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../../Actor/SpawnTestSupport.h"
#include "VoClientClasses.h"
#include "VoTestHostClasses.h"

namespace
{
// The windowless client and viewport of the test package, loaded before the scene.
struct FTestHostLoaded
{
    // As a base class this runs before any member initializer of the derived scene, so TestGame is
    // in memory when the members start to look up their classes.
    FTestHostLoaded() { UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail); }
};

// Members initialize in declaration order: Scene has to stay first, since Engine and both classes
// are read from it. The client is made last, in the constructor's body, and Viewport() needs it as
// the outer of what it constructs.
struct FViewScene : FTestHostLoaded
{
    FViewScene()
    {
        Engine->Client = static_cast<UClient*>(
            Scene.Builder.Object(Scene.Concrete<UTestClient>("RecClient"), "Client", false));
    }

    FSpawnScene Scene;
    UEngine* Engine = Scene.Level->Engine;
    UClass* CameraClass = Scene.Recording(ACamera::StaticClass(), "RecCamera");
    UClass* ViewportClass = Scene.Concrete<UTestViewport>("RecViewport");

    UViewport* Viewport(const char* Name)
    {
        auto* Made = static_cast<UViewport*>(
            KeepForTest(UObject::ConstructObject(ViewportClass, Engine->Client, FName(Name), 0, nullptr, GError)));
        return Made;
    }

    // The camera comes with a tag but no Player, so only the tag can tie it to a viewport.
    APlayerPawn* Camera(const char* Tag)
    {
        auto* Made = Scene.Spawn<APlayerPawn>(CameraClass);
        Made->Tag = FName(Tag);
        return Made;
    }

    // Matches a whole log line, not a part of one.
    bool Logged(const std::string& Line) const
    {
        const std::vector<std::string>& Texts = Scene.Log.Texts;
        return std::find(Texts.begin(), Texts.end(), Line) != Texts.end();
    }
};
}

FRESH_ENGINE_TEST(LevelViewActors, ViewportsGetTheirTaggedCamerasBackWithTheViewTheyKept)
{
    FViewScene View;
    UViewport* First = View.Viewport("ViewportA");
    UViewport* Second = View.Viewport("ViewportB");
    UViewport* Third = View.Viewport("ViewportC");
    View.Scene.Level->SpawnViewActor(First);
    APlayerPawn* FirstCamera = First->Actor;
    // Six different values, none of them zero, so that a field lost or swapped on the way shows in
    // the final comparison.
    FirstCamera->OrthoZoom = 900.0f;
    FirstCamera->FovAngle = 75.0f;
    FirstCamera->ShowFlags = 0x8008;
    FirstCamera->RendMap = 13;
    FirstCamera->Misc1 = 1.5f;
    FirstCamera->Misc2 = 2.5f;
    APlayerPawn* SecondCamera = View.Camera("viewportb"); // tags match without case
    // Set only so that the last check can see reconciling clear it.
    SecondCamera->SetFlags(RF_Transactional);
    APlayerPawn* Stray = View.Camera("Nobody");
    auto* Walker = View.Scene.Spawn<APlayerPawn>(View.Scene.Recording(APlayerPawn::StaticClass(), "RecPlayer"));
    // A player pawn that is no camera holds Third: reconciling has to cut this link and give Third
    // a new camera instead.
    Walker->Player = Third;

    // Second has no Actor when the views are remembered, so this 5 is not kept and reconciling
    // overwrites it with 0.
    SecondCamera->RendMap = 5;

    View.Scene.Level->RememberActors();
    EXPECT_EQ(First->Actor, nullptr);
    EXPECT_EQ(First->RememberedView.RendMap, 13);
    const UViewport::FRememberedView Kept = First->RememberedView;
    // Wipes the camera's own values, so that a match at the end can come only from the view the
    // viewport kept.
    FirstCamera->OrthoZoom = FirstCamera->FovAngle = FirstCamera->Misc1 = FirstCamera->Misc2 = 0.0f;
    FirstCamera->ShowFlags = FirstCamera->RendMap = 0;

    // ReconcileActors asserts GIsEditor, so the flag is raised for this call alone.
    GIsEditor = 1;
    View.Scene.Level->ReconcileActors();
    GIsEditor = 0;
    EXPECT_EQ(Walker->Player, nullptr);
    EXPECT_EQ(First->Actor, FirstCamera);
    EXPECT_EQ(Second->Actor, SecondCamera);
    EXPECT_EQ(SecondCamera->Player, static_cast<UPlayer*>(Second));
    EXPECT_TRUE(View.Logged("Matched Viewport ViewportA"));
    EXPECT_TRUE(View.Logged("Matched Viewport ViewportB"));
    ASSERT_NE(Third->Actor, nullptr) << "no tagged camera: a new one";
    EXPECT_EQ(Third->Actor->Tag, FName("ViewportC"));
    EXPECT_FALSE(View.Logged("Matched Viewport ViewportC"));
    const TArray<AActor*>& Actors = View.Scene.Level->Actors;
    for (int32_t i = 0; i < Actors.Num(); i++)
        EXPECT_NE(Actors(i), Stray) << "an unclaimed camera is destroyed";

    // The initializers are positional and must follow the field order of FRememberedView.
    const UViewport::FRememberedView Restored = UViewport::FRememberedView{
        FirstCamera->OrthoZoom, FirstCamera->FovAngle, FirstCamera->ShowFlags,
        FirstCamera->RendMap,   FirstCamera->Misc1,    FirstCamera->Misc2};
    EXPECT_EQ(std::memcmp(&Restored, &Kept, sizeof(Kept)), 0);
    EXPECT_EQ(SecondCamera->RendMap, 0) << "the second viewport kept nothing";
    EXPECT_EQ(SecondCamera->GetFlags() & RF_Transactional, 0u);
}

FRESH_ENGINE_TEST(LevelViewActors, ReconcilingOutsideTheEditorIsFatal)
{
    FViewScene View;
    View.Viewport("ViewportA");
    // GIsEditor is not raised here, so the call ends in the assertion whose text is searched.
    EXPECT_NE(FatalErrorOf([&] { View.Scene.Level->ReconcileActors(); }).find("Assertion failed: GIsEditor"),
              std::string::npos);
}
