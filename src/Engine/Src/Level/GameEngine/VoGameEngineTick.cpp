// The game engine's frame: the mouse capture, the frame-time corrections after a load and a
// save, the level ticks, client travel with the travelling actors' texts, the pending level
// and the client; and the frame-rate limit that the main loop holds.
#include <algorithm>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoEngine.h"
#include "VoGameEnginePending.h"
#include "VoGameEnginePrivate.h"
#include "VoInit.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoProp.h"
#include "VoZoneClasses.h"

namespace
{
// Read at the first tick's rate, after start-up.
const FDeferredOption LanPlaySwitch("lanplay");
// A frame right after a map load lasts at most this long.
constexpr float POST_LOAD_MAX_DELTA = 0.02f;
// The frame after a save: its time less the save's, within these bounds.
constexpr float AFTER_SAVE_MIN_DELTA = 0.01f;
constexpr float AFTER_SAVE_MAX_DELTA = 0.1f;
// What reading the cycle counter costs, taken off every measure.
constexpr int32_t CYCLE_OVERHEAD = 34;
// A player recording a movie holds the game to this many frames a second.
constexpr float MOVIE_TICK_RATE = 15.0f;

// A server's tick rate keeps within these; a client takes a frame per this many bytes a second
// of its connection.
constexpr int32_t MIN_SERVER_TICK_RATE = 10;
constexpr int32_t MAX_SERVER_TICK_RATE = 120;
constexpr int32_t NET_SPEED_PER_FRAME = 64;

float ServerTickRate(const UNetDriver* Driver, UBOOL bLanPlay)
{
    const int32_t Rate = bLanPlay ? Driver->LanServerMaxTickRate : Driver->NetServerMaxTickRate;
    return static_cast<float>(std::clamp(Rate, MIN_SERVER_TICK_RATE, MAX_SERVER_TICK_RATE));
}

UBOOL IsRecordingMovie(ULevel* Level)
{
    const auto* Player = Level ? Cast<AZETH_PlayerPawn>(Level->GetLevelInfo()->Player) : nullptr;
    return Player && Player->bRecordMovie;
}

// Whether cheats are on in the level: its own flag, saved with it, or the process-wide flag
// that the console's cheat words set.
UBOOL AreCheatsEnabled(const ULevel* Level)
{
    return Level->bCheatsEnabled || GCheatsEnabled;
}

// The played time of the last player pawn of the game's class in the level, 0 without one.
float PlayedTime(ULevel* Level)
{
    float Time = 0.0f;
    for (int32_t i = 0; Level && i < Level->Actors.Num(); i++)
    {
        if (auto* Player = Cast<AZETH_PlayerPawn>(Level->Actors(i)))
            Time = Player->GamePlayedTime;
    }
    return Time;
}
}

float FrameTimeAfterLoad(float DeltaTime, int32_t& PostLoadFrames)
{
    if (PostLoadFrames <= 0)
        return DeltaTime;
    PostLoadFrames--;
    return std::min(DeltaTime, POST_LOAD_MAX_DELTA);
}

float FrameTimeAfterSave(float DeltaTime, double& SaveDuration)
{
    if (SaveDuration <= 0.0)
        return DeltaTime;
    const float Corrected = std::clamp(static_cast<float>(DeltaTime - SaveDuration), AFTER_SAVE_MIN_DELTA,
                                       AFTER_SAVE_MAX_DELTA);
    SaveDuration = 0.0;
    return Corrected;
}

void WriteTravelText(AActor* Actor, FString& Text)
{
    GLog->Logf("Exporting travelling actor of class %s", Actor->GetClass()->GetName());
    if (!Actor->bTravel)
        return;
    Text += *FString::Printf("Class=%s Name=%s\r\n{\r\n", Actor->GetClass()->GetName(), Actor->GetName());
    const uint8_t* Defaults = Actor->GetClass()->Defaults.GetData();
    for (UStruct* Struct = Actor->GetClass(); Struct; Struct = Struct->GetSuperStruct())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            auto* Property = Cast<UProperty>(Field);
            if (!Property || !(Property->PropertyFlags & CPF_Travel))
                continue;
            for (int32_t Index = 0; Index < Property->ArrayDim; Index++)
            {
                char Value[1024] = {};
                if (!Property->ExportText(Index, Value, sizeof(Value), reinterpret_cast<uint8_t*>(Actor), Defaults,
                                          0))
                    continue;
                const uint8_t* Element = reinterpret_cast<uint8_t*>(Actor) + Property->Offset +
                                         Index * Property->ElementSize;
                auto* ObjectProperty = Cast<UObjectProperty>(Property);
                if (ObjectProperty && ObjectProperty->PropertyClass->IsChildOf(AActor::StaticClass()))
                {
                    const UObject* Referenced = *reinterpret_cast<UObject* const*>(Element);
                    appStrncpy(Value, Referenced ? Referenced->GetName() : "None", sizeof(Value));
                }
                Text += *(Property->ArrayDim > 1 ? FString::Printf("%s[%i]=%s\r\n", Property->GetName(), Index, Value)
                                                 : FString::Printf("%s=%s\r\n", Property->GetName(), Value));
            }
        }
    }
    Text += "}\r\n";
}

FString PlayerTravelText(APlayerPawn* Player, int32_t MaxItems)
{
    FString Text;
    WriteTravelText(Player, Text);
    // Script can make the chain loop: a chain longer than the level's actors has looped.
    int32_t Items = 0;
    for (AInventory* Item = Player->Inventory; Item && Items < MaxItems; Item = Item->Inventory, Items++)
        WriteTravelText(Item, Text);
    return Text;
}

