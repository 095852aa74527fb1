// The console's native half: its start and size check, the view it shrinks and covers around
// the world draw and gives back bit for bit, and the command native whose replies arrive as
// its script's "Message" events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptAssembler.h"
#include "ViewportTestSupport.h"
#include "VoEngineNatives.h"
#include "VoSceneFrame.h"

namespace
{
// What the console's script heard, in order.
std::vector<std::string> GHeard;

// Stands in for the script body of Tick. DeltaSeconds is the only parameter and so lies at the
// start of the locals; std::to_string prints six decimals, which fixes the text the tests compare.
void HeardTick(UObject*, FFrame& Stack, void*)
{
    float Delta;
    std::memcpy(&Delta, Stack.Locals, sizeof(Delta));
    GHeard.push_back("Tick " + std::to_string(Delta));
}

// Reads the parameters by fixed offsets that follow their declaration order in FConsoleScene: with
// 8-byte pointers the sender is at 0, the text at 8 and taking 16 bytes, the related object at 24
// and the type at 32. Changing a parameter there means changing the offsets here.
void HeardMessage(UObject*, FFrame& Stack, void*)
{
    FName Type;
    std::memcpy(&Type, Stack.Locals + 32, sizeof(Type)); // after the sender, the text and the related object
    GHeard.push_back(std::string("Message ") + *Type + " " + **reinterpret_cast<const FString*>(Stack.Locals + 8));
}

// A viewport of the test client with a console whose script events Tick and Message record
// what they receive, and a frame of its own.
struct FConsoleScene : FViewportScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UConsole* Console = nullptr;
    FSceneFrame Frame;

    FConsoleScene()
    {
        // GHeard is global, so a new scene must start it empty.
        GHeard.clear();
        UClass* Class = Builder.Class("HearingConsole", UConsole::StaticClass());
        // A class assembled at run time has no C++ constructor of its own. It borrows the one of
        // UConsole, so its objects are built as real consoles and the static_cast below holds.
        Class->ClassConstructor = UConsole::StaticClass()->ClassConstructor;
        UFunction* Tick = Builder.Function(Class, "Tick");
        Builder.Parm<UFloatProperty>(Tick, "DeltaSeconds");
        UFunction* Message = Builder.Function(Class, "Message");
        Builder.Parm<UObjectProperty>(Message, "Sender");
        Builder.Parm<UStrProperty>(Message, "Msg");
        Builder.Parm<UObjectProperty>(Message, "Related");
        Builder.Parm<UNameProperty>(Message, "Type");
        // Both events get a body that only returns. The recording happens in the native functions
        // put into Func afterwards.
        for (UFunction* Event : {Tick, Message})
            Builder.Finish(Event, FScriptAssembler().Return().Nothing());
        Tick->Func = HeardTick;
        Message->Func = HeardMessage;
        // Linking comes after all functions and parameters are in place and before the first
        // object of the class is made.
        Builder.LinkClass(Class);
        Console = static_cast<UConsole*>(KeepForTest(Builder.Object(Class, "Console", false)));
        Viewport->Console = Console;
        Console->Init(Viewport);
        // SetupCoords, called by SetFrame, reads the viewport through the frame, so the pointer
        // must be set first.
        Frame.Viewport = Viewport;
        SetFrame(640, 480);
    }

    // Resets the origin and computes the projection anew, so a case does not inherit the geometry
    // left by the one before.
    void SetFrame(int32_t X, int32_t Y)
    {
        Frame.X = X;
        Frame.Y = Y;
        Frame.OriginX = Frame.OriginY = 0;
        Frame.SetupCoords(FVector(1, 2, 3), FRotator(0, 0, 0));
    }
};

FRESH_ENGINE_TEST(Console, InitShowsTheNewestLineAtFullViewAndStartsTheScript)
{
    // The scene's constructor has already called Init; the checks read what it left behind.
    FConsoleScene Scene;
    EXPECT_EQ(Scene.Console->Viewport, Scene.Viewport);
    EXPECT_EQ(Scene.Console->NewestLine, 63);
    EXPECT_EQ(Scene.Console->ShrinkSteps, 1);
    EXPECT_NE(Scene.Console->GetStateFrame(), nullptr);
    EXPECT_EQ(Scene.Console->ShouldDrawWorld(), 1);
    Scene.Console->bHideWorld = 1;
    EXPECT_EQ(Scene.Console->ShouldDrawWorld(), 0);
}

FRESH_ENGINE_TEST(Console, AClassOfAnotherSizeStopsAtInit)
{
    FConsoleScene Scene;
    UClass* Class = UConsole::StaticClass();
    const int32_t Size = Class->PropertiesSize;
    Class->PropertiesSize = Size + 8;
    const std::string Error = FatalErrorOf([&] { Scene.Console->Init(Scene.Viewport); });
    // The true size goes back before the result is checked, because the class object is shared and
    // everything after this still relies on it.
    Class->PropertiesSize = Size;
    EXPECT_NE(Error.find("sizeof(UConsole)==UConsole::StaticClass()->GetPropertiesSize()"), std::string::npos)
        << Error;
}

