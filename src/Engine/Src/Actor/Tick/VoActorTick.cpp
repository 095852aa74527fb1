// One frame of one actor, as the level's tick runs it: owners first, then the animation, and
// by network role the player's input, the script's "Tick", state code, the timer, the life
// span and physics; pawns end with their eye height and pain timer.
#include "VoActorTickPrivate.h"

#include <cmath>

#include "Actor/VoActorEvents.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoPawnClasses.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
// A camera that a player looks through plays only while its show flags hold this bit.
constexpr int32_t SHOW_PlayerCtrl = 0x800;
// A life span this close to 0 has run out.
constexpr float LIFE_SPAN_END = 0.0001f;
constexpr float PAIN_TIME_END = 0.001f;
// The input read that asks for no frame: it runs no held keys and zeroes the axes.
constexpr float NO_INPUT_FRAME = -1.0f;
// The probe bit of the "Tick" event: hard-coded names from 300 on are probe events.
constexpr uint64_t PROBE_Tick = uint64_t(1) << (NAME_Tick - 300);
// A simulated player falls unless it stands on ground this steep at most.
constexpr float FLOOR_NORMAL_Z = 0.7f;
constexpr float FLOOR_PROBE_DEPTH = 8.0f;

// "Tick" goes to an actor whose state does not switch it off.
void SendTickEvent(AActor* Actor, float DeltaSeconds)
{
    const FStateFrame* Frame = Actor->GetStateFrame();
    if (!Frame || (Frame->ProbeMask & PROBE_Tick))
        SendDeltaEvent(Actor, ENGINE_Tick, DeltaSeconds);
}

// Waits for the owner: the level ticks the actor again once the owner has ticked.
void DeferUntilOwnerTicked(AActor* Actor)
{
    ULevel* Level = Actor->XLevel;
    auto* Node = reinterpret_cast<FPendingTickActor*>(GEngineMem.PushBytes(sizeof(FPendingTickActor), 8));
    Node->Actor = Actor;
    Node->Next = Level->PendingTickActors;
    Level->PendingTickActors = Node;
}

// The level never ticks a static owner, so what it owns goes its own way.
bool OwnerYetToTick(const AActor* Actor)
{
    const AActor* Owner = Actor->Owner;
    return Owner && !Owner->bStatic && Owner->bTickMark != static_cast<uint32_t>(Actor->XLevel->TickParity);
}

// A simulated player pawn stands on the floor or falls; every simulated pawn moves on.
void TickSimulatedPawn(APawn* Pawn, float DeltaSeconds)
{
    AZoneInfo* Zone = Pawn->Region.Zone;
    if (Pawn->bIsPlayer && !Pawn->bCanFly && Zone && !Zone->bZoneIsWater)
    {
        FCollisionHit Hit;
        const FVector Extent(Pawn->CollisionRadius, Pawn->CollisionRadius, Pawn->CollisionHeight);
        const FVector Below = Pawn->Location - FVector(0.f, 0.f, FLOOR_PROBE_DEPTH);
        const UBOOL Clear = Pawn->XLevel->SingleLineCheck(Hit, Pawn, Below, Pawn->Location,
                                                          TRACE_HitMovers | TRACE_HitLevel, Extent);
        if (Clear || Hit.Normal.Z < FLOOR_NORMAL_Z)
            Pawn->Velocity = Pawn->Velocity + Zone->ZoneGravity * (0.5f * DeltaSeconds);
    }
    Pawn->MoveSmooth(Pawn->Velocity * DeltaSeconds);
    SendTickEvent(Pawn, DeltaSeconds);
}

// A player watching another pawn sees through its eyes.
void CopyViewTarget(APlayerPawn* Player)
{
    auto* Target = Cast<APawn>(Player->ViewTarget);
    if (!Target)
        return;
    Player->TargetViewRotation = Target->ViewRotation;
    Player->TargetEyeHeight = Target->EyeHeight;
    if (auto* Weapon = Cast<AInventory>(Target->Weapon))
        Player->TargetWeaponViewOffset = Weapon->PlayerViewOffset;
}

// The timer fires once per tick however many of its periods passed.
void TickTimer(AActor* Actor, float DeltaSeconds)
{
    if (Actor->TimerRate <= 0.f)
        return;
    Actor->TimerCounter += DeltaSeconds;
    if (Actor->TimerCounter < Actor->TimerRate)
        return;
    const float Periods = std::floor(Actor->TimerCounter / Actor->TimerRate);
    Actor->TimerCounter -= Periods * Actor->TimerRate;
    if (!Actor->bTimerRepeats)
        Actor->TimerRate = 0.f;
    SendActorEvent(Actor, ENGINE_Timer);
}

// False when the life span ran out and the actor is gone.
bool TickLifeSpan(AActor* Actor, float DeltaSeconds)
{
    if (Actor->LifeSpan == 0.f)
        return true;
    Actor->LifeSpan -= DeltaSeconds;
    if (Actor->LifeSpan > LIFE_SPAN_END)
        return true;
    SendActorEvent(Actor, ENGINE_Expired);
    Actor->XLevel->DestroyActor(Actor);
    return false;
}

