// Levels: one loaded map with its actors, its BSP model, its navigation links, the travel texts
// of arriving players, its dialog engine, its clocks, the caches of its queries and its frame
// statistics; and the base that a level shares with the pending levels of a network or demo
// login.
//
// Actors(0) is always the level's ALevelInfo and Actors(1) the default brush; the static actors
// follow up to FirstTickedIndex, the dynamic ones after it. A destroyed actor leaves an empty
// slot until CompactActors. Every member is native only: script sees each class's as one native
// int array. Main thread only.
#pragma once

#include "VoActor.h"
#include "VoClassSchema.h"
#include "VoDialogEngine.h"
#include "VoEngineClasses.h"
#include "VoMath.h"
#include "VoModel.h"
#include "VoNetworkNotify.h"
#include "VoTravelURL.h"

enum ENetRole : uint8_t;

class FCollisionHashBase;
class FMemoryStack;
class FMovingBrushTrackerBase;

// The kinds of thing a line check stops at.
enum ETraceFlags : uint32_t
{
    TRACE_HitPawns = 0x01,
    TRACE_HitMovers = 0x02,
    TRACE_HitLevel = 0x04,
    TRACE_HitZones = 0x08,
    TRACE_HitOthers = 0x10,
    TRACE_OnlyTargets = 0x20, // of the others, only those that block or are targets
};

// A directed link of the navigation network.
struct FReachLink
{
    int32_t Distance = 0;     // the cost of taking it
    AActor* Start = nullptr;
    AActor* End = nullptr;
    int32_t CollisionRadius = 0; // of the largest pawn that fits it
    int32_t CollisionHeight = 0;
    int32_t ReachFlags = 0;   // the kinds of movement it needs
    uint8_t bPruned = 0;      // left out of the path display

    // How the path display draws the link (0..6): by the movement it needs and, for a walk,
    // by the widest of the level's pawn sizes it admits (Physics/Navigation/VoNavNetwork.cpp).
    int32_t GetPathKind(const ALevelInfo* Info) const;
};
static_assert(sizeof(FReachLink) == 40);

// The kinds of movement a reach link needs, and a reachability test's answer.
enum EReachFlags : int32_t
{
    REACH_Walk = 1,
    REACH_Fly = 2,
    REACH_Swim = 4,
    REACH_Jump = 8,
    REACH_Door = 16,       // passes a mover
    REACH_Special = 32,    // needs special handling
    REACH_PlayerOnly = 64, // only for player pawns
};

// The answer of one simulated step of a reachability test.
enum EReachStep : int32_t
{
    REACHSTEP_Fall = -1,   // walking only: no walkable floor within reach below
    REACHSTEP_Blocked = 0, // moved less than asked, or onto too steep a floor
    REACHSTEP_Moved = 1,
    REACHSTEP_TouchedGoal = 5,
};

// A sound that the audio subsystem plays and keeps with the level, so that a saved game can
// start it again.
struct FSoundRecord
{
    UObject* Object = nullptr; // the actor playing it
    int32_t Id = 0;            // the sound slot
    FString Name;              // the sound's path
    float Volume = 0.0f;
    float Radius = 0.0f;
    float Pitch = 0.0f;
    float StartTime = 0.0f;
};
static_assert(sizeof(FSoundRecord) == 48);

// Appends a record to a level's list of playing sounds.
void AddSoundRecord(TArray<FSoundRecord>& Records, UObject* Object, int32_t Id, const char* Name, float Volume,
                    float Radius, float Pitch, float StartTime);
// Removes the first record with the id; nothing when none has it.
void RemoveSoundRecordById(TArray<FSoundRecord>& Records, int32_t Id);

// A line check recorded for the renderer's trace overlay.
struct FTraceLogEntry
{
    float Time = 0.0f;
    AActor* Source = nullptr;
    FVector Start;
    FVector End;
};

// The navigation points that a radius query found.
struct FNavPointCacheItem
{
    float Distance = 0.0f;
    int32_t bStale = 0;
    ANavigationPoint* Point = nullptr;
};

struct FNavPointCacheEntry
{
    FVector Origin;
    FVector LastLocation;
    float Radius = 0.0f;
    float LastUsed = 0.0f;
    TArray<FNavPointCacheItem> Items;
};

// An actor spawned while the level ticks its actors; the nodes live on GEngineMem.
struct FPendingTickActor
{
    AActor* Actor;
    FPendingTickActor* Next;
};

