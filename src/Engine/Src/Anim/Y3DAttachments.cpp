// Actors attached to an actor's attach points: moved there once a tick, and taken along when
// the host dies. A dying actor's state goes with it, so no other state may keep pointing at it.
#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "Y3DEngineFrames.h"
#include "Y3DEnginePrivate.h"

namespace
{
AActor* ChildActorOf(const Y3DATTACHSTATE& Attach)
{
    return UY3DMESHSTATE::OfLibraryState(Attach.ChildState)->ActorOwner;
}

// The child's world frame: the attachment in model space, out of the host's placement, in
// engine axes.
void MoveChild(AActor* Host, AActor* Child, const Y3DATTACHSTATE& Attach)
{
    Y3DTRMATRIX WorldToModel, ModelToWorld;
    Y3DGetActorMatrix(&WorldToModel, Y3DActorPlacement(*Host));
    Y3DTRMATRIX::Inverse(&ModelToWorld, WorldToModel);
    const Y3DTRMATRIX World = GY3DEngineToLibrary * Attach.ChildToHost * ModelToWorld;
    FCoords Frame;
    Y3DMatrixToCoords(&Frame, World);
    Child->Rotation = Frame.OrthoRotation();
    Host->XLevel->FarMoveActor(Child, Frame.Origin, 0, 0);
}

// No other state keeps an attachment to the dying actor's state or an IK record following the
// dying actor: both go with it.
void ForgetDying(ULevel* Level, const AActor* Dying)
{
    const Y3DMESHSTATE* DyingState = Dying->Y3DOurMeshState;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        UY3DMESHSTATE* Other = Level->Actors(i) ? Level->Actors(i)->Y3DOurMeshState : nullptr;
        if (!Other || Other == DyingState)
            continue;
        for (int32_t k = 0; DyingState && k < Other->AttachStates.Count; k++)
            if (Other->AttachStates[k].ChildState == DyingState)
                Other->AttachStates[k].ChildState = nullptr;
        for (int32_t k = 0; k < Other->IkTargetRecords.Count; k++)
            if (Other->IkTargetRecords[k].TargetActor == Dying)
                Other->IkTargetRecords[k].TargetActor = nullptr;
    }
}
} // namespace

void Y3DUpdateAttachments(AActor* Actor)
{
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State || !State->Mesh || !Actor->XLevel)
        return;
    State->UpdateAttachments();
    for (int32_t i = 0; i < State->AttachStates.Count; i++)
    {
        const Y3DATTACHSTATE& Attach = State->AttachStates[i];
        // A child without a state of its own has nothing to follow.
        if (!Attach.ChildState)
            continue;
        AActor* Child = ChildActorOf(Attach);
        if (!Child)
        {
            GLog->Logf("ERROR: MeshState '%s' is not linked to its ActorOwner '%s'",
                UY3DMESHSTATE::OfLibraryState(Attach.ChildState)->GetName(), Attach.ChildName.Text);
            GLog->Logf("Could not find attach object %s to %s", Attach.ChildName.Text, Actor->GetName());
            continue;
        }
        MoveChild(Actor, Child, Attach);
        // A move's events may have destroyed the host, and its state with it.
        if (Actor->bDeleteMe || Actor->Y3DOurMeshState != State)
            return;
    }
}

// The dying actor has left the level's list and is not yet on its chain of the destroyed, so no
// reference the collector follows reaches it or its state; the children's death events run
// script, which may collect garbage: it is held as a root meanwhile.
void DestroyMeshStateAttachments(ULevel* Level, AActor* Actor)
{
    ForgetDying(Level, Actor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State)
        return;
    UObject::AddRootObject(Actor);
    for (int32_t i = 0; i < State->AttachStates.Count; i++)
    {
        Y3DATTACHSTATE& Attach = State->AttachStates[i];
        if (!Attach.ChildState)
            continue;
        AActor* Child = ChildActorOf(Attach);
        Attach.ChildState = nullptr;
        if (Child && !Child->bDeleteMe && (!Child->Owner || Child->Owner == Actor))
            Level->DestroyActor(Child);
    }
    UObject::RemoveRootObject(Actor);
}
