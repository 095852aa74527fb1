// The canvas at the start of a frame, its 4:3 menu area on wide frames and the GUI scale it
// chooses for the script window system.
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoSceneFrame.h"
#include "VoTestHostClasses.h"

namespace
{
// A script canvas whose Reset event sets its int Resets and puts 7 into FullWidth, which
// Update must then replace with the frame's width.
struct FResettingCanvas
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Class = Builder.Class("ResettingCanvas", UCanvas::StaticClass());
    UIntProperty* Resets = Builder.Property<UIntProperty>(Class, "Resets");
    UFunction* Reset = Builder.Function(Class, "Reset");

    FResettingCanvas()
    {
        Class->ClassConstructor = UCanvas::StaticClass()->ClassConstructor;
        FScriptAssembler Code;
        Code.Let().Instance(Resets).IntConst(1);
        Code.Let().Instance(UCanvas::StaticClass()->FindPropertyByName("FullWidth")).IntConst(7);
        Code.Return().Nothing();
        Builder.Finish(Reset, Code);
        Builder.LinkClass(Class);
    }
    UCanvas* Make() { return static_cast<UCanvas*>(KeepForTest(Builder.Object(Class, "Canvas"))); }
    int32_t ResetsOf(UCanvas* Canvas) const
    {
        return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Canvas) + Resets->Offset);
    }
};

FSceneFrame FrameOf(int32_t X, int32_t Y)
{
    FSceneFrame Frame;
    Frame.X = X;
    Frame.Y = Y;
    return Frame;
}

// A client with one viewport whose canvas is given: the test host's stand-ins.
struct FCanvasOnClient
{
    UPackage* TestGame = static_cast<UPackage*>(UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail));
    UClient* Client = MakeFixtureObject<UTestClient>("Client");
    UViewport* Viewport = static_cast<UViewport*>(KeepForTest(
        UObject::ConstructObject(UTestViewport::StaticClass(), Client, FName("Viewport"), 0, nullptr, GError)));
    UCanvas* Canvas = MakeFixtureObject<UCanvas>("Canvas");

    FCanvasOnClient() { Canvas->Viewport = Viewport; }
};

FRESH_ENGINE_TEST(Canvas, UpdateResetsThroughScriptThenTakesTheFrame)
{
    FResettingCanvas Script;
    UCanvas* Canvas = Script.Make();
    Canvas->ClipWidth = 3.0f;
    FSceneFrame Frame = FrameOf(800, 600);
    Canvas->Update(&Frame);
    EXPECT_EQ(Script.ResetsOf(Canvas), 1);
    EXPECT_EQ(Canvas->FramePtr, &Frame);
    EXPECT_EQ(Canvas->FullWidth, 800);
    EXPECT_EQ(Canvas->FullHeight, 600);
    EXPECT_EQ(Canvas->ClipWidth, 800.0f);
    EXPECT_EQ(Canvas->ClipHeight, 600.0f);
}

FRESH_ENGINE_TEST(Canvas, MenusAt4By3ConfineAWideFrameAndGiveTheWidthBack)
{
    FCanvasOnClient Run;
    UCanvas* Canvas = Run.Canvas;
    Run.Client->MenusAt4By3 = 1;
    FSceneFrame Wide = FrameOf(1920, 1080);
    Canvas->FramePtr = &Wide;
    Canvas->FullWidth = 1920;
    Canvas->ClipWidth = 1920.0f;

    Canvas->ApplyMenusAt4By3(1);
    EXPECT_EQ(Canvas->FullWidth, 1440);
    EXPECT_EQ(Canvas->ClipWidth, 1440.0f);
    EXPECT_EQ(UCanvas::MenuMargin, 240);
    Canvas->ApplyMenusAt4By3(0);
    EXPECT_EQ(Canvas->FullWidth, 1920);
    EXPECT_EQ(Canvas->ClipWidth, 1920.0f);
    EXPECT_EQ(UCanvas::MenuMargin, 0);

    // A 4:3 frame, or a client that does not ask for it, keeps the whole width.
    struct FCase
    {
        const char* Name;
        int32_t X, Y, MenusAt4By3;
    };
    for (const FCase& Case : {FCase{"4:3 frame", 1024, 768, 1}, FCase{"narrow frame", 600, 800, 1},
                              FCase{"switch off", 1920, 1080, 0}})
    {
        FSceneFrame Frame = FrameOf(Case.X, Case.Y);
        Canvas->FramePtr = &Frame;
        Canvas->FullWidth = Case.X;
        Canvas->ClipWidth = static_cast<float>(Case.X);
        Run.Client->MenusAt4By3 = Case.MenusAt4By3;
        Canvas->ApplyMenusAt4By3(1);
        EXPECT_EQ(Canvas->FullWidth, Case.X) << Case.Name;
        EXPECT_EQ(UCanvas::MenuMargin, 0) << Case.Name;
    }
    Canvas->FramePtr = nullptr;
}