class ULevelBase : public UObject, public FNetworkNotify
{
    DECLARE_CLASS(ULevelBase, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // An empty actor list and the URL defaults with the default map.
    ULevelBase();
    // A pending level's: its engine and URL, no demo driver.
    ULevelBase(UEngine* InEngine, const FTravelURL& InURL);

    void Destroy() override;
    // The actor count twice (readers ignore the second), the actors, the URL; a reference
    // collector also sees the two drivers.
    void Serialize(FArchive& Ar) override;

    // Shown on the player's HUD by the engine.
    void NotifyProgress(const char* Str1, const char* Str2, float Seconds) override;

    TArray<AActor*> Actors;
    UNetDriver* NetDriver = nullptr;
    UEngine* Engine = nullptr;
    FTravelURL URL;
    UNetDriver* DemoRecDriver = nullptr;
};
VO_CLASS_SCHEMA_OF(ULevelBase, VO_NO_PROPERTIES)

// The statistics of one frame: cycle counts, and the counts of moves and replication.
struct FLevelStats
{
    int32_t NetTickCycles;
    int32_t ActorTickCycles;
    int32_t AudioCycles;
    int32_t FindPathCycles;
    int32_t MoveCycles;
    int32_t NumMoves;
    int32_t NumReps;
    int32_t NumPV;
    int32_t NumRPC;
    int32_t SeePlayerCycles;
    int32_t SpawningCycles;
    int32_t SpareCycles;
};

class ULevel : public ULevelBase
{
    DECLARE_CLASS(ULevel, ULevelBase)

public:
    static constexpr int32_t NUM_OBJECT_SLOTS = 16;
    static constexpr int32_t NUM_NAV_POINT_CACHES = 8;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    ULevel();

    void Destroy() override;
    // Gives the map's actors this level, and the model its forced surface nodes.
    void PostLoad() override;
    // The base part, then the level's rows by package version (VoLevelSerialize.cpp).
    void Serialize(FArchive& Ar) override;

    // The network's notifications: connections, channels and the login (Net/VoLevelLogin.cpp).
    EAcceptConnection NotifyAcceptingConnection() override;
    void NotifyAcceptedConnection(UNetConnection* Connection) override;
    UBOOL NotifyAcceptingChannel(UChannel* Channel) override;
    ULevel* NotifyGetLevel() override;
    void NotifyReceivedText(UNetConnection* Connection, const char* Text) override;
    UBOOL NotifySendingFile(UNetConnection* Connection, FGuid GUID) override;
    void NotifyReceivedFile(UNetConnection* Connection, int32_t PackageIndex, const char* Error) override;
    // 1 unless the level is a network or demo client.
    UBOOL IsServer();
    // Opens the level to network players (Net/VoLevelListen.cpp): 0 with Error when it already
    // serves, was not loaded from a package, or its driver cannot listen.
    UBOOL Listen(FString& Error);
    // The drivers' commands, then DEMOREC and DEMOPLAY (Net/VoLevelCommands.cpp); 1 when handled.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar);
    // The package list and "WELCOME" to a client whose login was accepted (Net/VoLevelLogin.cpp).
    void WelcomePlayer(UNetConnection* Connection, const char* Optional = "");

    // Replication in the level tick (Net/VoLevelNetTick.cpp): the server's pass over every
    // client, one client's pass (the number of actors it replicated), the client's own pawn,
    // a demo's recording and playback.
    void TickNetServer(float DeltaSeconds);
    int32_t ServerTickClient(UNetConnection* Connection, float DeltaSeconds);
    void TickNetClient(float DeltaSeconds);
    void TickDemoRecord(float DeltaSeconds);
    void TickDemoPlayback(float DeltaSeconds);

    // The level and its polygons, for the editor's undo.
    virtual void RecordLevelChange();
    // The editor's viewports around a level's replacement (VoLevelViewActors.cpp). Reconcile
    // gives each viewport its camera again: the one tagged with its name, else a new one, with
    // the view that Remember kept when it let the old camera go. Reconcile is editor only.
    virtual void ReconcileActors();
    virtual void RememberActors();
    // The model's arrays and the reach links trimmed to their counts.
    virtual void ShrinkLevel();
    // Drops the empty slots from FirstTickedIndex on; an actor still marked bDeleteMe goes too,
    // logged as "Undeleted %s".
    virtual void CompactActors();
    virtual void ResetStats();
    // "Script=... Net=..." in milliseconds, the move count in parentheses.
    virtual FString GetStatsLine();
    // The level info's date and time from the local clock (the fixed date under the harness).
    virtual void UpdateTime(ALevelInfo* Info);
    // Actor collision on: a new hash holding every actor that collides with actors; off: the
    // hash emptied and deleted. Nothing when it already is as asked.
    virtual void SetActorCollision(UBOOL bActive);
    // Deletes the moving-brush tracker the level holds and keeps NewTracker (may be null).
    void SetBrushTracker(FMovingBrushTrackerBase* NewTracker);

