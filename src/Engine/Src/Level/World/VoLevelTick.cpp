// One frame of a level: the clocks, the dialog engine and every actor's own tick, with the
// statistics around them. Actors whose owner has not ticked yet wait on a list of this tick
// and are ticked in later passes; while the game is paused only the players read their input
// and the actors that tick while paused run.
#include "VoLevel.h"

#include <algorithm>

#include "Actor/Tick/VoActorTickPrivate.h"
#include "VoClientClasses.h"
#include "VoCollisionHash.h"
#include "VoEngine.h"
#include "VoGeneratedNames.h"
#include "VoMem.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoProp.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
// Actors never see a frame shorter or longer than this, whatever the clock did.
constexpr float MIN_ACTOR_DELTA = 0.005f;
constexpr float MAX_ACTOR_DELTA = 0.4f;
// What a pair of cycle-counter reads costs by itself.
constexpr int32_t CYCLE_READ_COST = 34;
// The average AI time follows each tick with this weight; in milliseconds.
constexpr double AI_TIME_WEIGHT = 0.05;
constexpr int32_t AI_PROFILE_BUCKETS = 8;
// A float that key bindings drive: the player's input axes.
constexpr uint32_t CPF_Input = 0x00000004;

bool IsPaused(const ALevelInfo& Info)
{
    return Info.Pauser.Len() > 0;
}

// The last tick's actor pass into the running average and the profile of how much of its
// frame it took, in tenths. A frame of no time has no share to count.
void NoteAITime(ALevelInfo& Info, int32_t ActorTickCycles, float DeltaSeconds)
{
    const double Seconds = ActorTickCycles * GSecondsPerCycle;
    Info.AvgAITime = static_cast<float>((1.0 - AI_TIME_WEIGHT) * Info.AvgAITime + Seconds * AI_TIME_WEIGHT * 1000.0);
    if (DeltaSeconds <= 0.0f)
        return;
    const double Tenths = std::clamp(Seconds / DeltaSeconds * 10.0, 0.0, AI_PROFILE_BUCKETS - 1.0);
    Info.AIProfile[static_cast<int32_t>(Tenths)]++;
}

// The game clock stands while paused; the other runs on. Both run dilated.
float AdvanceClocks(ULevel& Level, ALevelInfo& Info, float DeltaSeconds)
{
    const float Dilated = DeltaSeconds * Info.TimeDilation;
    if (!IsPaused(Info))
    {
        Level.TimeSeconds += Dilated;
        Info.TimeSeconds = static_cast<float>(Level.TimeSeconds);
    }
    Level.NoPauseTimeSeconds += Dilated;
    Info.NoPauseTimeSeconds = static_cast<float>(Level.NoPauseTimeSeconds);
    Level.UpdateTime(&Info);
    return Dilated;
}

// One actor's tick, with the script time spent in it kept on the actor.
int32_t TickMeasured(AActor* Actor, float DeltaSeconds, ELevelTickType TickType)
{
    Actor->ScriptCycles = static_cast<float>(-GScriptTimeCycles);
    const int32_t Handled = Actor->Tick(DeltaSeconds, TickType);
    Actor->ScriptCycles += static_cast<float>(GScriptTimeCycles);
    return Handled;
}

// Every actor once, owners before what they own: an actor whose owner has not ticked waits on
// the pending list, which later passes work through while they still tick someone. Actors
// whose owners own them back stay unticked this frame.
void TickEveryActor(ULevel& Level, float DeltaSeconds, ELevelTickType TickType)
{
    Level.PendingTickActors = nullptr;
    int32_t Ticked = 0;
    for (int32_t i = Level.FirstTickedIndex; i < Level.Actors.Num(); i++)
    {
        if (AActor* Actor = Level.Actors(i))
            Ticked += TickMeasured(Actor, DeltaSeconds, TickType);
    }
    while (Level.PendingTickActors && Ticked > 0)
    {
        FPendingTickActor* Pending = Level.PendingTickActors;
        Level.PendingTickActors = nullptr;
        Ticked = 0;
        for (; Pending; Pending = Pending->Next)
        {
            // One destroyed since it was listed is not ticked again.
            AActor* Actor = Pending->Actor;
            if (Actor->bTickMark != static_cast<uint32_t>(Level.TickParity) && !Actor->bDeleteMe)
                Ticked += Actor->Tick(DeltaSeconds, TickType);
        }
    }
}

