// The skeletal animation natives that ask about an actor's mesh and its animations, start,
// link and update its mesh state, and the two that take their parameters and do nothing.
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoY3DNatives.h"
#include "Y3DEngine.h"

namespace
{
// The object name of the mesh that holds the animation: the actor's own or an alternative
// mesh; None when the actor's mesh has no skeletal data or none of them holds it.
FName AnimSourceName(const AActor* Actor, const char* Anim)
{
    const Y3DMESH* Mesh = Y3DMeshDataOf(Actor);
    if (!Mesh)
        return NAME_None;
    const FY3DAnimLocation Found = Y3DFindAnimByName(*Mesh, Anim);
    if (Found.Index < 0)
        return NAME_None;
    const UObject* Holder = Found.Source == 0 ? Actor->Mesh : Mesh->AltMeshes[Found.Source - 1].MeshObject;
    return Holder ? Holder->GetFName() : FName(NAME_None);
}

// The sequence Index of the actor's mesh; null out of range or without a mesh.
const FMeshSequence* SequenceAt(const AActor* Actor, int32_t Index)
{
    if (!Actor->Mesh || Index < 0 || Index >= Actor->Mesh->Sequences.Num())
        return nullptr;
    return &Actor->Mesh->Sequences(Index);
}

// A parameter whose value no native reads, stepped over into room for the largest kind.
void SkipParameter(FFrame& Stack)
{
    alignas(16) uint8_t Ignored[16] = {};
    Stack.Step(Stack.Object, Ignored);
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DGetAnimName)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT(Index);
    P_FINISH;
    const FMeshSequence* Sequence = SequenceAt(Actor, Index);
    *static_cast<FName*>(Result) = Sequence ? Sequence->SeqName : FName(NAME_None);
}

VO_ENGINE_NATIVE(AActor, Y3DGetAnimSource)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT(Index);
    P_FINISH;
    const FMeshSequence* Sequence = Y3DMeshDataOf(Actor) ? SequenceAt(Actor, Index) : nullptr;
    *static_cast<FName*>(Result) = Sequence ? AnimSourceName(Actor, *Sequence->SeqName) : FName(NAME_None);
}

VO_ENGINE_NATIVE(AActor, Y3DGetAnimSourceFromName)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Anim);
    P_FINISH;
    *static_cast<FName*>(Result) = AnimSourceName(Actor, *Anim);
}

// Any mesh's sequence count; an actor without a mesh has none.
VO_ENGINE_NATIVE(AActor, Y3DGetNumAnims)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT_REF(Num);
    P_FINISH;
    *Num = 0;
    if (!Actor->Mesh)
    {
        Stack.Logf("Y3DGetNumAnims: This Actor %s is not a Y3D mesh", Actor->GetName());
        return;
    }
    *Num = Actor->Mesh->Sequences.Num();
}

VO_ENGINE_NATIVE(AActor, Y3DActorInit)
{
    P_FINISH;
    Y3DActorInit(static_cast<AActor*>(Context));
}

VO_ENGINE_NATIVE(AActor, Y3DUsesY3DMesh)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    const UBOOL bUses = Actor->Mesh && Actor->Mesh->SkeletalFlag ? 1 : 0;
    *static_cast<UBOOL*>(Result) = bUses;
    Trace.Finish("execY3DUsesY3DMesh", bUses ? "1" : "0");
}

VO_ENGINE_NATIVE(AActor, Y3DInitAltMeshes)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_OBJECT(UMesh, NewMesh);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    if (NewMesh && NewMesh->SkeletalMesh)
    {
        Y3DResolveAltMeshes(NewMesh);
        Y3DValidateMeshState(Actor);
    }
    Trace.Finish("execY3DInitAltMeshes", "0");
}

// Once a no-pause time: the player's pawn only takes its animation properties (its own code
// updates the rest), every other actor the whole update.
VO_ENGINE_NATIVE(AActor, Y3DUpdateAnimationState)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_OBJECT(AActor, Other);
    P_FINISH;
    const UY3DMESHSTATE* State = Other ? Other->Y3DOurMeshState : nullptr;
    if (!State)
    {
        Stack.Logf("Y3DUpdateAnimationState: Actor '%s' is not a Y3D mesh", Other ? Other->GetName() : "None");
        return;
    }
    if (!Actor->XLevel || Actor->XLevel->NoPauseTimeSeconds <= State->LastUpdateTime)
        return;
    if (Other->IsA(AZETH_PlayerPawn::StaticClass()))
        Y3DSyncActorAnimation(Other);
    else
        Y3DUpdateAnimationState(Other);
}

// An object, a variable, two vectors: read and left alone.
VO_ENGINE_NATIVE(AActor, Y3DBonedTrace)
{
    for (int32_t i = 0; i < 4; i++)
        SkipParameter(Stack);
    P_FINISH;
}

VO_ENGINE_NATIVE(AActor, Y3DDrawHelpObjects)
{
    for (int32_t i = 0; i < 8; i++)
        SkipParameter(Stack);
    P_FINISH;
}
