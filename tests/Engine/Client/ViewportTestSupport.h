// A viewport of the test client in a level, with stand-ins that record what reaches the
// engine, the level's net driver, the server connection and the audio listener.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "FixtureActorSupport.h"
#include "VoClientClasses.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoTestHostClasses.h"
#include "VoZoneClasses.h"

// The receivers a command reached, in order.
inline std::vector<std::string> GOffered;

class FRecordingEngine : public UEngine
{
public:
    UBOOL Exec(const char*, FOutputDevice&) override
    {
        GOffered.emplace_back("engine");
        return 0;
    }
    void Flush() override { Flushes++; }
    void Draw(UViewport*, UBOOL, uint8_t*, int32_t*) override { Draws++; }
    void MouseDelta(UViewport*, uint32_t Buttons, float, float) override { MouseButtons.push_back(Buttons); }

    int32_t Flushes = 0;
    int32_t Draws = 0;
    std::vector<uint32_t> MouseButtons;
};

// The level's net driver: it sees the level's turn of a command.
class FRecordingDriver : public UNetDriver
{
public:
    UBOOL Exec(const char*, FOutputDevice&) override
    {
        GOffered.emplace_back("level");
        return 0;
    }
    void CloseTransport() override {}
};

// A server connection that keeps the lines sent to it.
class FRecordingConnection : public UNetConnection
{
public:
    using UNetConnection::Serialize;
    void Serialize(const char* Text, FName) override { Sent.emplace_back(Text); }
    FString GetRemoteAddressText() override { return FString(); }
    FString DescribeLink() override { return FString(); }
    void SendPacketBytes(uint8_t*, int32_t) override {}

    std::vector<std::string> Sent;
};

class FListenerAudio : public UTestAudio
{
public:
    void SetViewport(UViewport* Viewport) override { Listener = Viewport; }
    UViewport* GetViewport() override { return Listener; }

    UViewport* Listener = nullptr;
};

struct FViewportScene
{
    FStandIn<FRecordingEngine> Engine;
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = nullptr;
    UTestRenderDevice* Device = nullptr;
    ULevel* Level = MakeFixtureObject<ULevel>("Level");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    APlayerPawn* Player = MakeFixtureObject<APlayerPawn>("Player");
    FKeepingDevice Out;

    FViewportScene()
    {
        Client->Init(Engine.Object);
        Viewport = KeepForTest(static_cast<UTestViewport*>(Client->NewViewport(FName("Viewport"))));
        Device = static_cast<UTestRenderDevice*>(Viewport->RenDev);
        Level->Engine = Engine.Object;
        Level->Actors.AddItem(Info);
        Player->Level = Info;
        Player->XLevel = Level;
        Viewport->Actor = Player;
        GOffered.clear();
    }

    UBOOL Exec(const char* Cmd) { return Viewport->Exec(Cmd, Out); }
};

// The test's working folder for the files that commands write and read.
struct FWorkingFolder
{
    FFileTestFolder Folder;
    std::filesystem::path Saved = std::filesystem::current_path();

    FWorkingFolder() { std::filesystem::current_path(Folder.Path()); }
    ~FWorkingFolder() { std::filesystem::current_path(Saved); }
};
