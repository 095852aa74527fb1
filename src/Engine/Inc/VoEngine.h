// The engine objects: `UEngine`, the abstract engine subsystem, and `UGameEngine`, the engine
// that the program runs. The program creates one of them from the configuration (the class
// key "ini:Engine.Engine.GameEngine") and drives it frame by frame through `Tick`, holding the
// frame rate under `GetMaxTickRate` (VoFrameLoop.h).
//
// Their configurable settings are declared by their classes' static constructors, so that they
// exist before any script package is loaded: the engine's "CacheSizeMegs", "UseSound" and
// "PerformanceAlarms", the game engine's string arrays "ServerActors" and "ServerPackages", all
// in category "Settings". Main thread only.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoSystemClass.h"
#include "VoTravelURL.h"

class FMemoryStack;
class UViewport;
enum EInputAction : int32_t;

// The process-wide cheat flag: set by the game engine's two cheat words, never cleared.
extern int32_t GCheatsEnabled;

// The engine's memory stack for per-frame temporaries of the level tick, spawning and the
// collision hash: 64 KB chunks from engine start on.
extern FMemoryStack GEngineMem;
// The first letters of the localised "Yes" and "No", upper-cased: the yes/no menus take them
// for Y and N.
extern char GYesLetter;
extern char GNoLetter;

class APlayerPawn;
// The key as the viewport's console receives it: while the player's HUD shows a quit or
// yes/no menu, the localised yes and no letters (in either case) become 'Y' and 'N'.
uint8_t TranslateMenuKey(const APlayerPawn* ViewActor, uint8_t Key);

// The URL record as script declares it (a structure of the game engine).
#define VO_PROPERTIES_FTravelURL(V, B, BOOLS)                                                                  \
    V(Str, _, Protocol, 1, 0, N)                                                                               \
    V(Str, _, Host, 1, 0, N)                                                                                   \
    V(Int, _, Port, 1, 0, N)                                                                                   \
    V(Str, _, Map, 1, 0, N)                                                                                    \
    V(Array, KStr, Options, 1, 0, N)                                                                           \
    V(Str, _, Portal, 1, 0, N)                                                                                 \
    V(Int, _, Valid, 1, 0, N)
VO_CLASS_SCHEMA(FTravelURL)

// The three cycle counters are the frame statistics' (GameCycles: the level ticks of the last
// game-engine tick). UseSound and PerformanceAlarms are bools of a word of their own.
#define VO_PROPERTIES_UEngine(V, B, BOOLS)                                                                     \
    V(Object, UPrimitive, DefaultPrimitive, 1, 0, N)                                                           \
    V(Object, UClient, Client, 1, 0, N)                                                                        \
    V(Object, URenderBase, Render, 1, 0, N)                                                                    \
    V(Object, UAudioSubsystem, Audio, 1, 0, N)                                                                 \
    V(Int, _, TickCycles, 1, 0, N)                                                                             \
    V(Int, _, GameCycles, 1, 0, N)                                                                             \
    V(Int, _, ClientCycles, 1, 0, N)                                                                           \
    V(Int, _, CacheSizeMegs, 1, CPF_Config, N)                                                                 \
    BOOLS(B(UseSound, CPF_Config))                                                                             \
    V(Float, _, CurrentTickRate, 1, 0, N)                                                                      \
    BOOLS(B(PerformanceAlarms, CPF_Config))                                                                    \
    V(Int, _, FastForward, 1, 0, N) /* chosen: a 32-bit flag */

class UEngine : public USubsystem
{
    DECLARE_CLASS(UEngine, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UEngine)

    // Declares the three settings on the class.
    static void StaticConstructor(UObject* DefaultObject);