FRESH_ENGINE_TEST(Canvas, GUIScaleFollowsTheClipSizeUnlessTheClientSetsIt)
{
    FCanvasOnClient Run;
    FWindowClasses Classes;
    UObject* RootWindow = KeepForTest(Classes.Builder.Object(Classes.RootWindow, "Root", false));
    UObject* Window = KeepForTest(Classes.Builder.Object(Classes.Window, "Window", false));
    FWindowClasses::Value<UObject*>(Window, Classes.Root) = RootWindow;

    struct FCase
    {
        float ClipWidth, ClipHeight;
        int32_t OptionsScale;
        float Scale;
    };
    const FCase Cases[] = {
        {1440, 1080, 0, 2}, // min(lrint(1.75), lrint(1.75))
        {1024, 768, 0, 1},  // min(lrint(1.1), lrint(1.1))
        {640, 480, 0, 1},
        {320, 200, 0, 1},   // never below 1
        {3840, 1080, 0, 2}, // the smaller of the two
        {2560, 1440, 0, 2}, // lrint(2.5) rounds to even
        {1920, 960, 0, 2},  // lrint(1.5) rounds up to even
        {3200, 2400, 0, 4}, // min(lrint(4.5), lrint(4.5)) is 4
        {1024, 768, 3, 3},  // the client's options scale wins
    };
    for (const FCase& Case : Cases)
    {
        Run.Canvas->ClipWidth = Case.ClipWidth;
        Run.Canvas->ClipHeight = Case.ClipHeight;
        Run.Client->OptionsScale = Case.OptionsScale;
        FWindowClasses::Value<float>(RootWindow, Classes.GUIScale) = 0.0f;
        FWindowClasses::Value<float>(Window, Classes.OldClipX) = 55.0f;
        Run.Canvas->UpdateGUIScale(Window);
        EXPECT_EQ(FWindowClasses::Value<float>(RootWindow, Classes.GUIScale), Case.Scale) << Case.ClipWidth;
        EXPECT_EQ(FWindowClasses::Value<float>(Window, Classes.OldClipX), -1.0f) << "asks for a new layout";
        EXPECT_EQ(UCanvas::GUIScaleOf(Window), Case.Scale);
        // The same scale again leaves the layout alone.
        Run.Canvas->UpdateGUIScale(Window);
        EXPECT_EQ(FWindowClasses::Value<float>(Window, Classes.OldClipX), -1.0f);
        FWindowClasses::Value<float>(Window, Classes.OldClipX) = 55.0f;
        Run.Canvas->UpdateGUIScale(Window);
        EXPECT_EQ(FWindowClasses::Value<float>(Window, Classes.OldClipX), 55.0f) << Case.ClipWidth;
    }
    // Text drawn for an object that is no window, or before any update, is not scaled.
    EXPECT_EQ(UCanvas::GUIScaleOf(Run.Client), 1.0f);
    Run.Canvas->UpdateGUIScale(nullptr);
    EXPECT_EQ(UCanvas::GUIScaleOf(Window), 1.0f);
}

FRESH_ENGINE_TEST(Canvas, GUIScaleNeedsTheWindowClassesAndARootWindow)
{
    FCanvasOnClient Run;
    Run.Canvas->ClipWidth = 1440.0f;
    Run.Canvas->ClipHeight = 1080.0f;
    // Without the window classes nothing is cached: an object with Root and OldClipX alone.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Lone = Builder.Class("LoneWindow");
    Builder.Property<UObjectProperty>(Lone, "Root")->PropertyClass = UObject::StaticClass();
    Builder.Property<UFloatProperty>(Lone, "OldClipX");
    Builder.LinkClass(Lone);
    UObject* LoneWindow = KeepForTest(Builder.Object(Lone, "Lone", false));
    Run.Canvas->UpdateGUIScale(LoneWindow);
    EXPECT_EQ(UCanvas::GUIScaleOf(LoneWindow), 1.0f);

    // A window whose root is not a root window gets no scale, but the classes are cached.
    FWindowClasses Classes;
    UObject* Window = KeepForTest(Classes.Builder.Object(Classes.Window, "Window", false));
    UObject* Other = KeepForTest(Classes.Builder.Object(Classes.Window, "NotARoot", false));
    FWindowClasses::Value<UObject*>(Window, Classes.Root) = Other;
    FWindowClasses::Value<float>(Window, Classes.OldClipX) = 55.0f;
    Run.Canvas->UpdateGUIScale(Window);
    EXPECT_EQ(FWindowClasses::Value<float>(Window, Classes.OldClipX), 55.0f);
    EXPECT_EQ(UCanvas::GUIScaleOf(Window), 1.0f);
}
}
