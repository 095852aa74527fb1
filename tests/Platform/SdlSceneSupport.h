// The SDL client over the fixture game under SDL's dummy video driver: an engine that records
// what reaches it, the client with its settings from the test's ini, and viewports in a level.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Client/VoSDLClient.h"
#include "FixtureActorSupport.h"
#include "FixtureGameSupport.h"
#include "ObjectTestSupport.h"
#include "Viewport/VoSDLViewport.h"
#include "VoInit.h"
#include "VoZoneClasses.h"
#include "VoCache.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoTestHostClasses.h"

// The engine's side of a viewport: every draw, command and input it receives. Input events go
// on to the engine's own handling (the console's and the input's) after they are noted; with
// TakesInput set the engine reports every key and event as taken.
class FSdlRecordingEngine : public UEngine
{
public:
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        Commands.emplace_back(Cmd);
        return 0;
    }
    void Draw(UViewport* Viewport, UBOOL, uint8_t*, int32_t*) override { Drawn.push_back(Viewport); }
    UBOOL Key(UViewport* Viewport, uint8_t InKey) override
    {
        Note("Key %i", InKey);
        return UEngine::Key(Viewport, InKey) || TakesInput;
    }
    UBOOL InputEvent(UViewport* Viewport, uint8_t InKey, EInputAction Action, float Delta) override
    {
        Note("Input %i %i %g", InKey, int32_t(Action), double(Delta));
        return UEngine::InputEvent(Viewport, InKey, Action, Delta) || TakesInput;
    }
    void MouseDelta(UViewport*, uint32_t Buttons, float DX, float DY) override
    {
        Note("MouseDelta %u %g %g", Buttons, double(DX), double(DY));
    }
    void MousePosition(UViewport*, uint32_t Buttons, float X, float Y) override
    {
        Note("MousePosition %u %g %g", Buttons, double(X), double(Y));
    }
    void Click(UViewport*, uint32_t Buttons, float X, float Y) override
    {
        Note("Click %u %g %g", Buttons, double(X), double(Y));
    }

    // What reached the engine's input handlers since the last call.
    std::vector<std::string> TakeInput() { return std::exchange(Input, {}); }

    std::vector<UViewport*> Drawn;
    std::vector<std::string> Commands;
    std::vector<std::string> Input;
    UBOOL TakesInput = 0;

private:
    __attribute__((format(printf, 2, 3))) void Note(const char* Format, ...)
    {
        char Text[128];
        va_list Args;
        va_start(Args, Format);
        std::vsnprintf(Text, sizeof(Text), Format, Args);
        va_end(Args);
        Input.emplace_back(Text);
    }
};

// The devices a test names: one that starts, one that refuses.
inline constexpr const char* STARTING_DEVICE = "TestGame.TestRenderDevice";
inline constexpr const char* REFUSING_DEVICE = "TestGame.TestRefusingRenderDevice";
inline constexpr const char* NULL_DEVICE = "NullDrv.NullRenderDevice";

// The main ini of a test: both device keys, and the client's sizes and settings.
inline std::string SdlIni(const std::string& GameDevice = NULL_DEVICE, const std::string& WindowedDevice = NULL_DEVICE,
                          const std::string& ClientSettings = "")
{
    return "[Engine.Engine]\r\nGameRenderDevice=" + GameDevice + "\r\nWindowedRenderDevice=" + WindowedDevice +
           "\r\n[ZivAru.WindowsClient]\r\nWindowedViewportX=640\r\nWindowedViewportY=480\r\nWindowedColorBits=32\r\n"
           "FullscreenViewportX=800\r\nFullscreenViewportY=600\r\nFullscreenColorBits=32\r\n" +
           ClientSettings;
}

// A test whose body runs in a fresh process over the fixture game with the given main ini and
// command line; its Scene is the SDL client's.
#define SDL_CLIENT_TEST(Suite, Name, Ini, CmdLine)                                                             \
    void Suite##Name##Body();                                                                                  \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            setenv("SDL_VIDEO_DRIVER", "dummy", 0);                                                            \
            FFixtureGame Game("Game", Ini, CmdLine);                                                           \
            ASSERT_EQ(Game.Load("Engine"), "");                                                                \
            ASSERT_EQ(Game.Load("ZivAru"), "");                                                                \
            WriteLocalisation(Game);                                                                           \
            EXPECT_EQ(FatalErrorOf([] { Suite##Name##Body(); }), "");                                          \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body()

// ZivAru's error text and the product's name, as the sample game carries them, in the folder the
// test then runs in, where localisation files are looked for.
inline void WriteLocalisation(const FFixtureGame& Game)
{
    std::filesystem::current_path(Game.System());
    std::ofstream(Game.System() / "ZivAru.int", std::ios::binary) << "[Errors]\r\nFailed3D=No 3D here\r\n";
    std::ofstream(Game.System() / (std::string(GPackage) + ".int"), std::ios::binary)
        << "[General]\r\nProduct=Sample Product\r\n";
}

// The texts logged so far, and the log emptied.
inline std::vector<std::string> TakeLog()
{
    auto* Log = static_cast<FKeepingDevice*>(GLog);
    std::vector<std::string> Texts = Log->Texts;
    Log->Texts.clear();
    Log->Events.clear();
    return Texts;
}

inline bool Logged(const std::vector<std::string>& Texts, const std::string& Text)
{
    for (const std::string& Each : Texts)
    {
        if (Each == Text)
            return true;
    }
    return false;
}

// The resource cache, which the input's property walk keeps its lists in.
struct FSdlSceneCache
{
    FSdlSceneCache() { GCache.Init(1 << 20, 256, nullptr, 0); }
    ~FSdlSceneCache() { GCache.Exit(1); }
};

struct FSdlScene
{
    FSdlSceneCache Cache;
    FStandIn<FSdlRecordingEngine> Engine;
    UWindowsClient* Client = nullptr;
    ULevel* Level = MakeFixtureObject<ULevel>("Level");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    FKeepingDevice Out;

    explicit FSdlScene(bool Start = true)
    {
        Client = static_cast<UWindowsClient*>(KeepForTest(UObject::ConstructObject(
            UWindowsClient::StaticClass(), UObject::GetTransientPackage(), FName("Client"), 0, nullptr, GError)));
        Level->Engine = Engine.Object;
        Level->Actors.AddItem(Info);
        if (Start)
            Client->Init(Engine.Object);
    }

    // A viewport of the client with a player in the level; its window opened as the game
    // engine opens it, unless Open is false.
    template<class TPlayer = APlayerPawn> UWindowsViewport* AddViewport(const char* Name, bool Open = true)
    {
        auto* Viewport = static_cast<UWindowsViewport*>(KeepForTest(Client->NewViewport(FName(Name))));
        auto* Player = MakeFixtureObject<TPlayer>((std::string(Name) + "Player").c_str());
        Player->Level = Info;
        Player->XLevel = Level;
        Viewport->Actor = Player;
        Viewport->Input->Init(Viewport);
        if (Open)
            Viewport->OpenWindow(nullptr, 0, -1, -1, -1, -1);
        return Viewport;
    }

    // The viewports and the client go while the engine they name is still there.
    ~FSdlScene()
    {
        for (int32_t i = Client->Viewports.Num() - 1; i >= 0; i--)
            delete Client->Viewports(i);
        Client->RouteDestroy();
    }

    FSdlRecordingEngine& Recorded() { return *Engine.Object; }
};