float UGameEngine::GetMaxTickRate()
{
    if (IsRecordingMovie(GLevel))
        return MOVIE_TICK_RATE;
    static const UBOOL bLanPlay = ParseParam(appCmdLine(), *LanPlaySwitch);
    UNetDriver* NetDriver = GLevel ? GLevel->NetDriver : nullptr;
    if (NetDriver && !GIsClient)
        return ServerTickRate(NetDriver, bLanPlay);
    if (NetDriver && NetDriver->ServerConnection)
        return static_cast<float>(NetDriver->ServerConnection->CurrentNetSpeed / NET_SPEED_PER_FRAME);
    if (GLevel && GLevel->DemoRecDriver)
        return ServerTickRate(GLevel->DemoRecDriver, bLanPlay);
    return Client ? Client->MaxFrameRate : 0.0f;
}

void UGameEngine::UpdateMouseCapture()
{
    UViewport* Viewport = Client && Client->Viewports.Num() == 1 ? Client->Viewports(0) : nullptr;
    if (!Viewport || !GLevel || Viewport->IsFullscreen())
    {
        MouseReleased = 0;
        return;
    }
    const UBOOL WantsFree = GLevel->GetLevelInfo()->Pauser.Len() || (Viewport->Actor && Viewport->Actor->bShowMenu) ||
                            (Viewport->MouseFlags & UViewport::MOUSE_ShowCursor);
    if (WantsFree)
    {
        if (!MouseReleased)
            Viewport->SetMouseCapture(0, 0, 0);
        MouseReleased = 1;
        return;
    }
    if (MouseReleased && Client->CaptureMouse)
        Viewport->SetMouseCapture(1, 1, 1);
    MouseReleased = 0;
}

void UGameEngine::TickLevels(float DeltaTime)
{
    if (GLevel)
    {
        ALevelInfo* Info = GLevel->GetLevelInfo();
        if (Client)
            Info->bDropDetail = DeltaTime > 1.0f / std::clamp(Client->MinDesiredFrameRate, 1.0f, 100.0f);
        if (auto* Player = Cast<AZETH_PlayerPawn>(Info->Player))
            Player->bCheatsEnabled = AreCheatsEnabled(GLevel);
        GLevel->Tick(TICKTYPE_All, DeltaTime);
    }
    if (Client && Client->Viewports.Num() && Client->Viewports(0)->Actor)
    {
        ULevel* ViewLevel = Client->Viewports(0)->Actor->XLevel;
        if (ViewLevel && ViewLevel != GLevel)
            ViewLevel->Tick(TICKTYPE_All, DeltaTime);
    }
}

UBOOL UGameEngine::TickClientTravel()
{
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0)->TravelURL.Len())
        return 0;
    UViewport* Viewport = Client->Viewports(0);
    const float Played = PlayedTime(GLevel);
    FTravelInfo TravelInfo;
    if (appStrstr(*Viewport->TravelURL, "?RESTART") && GLevel)
        TravelInfo = GLevel->TravelTexts;
    else if (Viewport->bTravelItems && Viewport->Actor)
    {
        APlayerPawn* Player = Viewport->Actor;
        const FString Name = Player->PlayerReplicationInfo ? Player->PlayerReplicationInfo->PlayerName : FString();
        GLog->Logf("Export travel for: %s", *Name);
        TravelInfo.Set(*Name, *PlayerTravelText(Player, GLevel ? GLevel->Actors.Num() : 0));
    }
    FString Error;
    Browse(FTravelURL(&LastURL, *Viewport->TravelURL, static_cast<ETravelType>(Viewport->TravelType)), &TravelInfo,
           Error);
    Viewport->TravelURL = "";
    for (int32_t i = 0; GLevel && i < GLevel->Actors.Num(); i++)
    {
        if (auto* Player = Cast<AZETH_PlayerPawn>(GLevel->Actors(i)))
            Player->GamePlayedTime = Played;
    }
    return 1;
}

void UGameEngine::Tick(float DeltaTime)
{
    const uint32_t StartCycles = appCycles();
    if (Client && !Client->Viewports.Num())
    {
        GLog->Log("All Windows Closed");
        appRequestExit(0);
        return;
    }
    UpdateMouseCapture();
    DeltaTime = FrameTimeAfterLoad(DeltaTime, PostLoadFrames);
    DeltaTime = FrameTimeAfterSave(DeltaTime, SaveDuration);
    ObjectSubsystemTick();
    GCache.Tick();
    GameCycles = -static_cast<int32_t>(appCycles());
    TickLevels(DeltaTime);
    GameCycles += static_cast<int32_t>(appCycles()) - CYCLE_OVERHEAD;
    CarryOutKeptBrowse(this);
    if (TickClientTravel())
        return;
    if (GPendingLevel)
        TickPendingLevel(this, DeltaTime);
    ClientCycles = 0;
    if (Client && !FastForward)
    {
        const uint32_t ClientStart = appCycles();
        Client->Tick();
        ClientCycles = static_cast<int32_t>(appCycles() - ClientStart) - CYCLE_OVERHEAD;
    }
    TickCycles = static_cast<int32_t>(appCycles() - StartCycles) - CYCLE_OVERHEAD;
    GFrameCounter++;
}
