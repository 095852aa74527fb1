// Destroying actors: the refusals, the death events and the unlinking from bases, owners,
// touches and the level, in their fixed order; and the deletion of the destroyed actors in
// batches. An event's script may destroy the actor itself: every such step ends the
// destruction at once, since the inner one finished it.
#include "Actor/Lists/VoPawnList.h"
#include "Actor/VoActorEvents.h"
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoCollisionHash.h"
#include "VoEffectClasses.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoPendingDeleteCut.h"
#include "VoResourceClasses.h"
#include "VoStack.h"
#include "VoZoneClasses.h"
#include "Y3DEngine.h"

namespace
{
// Destroyed actors wait on the level's chain until this many make a batch.
constexpr int32_t CLEANUP_BATCH = 128;
// The probe bit of EndState: probe n is hard-coded name 300 + n, and EndState is 317.
constexpr uint64_t END_STATE_PROBE = 1ull << 17;

// A player pawn of a connection that is still up goes with its connection: the control channel
// is closed in its place. True when that is so.
bool ClosesConnectionInstead(AActor* Actor)
{
    auto* Pawn = Cast<APlayerPawn>(Actor);
    auto* Connection = Pawn ? Cast<UNetConnection>(Pawn->Player) : nullptr;
    if (!Connection || Connection->State == USOCK_Closed || !Connection->Channels[0])
        return false;
    Connection->Channels[0]->Close();
    return true;
}

// Whether the actor may be destroyed here; Destroyed is set when it already was.
bool MayDestroy(AActor* Actor, UBOOL bNetForce, UBOOL bGhost, UBOOL& Destroyed)
{
    Destroyed = 0;
    if (GIsEditor)
        return true;
    if (!bGhost && (Actor->bStatic || Actor->bNoDelete))
        return false;
    if (Actor->bDeleteMe)
    {
        Destroyed = 1;
        return false;
    }
    if (Actor->Role != ROLE_Authority && !bNetForce && !Actor->bReplicateOnce)
        return false;
    return !ClosesConnectionInstead(Actor);
}

void SendEndState(AActor* Actor)
{
    const FStateFrame* Frame = Actor->GetStateFrame();
    if (!Frame || !Frame->StateNode || !(Frame->StateNode->ProbeMask & END_STATE_PROBE))
        return;
    if (UFunction* EndState = Actor->FindFunction(NAME_EndState))
        Actor->CallEvent(EndState, nullptr);
}

// A pawn that script destroyed without taking it off the level's pawn list is taken off here.
void UnlinkForgottenPawn(ULevel* Level, AActor* Actor)
{
    auto* Pawn = Cast<APawn>(Actor);
    if (Pawn && UnlinkFromPawnList(Level->GetLevelInfo(), Pawn))
        GLog->Logf("ERROR: Pawn '%s' was destroyed without being removed from pawn list", Pawn->GetName());
}

void DeleteMultiMeshChain(AActor* Actor)
{
    UZETH_DllObject* Element = Actor->MultiMesh;
    Actor->MultiMesh = nullptr;
    while (Element)
    {
        UZETH_DllObject* Next = Element->Next;
        delete Element;
        Element = Next;
    }
}

void RemoveTraceLogEntries(TArray<FTraceLogEntry>& TraceLog, const AActor* Actor)
{
    for (int32_t i = TraceLog.Num() - 1; i >= 0; i--)
        if (TraceLog(i).Source == Actor)
            TraceLog.Remove(i);
}
}