    // Lets go of the subsystems, the URL defaults, the memory stack and the cache.
    void Destroy() override;
    // The UObject part, then the four references, so that the collector sees them.
    void Serialize(FArchive& Ar) override;
    // GSys, the object system, the cache, the client, the renderer (while the first viewport's
    // level has cheats on), the audio subsystem, then "FLUSH" and "CRACKURL".
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // Starts the engine; the program calls it once, right after constructing the engine: the
    // event names, the URL defaults, GEngineMem, GCache, the yes and no letters and the
    // default primitive; the engine becomes a root of the collector.
    virtual void Init();
    // Empties the resource cache, then the client's device caches.
    virtual void Flush();
    // A typed character for the viewport's console (its script event "KeyType"); 1 when the
    // console took it.
    virtual UBOOL Key(UViewport* Viewport, uint8_t InKey);
    // A key, button or axis event of the viewport: its console sees it first ("KeyEvent"),
    // then the key bindings of its input; 1 when one of them took it.
    virtual UBOOL InputEvent(UViewport* Viewport, uint8_t InKey, EInputAction Action, float Delta = 0.0f);
    // Frames a second that the main loop may run at most; 0 leaves the loop's own limit.
    virtual float GetMaxTickRate() { return 0.0f; }
    // Two lines of text on the player's HUD for Seconds of level time; the game engine shows them.
    virtual void SetProgress(const char* /*Str1*/, const char* /*Str2*/, float /*Seconds*/) {}
    // The player pressed a key that the console left to the game, or ran a line on the console.
    virtual void PlayerActed() {}
    // Draws one frame of the viewport; Blit goes to its unlock, the hit data to its lock.
    virtual void Draw(UViewport* /*Viewport*/, UBOOL /*Blit*/ = 1, uint8_t* /*HitData*/ = nullptr,
                      int32_t* /*HitSize*/ = nullptr) {}
    // The mouse of a viewport: motion with its button codes, the pointer's place, a click.
    virtual void MouseDelta(UViewport* /*Viewport*/, uint32_t /*Buttons*/, float /*DX*/, float /*DY*/) {}
    virtual void MousePosition(UViewport* /*Viewport*/, uint32_t /*Buttons*/, float /*X*/, float /*Y*/) {}
    virtual void Click(UViewport* /*Viewport*/, uint32_t /*Buttons*/, float /*X*/, float /*Y*/) {}
    // Asks for a travel of the player to URL at the next tick.
    virtual void SetClientTravel(UPlayer* /*Player*/, const char* /*URL*/, UBOOL /*bItems*/,
                                 ETravelType /*TravelType*/) {}
    // The answer to a login challenge (VoChallengeResponse.h).
    virtual int32_t ChallengeResponse(int32_t Challenge);

    // Starts the audio subsystem that "ini:Engine.Engine.AudioDevice" names, on a client with
    // UseSound and without "NOSOUND"; one that fails its own start is dropped.
    void InitAudio();
};
VO_CLASS_SCHEMA(UEngine)

#define VO_PROPERTIES_UGameEngine(V, B, BOOLS)                                                                 \
    V(Object, ULevel, GLevel, 1, 0, N)                                                                         \
    V(Object, ULevel, GEntry, 1, 0, N)                                                                         \
    V(Object, UPendingLevel, GPendingLevel, 1, 0, N)                                                           \
    V(Struct, FTravelURL, LastURL, 1, 0, N)                                                                    \
    V(Array, KStr, ServerActors, 1, CPF_Config, N)                                                             \
    V(Array, KStr, ServerPackages, 1, CPF_Config, N)

// The string-to-string map of a travel: each travelling player's name and its actors' text.
using FTravelInfo = TMap<FString, FString>;