// The player's axes come to rest after each paused frame, as no movement reads them.
void ClearInputAxes(APlayerPawn* Pawn)
{
    for (UStruct* Struct = Pawn->GetClass(); Struct; Struct = Struct->GetSuperStruct())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            auto* Axis = Cast<UFloatProperty>(Field);
            if (Axis && (Axis->PropertyFlags & CPF_Input))
                appMemset(reinterpret_cast<uint8_t*>(Pawn) + Axis->Offset, 0, Axis->ArrayDim * Axis->ElementSize);
        }
    }
}

// Before the clocks: what came in, and on a network or demo client its own side of it.
void ReceiveFromDrivers(ULevel& Level, float DeltaSeconds)
{
    if (Level.NetDriver)
    {
        Level.NetDriver->TickReceive(DeltaSeconds);
        if (Level.NetDriver->ServerConnection)
            Level.TickNetClient(DeltaSeconds);
    }
    if (Level.DemoRecDriver)
    {
        Level.DemoRecDriver->TickReceive(DeltaSeconds);
        if (Level.DemoRecDriver->ServerConnection)
            Level.TickDemoPlayback(DeltaSeconds);
    }
}

// After the actors: a server's or demo recorder's replication, then every connection sends.
void SendThroughDrivers(ULevel& Level, float DeltaSeconds)
{
    if (Level.NetDriver)
    {
        if (!Level.NetDriver->ServerConnection)
            Level.TickNetServer(DeltaSeconds);
        Level.NetDriver->TickConnections();
    }
    if (Level.DemoRecDriver)
    {
        if (!Level.DemoRecDriver->ServerConnection)
            Level.TickDemoRecord(DeltaSeconds);
        Level.DemoRecDriver->TickConnections();
    }
}

// A client whose server has not yet opened the connection has nothing to tick its actors for.
bool IsOpeningServerConnection(const ULevel& Level)
{
    const UNetConnection* Server = Level.NetDriver ? Level.NetDriver->ServerConnection : nullptr;
    return Server && Server->State != USOCK_Open;
}

// While paused the players still read their input, and the actors that tick while paused run.
void TickWhilePaused(ULevel& Level, float DeltaSeconds, ELevelTickType TickType)
{
    for (int32_t i = Level.FirstTickedIndex; i < Level.Actors.Num(); i++)
    {
        AActor* Actor = Level.Actors(i);
        if (!Actor)
            continue;
        auto* Pawn = Cast<APlayerPawn>(Actor);
        if (Pawn && Pawn->Player)
        {
            ReadPlayerInput(Pawn, DeltaSeconds);
            ClearInputAxes(Pawn);
        }
        else if (Actor->bTickWhenPaused)
        {
            Actor->Tick(DeltaSeconds, TickType);
        }
    }
}
}

void ULevel::Tick(ELevelTickType TickType, float DeltaSeconds)
{
    ALevelInfo* Info = GetLevelInfo();
    NoteAITime(*Info, Stats.ActorTickCycles, DeltaSeconds);
    ResetStats();
    FMemoryMark MemMark(GMem);
    FMemoryMark EngineMemMark(GEngineMem);
    UObject::ResetScriptLimits();
    bTicking = 1;

    if (Engine && Engine->Client)
        UpdateDetailActors(Engine->Client->GameDetail != 0);
    ReceiveFromDrivers(*this, DeltaSeconds);
    if (Hash)
        Hash->ResetFrameCounters();
    const float Dilated = AdvanceClocks(*this, *Info, DeltaSeconds);
    if (Info->bTickPlayersOnly)
        TickType = TICKTYPE_PlayersOnly;
    const float Delta = Clamp(Dilated, MIN_ACTOR_DELTA, MAX_ACTOR_DELTA);
    Info->DeltaTime = Delta;
    DialogEngine.Tick();

    Stats.ActorTickCycles -= static_cast<int32_t>(appCycles());
    if (TickType != TICKTYPE_TimeOnly && !IsPaused(*Info) && !IsOpeningServerConnection(*this))
        TickEveryActor(*this, Delta, TickType);
    else if (IsPaused(*Info))
        TickWhilePaused(*this, Delta, TickType);
    Stats.ActorTickCycles += static_cast<int32_t>(appCycles()) - CYCLE_READ_COST;

    SendThroughDrivers(*this, Delta);
    bTicking = 0;
    TickParity = 1 - TickParity;
    MemMark.Pop();
    EngineMemMark.Pop();
    CleanupDestroyed(0);
    // The names made up for freed objects go too (spawned actors, a server's connections that
    // never logged in), so that a level that runs for days stays its size.
    appReclaimGeneratedNames();
}
