// The engine's keys and input events (the console's script first, then the key bindings), and
// the client and renderer steps of its console commands and flush.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "../../Client/TextureTestSupport.h"
#include "../../FixtureActorSupport.h"
#include "Anim/MeshTestSupport.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoText.h"

namespace
{
// What the console's script and the stand-in subsystems received, in order.
std::vector<std::string> GHeard;
// Whether the console's script takes the keys it sees.
UBOOL GConsoleTakes = 0;

void HeardKeyType(UObject*, FFrame& Stack, void* Result)
{
    GHeard.push_back("KeyType " + std::to_string(*Stack.Locals));
    *static_cast<UBOOL*>(Result) = GConsoleTakes;
}

void HeardKeyEvent(UObject*, FFrame& Stack, void* Result)
{
    float Delta;
    appMemcpy(&Delta, Stack.Locals + 4, sizeof(Delta));
    GHeard.push_back("KeyEvent " + std::to_string(Stack.Locals[0]) + " " + std::to_string(Stack.Locals[1]) + " " +
                     std::to_string(Delta));
    *static_cast<UBOOL*>(Result) = GConsoleTakes;
}

void HeardMessage(UObject*, FFrame& Stack, void*)
{
    GHeard.push_back(std::string("Message ") + **reinterpret_cast<const FString*>(Stack.Locals + 8));
}

// A viewport of a client, with an input object and, when asked for, a console whose script
// events record what they see.
struct FInputScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    UGameEngine* Engine = MakeFixtureObject<UGameEngine>("Engine");

    FInputScene()
    {
        Viewport->Input = MakeFixtureObject<UInput>("Input");
        Viewport->Input->Viewport = Viewport;
        GHeard.clear();
        GConsoleTakes = 0;
    }

    void AddConsole()
    {
        UClass* Class = Builder.Class("TestConsole", UConsole::StaticClass());
        Class->ClassConstructor = UConsole::StaticClass()->ClassConstructor;
        UFunction* KeyType = Builder.Function(Class, "KeyType");
        Builder.Parm<UByteProperty>(KeyType, "Key");
        Builder.Parm<UBoolProperty>(KeyType, "ReturnValue", CPF_ReturnParm);
        UFunction* KeyEvent = Builder.Function(Class, "KeyEvent");
        Builder.Parm<UByteProperty>(KeyEvent, "Key");
        Builder.Parm<UByteProperty>(KeyEvent, "Action");
        Builder.Parm<UFloatProperty>(KeyEvent, "Delta");
        Builder.Parm<UBoolProperty>(KeyEvent, "ReturnValue", CPF_ReturnParm);
        UFunction* Message = Builder.Function(Class, "Message");
        Builder.Parm<UObjectProperty>(Message, "Sender");
        Builder.Parm<UStrProperty>(Message, "Msg");
        Builder.Parm<UObjectProperty>(Message, "Unused");
        Builder.Parm<UNameProperty>(Message, "Type");
        for (UFunction* Event : {KeyType, KeyEvent, Message})
            Builder.Finish(Event, FScriptAssembler().Return().Nothing());
        KeyType->Func = HeardKeyType;
        KeyEvent->Func = HeardKeyEvent;
        Message->Func = HeardMessage;
        Builder.LinkClass(Class);
        Viewport->Console = static_cast<UConsole*>(KeepForTest(Builder.Object(Class, "Console", false)));
    }
};

using FLines = std::vector<std::string>;

FRESH_ENGINE_TEST(EngineInput, KeysReachTheConsolesScriptOnly)
{
    FInputScene Scene;
    EXPECT_EQ(Scene.Engine->Key(Scene.Viewport, 'a'), 0) << "no console";
    Scene.AddConsole();
    EXPECT_EQ(Scene.Engine->Key(Scene.Viewport, 'a'), 0);
    GConsoleTakes = 1;
    EXPECT_EQ(Scene.Engine->Key(Scene.Viewport, 'b'), 1);
    EXPECT_EQ(GHeard, (FLines{"KeyType 97", "KeyType 98"}));
}

// Without a console the bindings run with the log as their output.
FRESH_ENGINE_TEST(EngineInput, WithoutAConsoleEventsGoToTheBindings)
{
    FTestCache Cache; // the input property lists live in the resource cache
    FInputScene Scene;
    Scene.Viewport->Actor = MakeFixtureObject<APlayerPawn>("Pawn"); // a viewport's commands need its actor
    UInput* Input = Scene.Viewport->Input;
    Input->Bindings['F'] = "BUTTON bNoSuchButton";
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    GLog = &Log;
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Press, 0.0f), 1);
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Press, 0.0f), 0) << "held already";
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'G', IST_Press, 0.0f), 0) << "unbound";
    EXPECT_EQ(Input->KeyDown['G'], 1) << "still recorded as held";
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Release, 0.0f), 1);
    GLog = SavedLog;
    EXPECT_EQ(Log.Texts, (FLines{"Bad Button command", "Bad Button command"})) << "no such button to drive";
}

FRESH_ENGINE_TEST(EngineInput, TheConsoleSeesEveryEventFirstAndKeepsWhatItTakes)
{
    FTestCache Cache; // the input property lists live in the resource cache
    FInputScene Scene;
    Scene.AddConsole();
    Scene.Viewport->Actor = MakeFixtureObject<APlayerPawn>("Pawn"); // a viewport's commands need its actor
    UInput* Input = Scene.Viewport->Input;
    Input->Bindings['F'] = "BUTTON bNoSuchButton";

    // Declined by the console: the binding runs and writes to the console.
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Press, 0.5f), 1);
    EXPECT_EQ(GHeard, (FLines{"KeyEvent 70 1 0.500000", "Message Bad Button command"}));
    EXPECT_EQ(Input->KeyDown['F'], 1);

    // Taken by the console: no binding runs, but a release still frees the key.
    GHeard.clear();
    GConsoleTakes = 1;
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Release, 0.0f), 1);
    EXPECT_EQ(Input->KeyDown['F'], 0);
    EXPECT_EQ(Scene.Engine->InputEvent(Scene.Viewport, 'F', IST_Press, 0.0f), 1);
    EXPECT_EQ(Input->KeyDown['F'], 0) << "a press the console took is not recorded";
    EXPECT_EQ(GHeard, (FLines{"KeyEvent 70 3 0.000000", "KeyEvent 70 1 0.000000"}));
}