    // Spawning and destruction (Actor/VoActorSpawn*.cpp, Actor/VoActorDestroy*.cpp).
    // A new actor of Class placed in the level with its birth events, or null (the reason
    // logged as a warning). Template: whose values it copies (the class defaults when null);
    // bNoCollisionFail: no room or encroachment test; bRemoteOwned: Role and RemoteRole
    // swapped; ExistingActor: put back into the level instead of a new one (a ghost's revival).
    virtual AActor* SpawnActor(UClass* Class, FName InName = NAME_None, AActor* Owner = nullptr,
                               APawn* Instigator = nullptr, const FVector& Location = FVector(),
                               const FRotator& Rotation = FRotator(), AActor* Template = nullptr,
                               UBOOL bNoCollisionFail = 0, UBOOL bRemoteOwned = 0, AActor* ExistingActor = nullptr);
    // 1 when the actor is (or already was) destroyed, 0 when it may not be. bNetForce: a copy
    // of another machine's actor may go too; bGhost: out of the level but not deleted.
    virtual UBOOL DestroyActor(AActor* Actor, UBOOL bNetForce = 0, UBOOL bGhost = 0);
    // Deletes the destroyed actors once 128 wait (all of them with bForce).
    virtual void CleanupDestroyed(UBOOL bForce);
    // A brush at the origin; it cannot fail.
    virtual ABrush* SpawnBrush();
    // Gives a viewport of the client its camera: its own from the level, else a new one.
    virtual void SpawnViewActor(UViewport* Viewport);
    // The player's pawn from the game's Login, with the actors it carried from the last
    // level; null with Error set by Login (Gameplay/VoPlayerLogin.cpp).
    virtual APlayerPawn* SpawnPlayActor(UPlayer* Player, ENetRole RemoteRole, const FTravelURL& InURL,
                                        FString& Error);
    // A ghost is out of the level but alive, kept in GhostActors; 0 with an error line.
    virtual UBOOL GhostActor(AActor* Actor);
    virtual UBOOL ReviveGhost(AActor* Actor);
    // Low detail ghosts (or destroys) the low-detail actors; full detail revives them.
    virtual void UpdateDetailActors(UBOOL bFullDetail);
    // One frame of the level (VoLevelTick.cpp): network input, the clocks, the dialog engine,
    // every actor's tick, network output, then the release of destroyed actors. DeltaSeconds is
    // the frame's real time; the actors get it dilated and held to 0.005 .. 0.4 seconds.
    virtual void Tick(ELevelTickType TickType, float DeltaSeconds);

    // The level info; a broken actor list is fatal.
    ALevelInfo* GetLevelInfo() const;

    // Collision queries (VoLevelCollision.cpp). Results live on Mem (GMem for the single
    // checks, released before they return); Info, when given, adds the world's geometry.
    // Everything a box at Location touches, the world first.
    FCollisionHit* MultiPointCheck(FMemoryStack& Mem, const FVector& Location, const FVector& Extent,
                                   uint8_t ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors);
    // 1 when the box is free, else 0 with the hit nearest Location.
    UBOOL SinglePointCheck(FCollisionHit& Hit, const FVector& Location, const FVector& Extent,
                           uint8_t ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors);
    // Up to 64 hits of the swept box, sorted by time.
    FCollisionHit* MultiLineCheck(FMemoryStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                                  UBOOL bCheckActors, ALevelInfo* Info, uint8_t NodeFlags);
    // 1 when nothing of the kinds in TraceFlags (ETraceFlags) is hit, else 0 with the first.
    UBOOL SingleLineCheck(FCollisionHit& Hit, AActor* Source, const FVector& End, const FVector& Start,
                          uint32_t TraceFlags, const FVector& Extent, uint8_t NodeFlags = 0);
    // The navigation points within Radius, nearest first, from the cache (VoNavPointCache.cpp);
    // Location snaps to a cached place within 50 units.
    TArray<FNavPointCacheItem>& NavPointsInRadius(FVector& Location, float Radius);