FRESH_ENGINE_TEST(Console, TheViewShrinksAroundItsCentreAndComesBackBitForBit)
{
    struct FCase
    {
        int32_t ShrinkSteps;
        float CoverFraction;
        int32_t X, Y;
        int32_t CoveredLines, BorderRows, BorderColumns;
    };
    // Each step past the first takes a twentieth of the size from every side: with 3 steps, 640
    // loses 64 columns and 480 loses 48 rows at each edge. Step counts of 1 or less leave the full
    // view, and the cover is held to the frame's height.
    const FCase Cases[] = {
        {3, 0.0f, 640, 480, 0, 48, 64},  // a 512 x 384 view at (64, 48)
        {2, 0.0f, 660, 480, 0, 24, 32},  // 33 columns, the two low bits cleared
        {1, 0.5f, 640, 480, 240, 0, 0},  // a full view, half covered
        {0, 1.5f, 640, 480, 480, 0, 0},  // covers exactly the height
        {-3, 0.0f, 320, 200, 0, 0, 0},
    };
    FConsoleScene Scene;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.ShrinkSteps);
        Scene.SetFrame(Case.X, Case.Y);
        // An origin other than zero shows that the border is added to it and does not replace it.
        Scene.Frame.OriginX = 5;
        Scene.Frame.OriginY = 7;
        Scene.Frame.FloatX = -1.0f; // the projection is computed again even at full view
        // A byte copy is compared instead of single fields, so any member that PostRender fails to
        // give back is caught.
        alignas(FSceneFrame) uint8_t Before[sizeof(FSceneFrame)];
        std::memcpy(Before, &Scene.Frame, sizeof(FSceneFrame));
        Scene.Console->ShrinkSteps = Case.ShrinkSteps;
        Scene.Console->CoverFraction = Case.CoverFraction;
        Scene.Console->PreRender(&Scene.Frame);
        EXPECT_EQ(Scene.Console->CoveredLines, Case.CoveredLines);
        EXPECT_EQ(Scene.Console->BorderRows, Case.BorderRows);
        EXPECT_EQ(Scene.Console->BorderColumns, Case.BorderColumns);
        EXPECT_EQ(Scene.Frame.X, Case.X - 2 * Case.BorderColumns);
        EXPECT_EQ(Scene.Frame.Y, Case.Y - 2 * Case.BorderRows);
        EXPECT_EQ(Scene.Frame.OriginX, 5 + Case.BorderColumns);
        EXPECT_EQ(Scene.Frame.OriginY, 7 + Case.BorderRows);
        EXPECT_EQ(Scene.Frame.FloatX, float(Scene.Frame.X));

        Scene.Console->PostRender(&Scene.Frame);
        // The FloatX of -1 set above must return too, so PostRender has to restore the saved
        // frame; computing the projection again would give the true width instead.
        EXPECT_EQ(std::memcmp(Before, &Scene.Frame, sizeof(FSceneFrame)), 0);
        EXPECT_EQ(Scene.Console->SavedFrameX, float(Case.X));
        EXPECT_EQ(Scene.Console->SavedFrameY, float(Case.Y));
    }
}

FRESH_ENGINE_TEST(Console, PreRenderTicksTheScriptWithTheViewportsTime)
{
    FConsoleScene Scene;
    // The difference of 0.25 is exact in binary, so the recorded text can be compared literally. A
    // single entry also shows that PostRender does not tick the script again.
    Scene.Viewport->CurrentTime = 10.25;
    Scene.Viewport->LastUpdateTime = 10.0;
    Scene.Console->PreRender(&Scene.Frame);
    Scene.Console->PostRender(&Scene.Frame);
    EXPECT_EQ(GHeard, std::vector<std::string>{"Tick 0.250000"});
}

FRESH_ENGINE_TEST(Console, ConsoleCommandAnswersAsTheViewportAndRepliesAsMessages)
{
    FConsoleScene Scene;
    // Calls the native as script would: the argument is assembled as bytecode, a string constant
    // and the end of the parameters, and the native reads it from the stack frame. Code must
    // outlive the call, since the frame points into its bytes.
    const auto Command = [&](const char* Line) {
        FScriptAssembler Args;
        Args.StringConst(Line).EndParms();
        const std::vector<uint8_t> Code = Args.Bytes();
        UFunction* Native = Scene.Console->FindFunction(FName("ConsoleCommand"));
        FFrame Stack(Scene.Console, Native, const_cast<uint8_t*>(Code.data()), nullptr);
        UBOOL Result = 0;
        Native->Func(Scene.Console, Stack, &Result);
        return Result;
    };
    EXPECT_EQ(Command("GETPING"), 1);
    EXPECT_EQ(GHeard, std::vector<std::string>{"Message Log 0"});
    GHeard.clear();
    EXPECT_EQ(Command("NOSUCHCOMMAND"), 0);
    EXPECT_EQ(Command("  "), 0);
    // This text goes straight to the console as an output device, without a command. The list
    // below then holds just two entries, which shows that the blank line between them sent no
    // message.
    Scene.Console->Serialize("Hello", NAME_Log);
    EXPECT_EQ(GHeard, (std::vector<std::string>{"Message ExecWarning Unknown command: NOSUCHCOMMAND",
                                                "Message Log Hello"}))
        << "a command nothing understood is said to be so; a blank line is no command";
}
}