// The quit menu waits for Y: with Yes localised as "Oui" the O key reaches the console as Y.
FRESH_ENGINE_TEST(EngineInput, TheQuitMenuTurnsTheLocalisedYesIntoY)
{
    FInputScene Scene;
    Scene.AddConsole();
    GYesLetter = 'O';
    GNoLetter = 'N';
    UClass* Quit = Scene.Builder.Class("TarvexQuitMenu", AMenu::StaticClass());
    Quit->ClassConstructor = AMenu::StaticClass()->ClassConstructor;
    Scene.Builder.LinkClass(Quit);
    auto* Pawn = MakeFixtureObject<APlayerPawn>("Pawn");
    Pawn->myHUD = MakeFixtureObject<AHUD>("HUD");
    Scene.Viewport->Actor = Pawn;
    Scene.Engine->InputEvent(Scene.Viewport, 'O', IST_Press, 0.0f);
    Pawn->myHUD->MainMenu = static_cast<AMenu*>(Scene.Builder.Object(Quit, "Menu", false));
    Scene.Engine->InputEvent(Scene.Viewport, 'O', IST_Release, 0.0f);
    EXPECT_EQ(GHeard, (FLines{"KeyEvent 79 1 0.000000", "KeyEvent 89 3 0.000000"}));
}

// Stand-ins that record the commands offered to them; the client and the renderer take none,
// the renderer and the audio subsystem take "STAT".
class FRecordingClient : public UClient
{
public:
    void Tick() override {}
    UViewport* NewViewport(FName) override { return nullptr; }
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GHeard.push_back(std::string("client ") + Cmd);
        return 0;
    }
};

class FRecordingRender : public UTestRender
{
public:
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GHeard.push_back(std::string("render ") + Cmd);
        return appStricmp(Cmd, "STAT") == 0;
    }
};

class FRecordingAudio : public UTestAudio
{
public:
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GHeard.push_back(std::string("audio ") + Cmd);
        return appStricmp(Cmd, "STAT") == 0;
    }
};

class FFlushRecordingDevice : public FStandInDevice
{
public:
    void Flush(UBOOL AllowPrecache) override { GHeard.push_back("flush " + std::to_string(AllowPrecache)); }
};

FRESH_ENGINE_TEST(EngineInput, TheRendererIsAskedOnlyWhileTheViewersLevelHasCheatsOn)
{
    FInputScene Scene;
    UGameEngine* Engine = Scene.Engine;
    Engine->UEngine::Init();
    FStandIn<FRecordingClient> Client;
    FStandIn<FRecordingRender> Render;
    FStandIn<FRecordingAudio> Audio;
    Engine->Client = Client.Object;
    Engine->Render = Render.Object;
    Engine->Audio = Audio.Object;
    auto* Level = MakeFixtureObject<ULevel>("Level");
    auto* Pawn = MakeFixtureObject<APlayerPawn>("Pawn");
    Pawn->XLevel = Level;
    FKeepingDevice Out;

    const auto Offered = [&](const char* Cmd) {
        GHeard.clear();
        EXPECT_EQ(Engine->Exec(Cmd, Out), 1) << Cmd;
        return GHeard;
    };
    EXPECT_EQ(Offered("STAT"), (FLines{"client STAT", "audio STAT"})) << "no viewport";
    Client.Object->Viewports.AddItem(Scene.Viewport);
    EXPECT_EQ(Offered("STAT"), (FLines{"client STAT", "audio STAT"})) << "no player";
    Scene.Viewport->Actor = Pawn;
    EXPECT_EQ(Offered("STAT"), (FLines{"client STAT", "audio STAT"})) << "cheats off";
    Level->bCheatsEnabled = 1;
    EXPECT_EQ(Offered("STAT"), (FLines{"client STAT", "render STAT"}));
    EXPECT_EQ(Offered("FLUSH"), (FLines{"client FLUSH", "render FLUSH", "audio FLUSH"})) << "then the engine's own";
    Engine->Render = nullptr;
    EXPECT_EQ(Offered("STAT"), (FLines{"client STAT", "audio STAT"}));

    Engine->Client = nullptr;
    Engine->Audio = nullptr;
}

FRESH_ENGINE_TEST(EngineInput, FlushEmptiesTheCacheThenEveryViewportsRenderDevice)
{
    FInputScene Scene;
    UGameEngine* Engine = Scene.Engine;
    Engine->UEngine::Init();
    Engine->Flush();
    EXPECT_TRUE(GHeard.empty()) << "no client";

    FStandIn<FFlushRecordingDevice> Device;
    UViewport* Bare = MakeTestHostObject<UTestViewport>(Scene.Client, "Bare");
    Scene.Viewport->RenDev = Device.Object;
    // Both viewports joined the client when they were made, the bare one last.
    EXPECT_EQ(Scene.Client->Viewports.Num(), 2);
    EXPECT_EQ(Scene.Client->Viewports(1), Bare);
    Engine->Client = Scene.Client;
    Engine->Flush();
    EXPECT_EQ(GHeard, FLines{"flush 1"});
    Scene.Viewport->RenDev = nullptr;
}
}