// A local player reads its input around the script's own tick of the player.
void TickPlayer(APlayerPawn* Pawn, float DeltaSeconds)
{
    ReadPlayerInput(Pawn, DeltaSeconds);
    Pawn->OldLocation = Pawn->Location;
    SendDeltaEvent(Pawn, ENGINE_PlayerTick, DeltaSeconds);
    // The frame's axes are spent: reading with no frame zeroes them for the next frame. Reading
    // this frame again would run its held keys a second time and scale the sum once more, so a
    // held key's axis would grow by 20 / DeltaSeconds times every frame.
    Pawn->Player->ReadInput(NO_INPUT_FRAME);
    if (Pawn->XLevel->DemoRecDriver)
    {
        Pawn->DemoViewPitch = static_cast<float>(Pawn->ViewRotation.Pitch);
        Pawn->DemoViewYaw = static_cast<float>(Pawn->ViewRotation.Yaw);
    }
}

// The server's own actor, or the client's own pawn: script, timer, life span and physics.
// False when the actor's tick ends here.
bool TickRunning(AActor* Actor, APawn* Pawn, float DeltaSeconds, ELevelTickType TickType)
{
    auto* Player = Cast<APlayerPawn>(Pawn);
    if (Player && Player->Player)
    {
        if (Player->IsA(ACamera::StaticClass()) && !(Player->ShowFlags & SHOW_PlayerCtrl))
            return false;
        TickPlayer(Player, DeltaSeconds);
    }
    else
    {
        if (TickType == TICKTYPE_PlayersOnly)
            return false;
        // A player pawn's physics takes its velocity from where its tick began, as a possessed
        // one's does; left at an older place, that velocity would grow with every tick's walk.
        if (auto* Unpossessed = Cast<APlayerPawn>(Actor))
            Unpossessed->OldLocation = Unpossessed->Location;
        SendTickEvent(Actor, DeltaSeconds);
    }
    // Most actors have no state code to run: they make no call for it.
    if (const FStateFrame* Frame = Actor->GetStateFrame(); Frame && Frame->Code)
        Actor->RunStateCode(DeltaSeconds);
    TickTimer(Actor, DeltaSeconds);
    // An actor that its own script destroyed has no life left to spend nor moves to make.
    if (Actor->bDeleteMe || !TickLifeSpan(Actor, DeltaSeconds))
        return false;
    if (Actor->Physics != PHYS_None && Actor->Role != ROLE_AutonomousProxy)
        Actor->PerformPhysics(DeltaSeconds);
    return true;
}

// The pawn's own clocks: its eye height on the players' side, its pain on the server's.
void TickPawn(APawn* Pawn, float DeltaSeconds, ELevelTickType TickType)
{
    if (Pawn->bIsPlayer && Pawn->Role > ROLE_SimulatedProxy)
        SendDeltaEvent(Pawn, ENGINE_UpdateEyeHeight, DeltaSeconds);
    if (Pawn->Role != ROLE_Authority || TickType != TICKTYPE_All || Pawn->PainTime <= 0.f)
        return;
    Pawn->PainTime -= DeltaSeconds;
    if (Pawn->PainTime < PAIN_TIME_END)
    {
        Pawn->PainTime = 0.f;
        SendActorEvent(Pawn, ENGINE_PainTimer);
    }
}
}

void SendDeltaEvent(AActor* Actor, FName Event, float DeltaSeconds)
{
    FDeltaEventParms Parms{DeltaSeconds};
    Actor->CallEvent(Actor->FindFunctionOrFail(Event), &Parms);
}

void ReadPlayerInput(APlayerPawn* Pawn, float DeltaSeconds)
{
    Pawn->Player->ReadInput(DeltaSeconds);
    SendDeltaEvent(Pawn, ENGINE_PlayerInput, DeltaSeconds);
}

int32_t AActor::Tick(float DeltaSeconds, ELevelTickType TickType)
{
    if (bStatic || SleepsThisTick(this))
        return 1;
    if (OwnerYetToTick(this))
    {
        DeferUntilOwnerTicked(this);
        return 0;
    }
    bTickMark = static_cast<uint32_t>(XLevel->TickParity);
    APawn* Pawn = bPawnActor ? Cast<APawn>(this) : nullptr;
    const bool bSimulatedPawn = Pawn && Role == ROLE_SimulatedProxy;
    if (AnimSequence != FName(NAME_None))
        TickAnimation(this, DeltaSeconds, bSimulatedPawn);
    // Most actors have no skeletal mesh state: they make no call for it.
    if (Y3DOurMeshState)
        TickMeshStateGroups(this, DeltaSeconds);
    if (bSimulatedPawn)
    {
        TickSimulatedPawn(Pawn, DeltaSeconds);
    }
    else if (RemoteRole == ROLE_AutonomousProxy)
    {
        // On the server, a client's own pawn: the client runs the rest.
        if (Role == ROLE_Authority)
        {
            if (auto* Player = Cast<APlayerPawn>(Pawn))
                CopyViewTarget(Player);
            TickTimer(this, DeltaSeconds);
        }
    }
    else if (Role < ROLE_SimulatedProxy)
    {
        if (Physics == PHYS_Falling)
            PerformPhysics(DeltaSeconds);
    }
    else if (!TickRunning(this, Pawn, DeltaSeconds, TickType))
    {
        return 1;
    }
    if (Pawn)
        TickPawn(Pawn, DeltaSeconds, TickType);
    return 1;
}