    // Placement and movement (VoLevelMove.cpp, VoLevelPlacement.cpp, VoLevelZones.cpp).
    // 1 when the actor moved some way or had nothing to do.
    UBOOL MoveActor(AActor* Actor, const FVector& Delta, const FRotator& NewRotation, FCollisionHit& Hit,
                    UBOOL bTest = 0, UBOOL bIgnorePawns = 0, UBOOL bIgnoreBases = 0, UBOOL bNoFail = 0);
    UBOOL FarMoveActor(AActor* Actor, const FVector& Dest, UBOOL bTest = 0, UBOOL bNoCheck = 0);
    // For an actor that was taken out of the collision hash while events ran: their script may
    // have moved or resized it, which hashed it anew, so it goes out again (nothing when it is
    // not in). The caller then places it and hashes it as it collides by then.
    void UnhashAfterScript(AActor* Actor);
    // Clears every live actor's references to destroyed ones, which stay in memory (a save
    // while script runs: CleanupDestroyed frees them later).
    void ClearDestroyedReferences();
    // 1 when the actor landed within 1000 units below.
    UBOOL DropToFloor(AActor* Actor);
    UBOOL FindFreeSpot(const FVector& Extent, FVector& Location, UBOOL bCheckActors, UBOOL bDirectTest);
    UBOOL NudgeAndPointCheck(FVector& Location, const FVector& Target, float Dist, const FVector& Extent,
                             UBOOL bCheckActors, FCollisionHit& Hit);
    // 1 when the actor at the test place would encroach on something that objects.
    UBOOL CheckEncroachment(AActor* Actor, const FVector& TestLocation, const FRotator& TestRotation,
                            UBOOL bTouchNotify);
    void UpdateActorZone(AActor* Actor, UBOOL bTest, UBOOL bForceRefresh);
    // 1 when the pawn's movement constraint (none allows all) forbids Location; crossing its
    // edge asks the pawn's script first (VoLevelConstraint.cpp).
    UBOOL CheckMovementConstraint(APawn* Pawn, const FVector& Location);

    TArray<FReachLink> ReachLinks;
    UModel* Model = nullptr;
    UObject* ObjectSlots[NUM_OBJECT_SLOTS] = {};
    double TimeSeconds = 0.0;
    TMap<FString, FString> TravelTexts;
    double NoPauseTimeSeconds = 0.0;
    TArray<AActor*> GhostActors;
    FDialogEngine DialogEngine;
    TArray<FSoundRecord> SoundRecords;
    FNavPointCacheEntry NavPointCache[NUM_NAV_POINT_CACHES];
    int32_t bCheatsEnabled = 0;
    FCollisionHashBase* Hash = nullptr;
    FMovingBrushTrackerBase* BrushTracker = nullptr;
    AActor* FirstDeleted = nullptr;
    FPendingTickActor* PendingTickActors = nullptr;
    int32_t bTicking = 0;
    int32_t TickParity = 0;
    int32_t FirstTickedIndex = 0;
    int32_t NetTagCounter = 0;
    uint8_t ZoneHops[MAX_ZONES][MAX_ZONES] = {};
    FLevelStats Stats = {};
    int32_t bTraceLog = 0;
    TArray<FTraceLogEntry> TraceLog;

private:
    // Moves Location to where the template fits, when it must fit; 0 when it fits nowhere near.
    UBOOL FindRoomToSpawn(const AActor* Template, FVector& Location);
    void PlaceSpawnedActor(AActor* Actor, const FVector& Location, const FRotator& Rotation, UBOOL bRemoteOwned);
    // The actor's slot in Actors; an actor that is not in the list is fatal.
    int32_t IndexOfActor(const AActor* Actor) const;
    UBOOL UnlinkDyingActor(AActor* Actor, UBOOL bGhost);
    void LogTrace(AActor* Source, const FVector& End, const FVector& Start);
    // Carries every actor based on Actor along with its move (MoveActor).
    void MoveBasedActors(AActor* Actor, const FVector& Delta, const FRotator& NewRotation);
    // Whether a constrained pawn may not go to Location (MoveActor, FarMoveActor).
    UBOOL ConstraintForbids(AActor* Actor, const FVector& Location);
    // Whether Place is no place for the actor, logged: a coordinate that is not a number (or is
    // infinite) would be hashed where no unhash could find it again (MoveActor, FarMoveActor).
    UBOOL RefusesPlace(AActor* Actor, const FVector& Place);
    // Touches what the move passed (MoveActor).
    void TouchAlongMove(AActor* Actor, const FCollisionHit* Hits, const FCollisionHit& Hit, UBOOL bIgnoreBases);
    // Ends the actor's touches of what it no longer overlaps, both sides told (MoveActor,
    // FarMoveActor): whatever the move met, or when it met nothing.
    static void SeparateLostTouches(AActor* Actor);
    // The rows of version 63 on.
    void SerializeLaterRows(FArchive& Ar);
};
VO_CLASS_SCHEMA_OF(ULevel, VO_NO_PROPERTIES)