// The engine that the program runs: the client with its first viewport, console and player,
// the renderer, the entry level kept for the whole run and the current level, browsing and
// map loading (VoGameEngine*.cpp). Main thread only.
class UGameEngine : public UEngine
{
    DECLARE_CLASS(UGameEngine, UEngine)

public:
    // LastURL is given its value by ConstructFields, once the values are in place.
    UGameEngine() : LastURL(FTravelURL::NoDefaults) {}

    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UGameEngine)

    // Declares the two string arrays on the class.
    static void StaticConstructor(UObject* DefaultObject);
    // The last URL starts as the URL defaults with an empty map.
    void ConstructFields() { LastURL = FTravelURL(""); }

    void Destroy() override;
    // The engine part, then the three levels.
    void Serialize(FArchive& Ar) override;
    // The game engine's own commands (cheat words, travel, saving, tick rates), then the
    // current level, the game info's script and the engine base (VoGameEngineExec.cpp).
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // The client and renderer, the entry level, the start URL's level, then on a client the
    // first viewport with its console, player, input and window, and audio. Every failure is
    // fatal.
    void Init() override;
    void Tick(float DeltaTime) override;
    float GetMaxTickRate() override;
    // Also empties the lines after the two, which only a failure's lines fill.
    void SetProgress(const char* Str1, const char* Str2, float Seconds) override;
    // A connection's failure shown until the player acts goes (VoConnectionFailure.cpp).
    void PlayerActed() override;
    void Draw(UViewport* Viewport, UBOOL Blit = 1, uint8_t* HitData = nullptr, int32_t* HitSize = nullptr) override;
    void MouseDelta(UViewport* Viewport, uint32_t Buttons, float DX, float DY) override;
    void MousePosition(UViewport* Viewport, uint32_t Buttons, float X, float Y) override;
    void SetClientTravel(UPlayer* Player, const char* URL, UBOOL bItems, ETravelType TravelType) override;

    // Goes where the URL says: a map here, the entry level, a hub level, a saved game; false
    // with the error text (or none) when it does not.
    virtual UBOOL Browse(FTravelURL URL, const FTravelInfo* TravelInfo, FString& Error);
    // Replaces the current level by the URL's map and brings it up for play; none with the
    // error text when its package cannot be loaded.
    virtual ULevel* LoadMap(const FTravelURL& URL, UPendingLevel* Pending, const FTravelInfo* TravelInfo,
                            FString& Error);
    // Writes the current level's package to the save folder as "<Name>.vxs", or under a name
    // made from the level's title when Name is empty; a Name that is not a plain file name is
    // refused (VoGameEngineSave.cpp).
    virtual void SaveGame(const char* Name);
    virtual void CancelPending();
    // One frame of the first viewport with the screen flash black, for loading and saving.
    virtual void DrawLoadingScreen();
    // The connecting lines while a pending level connects.
    virtual void PaintProgress(UViewport* Viewport);
    // Fills the net driver's master package map with the packages the level's clients need
    // (the level's listen calls it).
    virtual void BuildServerPackageMap(UNetDriver* NetDriver, ULevel* InLevel);
    // Tells the console of the first viewport that the level changes.
    virtual void NotifyLevelChange();

    // A new play actor in Level for every viewport of the client; a failure is fatal.
    void SpawnViewportActors(ULevel* Level, const FTravelURL& URL);

    // Frames whose time is capped after a map load (LoadMap sets it).
    static int32_t PostLoadFrames;
    // Seconds that the last save took; the next tick takes them off its frame time once.
    static double SaveDuration;
    // 1 while the game engine itself has released the mouse of a windowed single viewport.
    static int32_t MouseReleased;

private:
    // The mouse capture of a single windowed viewport (Tick).
    void UpdateMouseCapture();
    // A client travel asked for by SetClientTravel (Tick); false when none is due.
    UBOOL TickClientTravel();
    // The level ticks of a frame (Tick).
    void TickLevels(float DeltaTime);
    // The loading screen before a map loads (LoadMap).
    void ShowLoadingScreen();
    // The viewports' actors and the current level go; "push" keeps the level on the hub stack.
    void LeaveLevel(const FTravelURL& URL, int32_t HubStackLevel);
    // The game info of a server's level: the requested class, the level's default or the
    // configured one.
    void SpawnGameInfo(ULevel* Level, const FString& RequestedGame);
};
VO_CLASS_SCHEMA(UGameEngine)