UBOOL ULevel::DestroyActor(AActor* ThisActor, UBOOL bNetForce, UBOOL bGhost)
{
    check(ThisActor);
    check(ThisActor->IsValid());
    UBOOL AlreadyDestroyed = 0;
    if (!MayDestroy(ThisActor, bNetForce, bGhost, AlreadyDestroyed))
        return AlreadyDestroyed;
    const int32_t iActor = IndexOfActor(ThisActor);
    ThisActor->RecordChange();
    if (!UnlinkDyingActor(ThisActor, bGhost))
        return 1;
    if (Engine && Engine->Audio)
        Engine->Audio->StopSound(ThisActor);
    DialogEngine.NotifyActorDestroyed(ThisActor);
    // The death events ran after the unhash: their script may have hashed the actor anew.
    UnhashAfterScript(ThisActor);
    if (bGhost)
    {
        Actors(iActor) = nullptr;
        return 1;
    }
    if (NetDriver)
        NetDriver->NotifyActorDestroyed(ThisActor);
    if (DemoRecDriver && !DemoRecDriver->ServerConnection)
        DemoRecDriver->NotifyActorDestroyed(ThisActor);
    check(Actors(iActor)==ThisActor);
    Actors(iActor) = nullptr;
    ThisActor->bDeleteMe = 1;
    DeleteMultiMeshChain(ThisActor);
    DestroyMeshStateAttachments(this, ThisActor);
    if (ThisActor->Y3DOurMeshState)
    {
        delete ThisActor->Y3DOurMeshState;
        ThisActor->Y3DOurMeshState = nullptr;
    }
    if (bTraceLog)
        RemoveTraceLogEntries(TraceLog, ThisActor);
    ThisActor->RouteDestroy();
    if (GIsEditor)
    {
        CleanupDestroyed(1);
        return 1;
    }
    ThisActor->Deleted = FirstDeleted;
    FirstDeleted = ThisActor;
    return 1;
}

int32_t ULevel::IndexOfActor(const AActor* Actor) const
{
    for (int32_t i = 0; i < Actors.Num(); i++)
        if (Actors(i) == Actor)
            return i;
    appErrorf("Actor not found: %s", Actor->GetQualifiedName());
}

// The death events and every link of the level to the actor; false when an event's script
// destroyed the actor meanwhile.
UBOOL ULevel::UnlinkDyingActor(AActor* Actor, UBOOL bGhost)
{
    SendEndState(Actor);
    if (Actor->bDeleteMe)
        return 0;
    if (Actor->Base)
    {
        Actor->SetBase(nullptr, 1);
        if (Actor->bDeleteMe)
            return 0;
    }
    for (int32_t i = 0; Actor->StandingCount && i < Actors.Num(); i++)
        if (Actors(i) && Actors(i)->Base == Actor)
            Actors(i)->SetBase(nullptr, 1);
    if (Hash && Actor->bCollideActors)
        Hash->UnhashActor(Actor);
    if (!bGhost)
    {
        SendActorEvent(Actor, ENGINE_Destroyed);
        UnlinkForgottenPawn(this, Actor);
        if (Actor->bDeleteMe)
            return 0;
    }
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* Other = Actors(i);
        if (!Other || Other == Actor)
            continue;
        if (Other->Owner == Actor)
        {
            Other->SetOwner(nullptr);
        }
        else
        {
            for (AActor* Touched : Other->Touching)
                if (Touched == Actor)
                    Actor->SeparateTouching(Other, 1);
        }
        if (Actor->bDeleteMe)
            return 0;
    }
    if (Actor->Owner)
    {
        SendActorEvent(Actor->Owner, ENGINE_LostChild, Actor);
        if (Actor->bDeleteMe)
            return 0;
    }
    return 1;
}

void ULevel::ClearDestroyedReferences()
{
    for (int32_t i = 0; i < Actors.Num(); i++)
        if (Actors(i))
            Actors(i)->GetClass()->ClearDeletedReferences(reinterpret_cast<uint8_t*>(Actors(i)));
}

void ULevel::CleanupDestroyed(UBOOL bForce)
{
    if (!bForce && !GIsEditor)
        CompactActors();
    int32_t Waiting = 0;
    for (AActor* Each = FirstDeleted; Each && Waiting < CLEANUP_BATCH; Each = Each->Deleted)
        Waiting++;
    if (!Waiting || (Waiting < CLEANUP_BATCH && !bForce))
        return;
    if (GIsEditor)
    {
        ClearDestroyedReferences();
        return;
    }
    TArray<AActor*> ToKill;
    while (FirstDeleted)
    {
        check(FirstDeleted->bDeleteMe);
        AActor* ActorToKill = FirstDeleted;
        FirstDeleted = FirstDeleted->Deleted;
        check(ActorToKill->bDeleteMe);
        ActorToKill->SetFlags(RF_PendingDelete);
        ToKill.AddItem(ActorToKill);
    }
    // Not only the level's actors may still name them: class defaults, consoles, objects
    // made by script. A freed actor that any of those named would be read later. The level's
    // actors are among the objects walked.
    appCutPendingDeleteReferences(AActor::StaticClass());
    for (int32_t i = 0; i < ToKill.Num(); i++)
        delete ToKill(i);
}
