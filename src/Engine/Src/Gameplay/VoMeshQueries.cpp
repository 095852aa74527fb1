// The actor natives that read the actor's mesh: whether its skeletal mesh has a skeleton or a
// bone, the skeletal state's bounding box in engine axes, the length of a sequence, and the
// mesh's textures copied into the skin slots.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoMesh.h"
#include "Y3DMesh.h"
#include "Y3DMeshStateObject.h"

namespace
{
constexpr int32_t MULTI_SKIN_SLOTS = 8;
}

VO_ENGINE_NATIVE(AActor, Y3DDoesBoneExist)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(BoneName);
    P_FINISH;
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    *static_cast<UBOOL*>(Result) = State && State->RootNode.Find(Y3DSTRING(*BoneName)) != nullptr;
    Trace.Finish("execDoesBoneExist", "0");
}

// The library's box (x, y, z) in engine axes (-z, -x, y): each engine minimum is the negated
// library maximum where the axis turns round.
VO_ENGINE_NATIVE(AActor, Y3DGetBoundingBox)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_VECTOR_REF(BoxMin);
    P_GET_VECTOR_REF(BoxMax);
    P_FINISH;
    const UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State)
    {
        Stack.Logf("Y3DGetBoundingBox: This Actor is not a Y3D mesh");
        return;
    }
    const Y3DBOX3& Box = State->Bounds;
    *BoxMin = FVector(-Box.Max.z, -Box.Max.x, Box.Min.y);
    *BoxMax = FVector(-Box.Min.z, -Box.Min.x, Box.Max.y);
}

// A skeletal mesh is boned when its root bone has a child.
VO_ENGINE_NATIVE(AActor, Y3DIsBoned)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_FINISH;
    const Y3DMESH* Data = Actor->Mesh ? Actor->Mesh->SkeletalMesh : nullptr;
    if (!Data)
        Stack.Logf("Y3DIsBoned: Not a Y3D mesh.");
    *static_cast<UBOOL*>(Result) = Data && Data->RootBone.Children.Count > 0;
    Trace.Finish("execY3DIsBoned", "0");
}

// Frames over rate, worked out as the rate's reciprocal share of the frames.
VO_ENGINE_NATIVE(AActor, GetAnimDuration)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(AnimName);
    P_FINISH;
    const FMeshSequence* Sequence =
        Actor->Mesh && AnimName != FName(NAME_None) ? Actor->Mesh->FindAnimSeq(AnimName) : nullptr;
    *static_cast<float*>(Result) =
        Sequence ? 1.f / (Sequence->Rate / static_cast<float>(Sequence->SeqFrameCount)) : 0.f;
    Trace.Finish("execGetAnimDuration", "0");
}

// The slots past the mesh's textures keep what they hold.
VO_ENGINE_NATIVE(AActor, UpdateMultiSkins)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_FINISH;
    if (const UMesh* Mesh = Actor->Mesh)
    {
        for (int32_t Slot = 0; Slot < MULTI_SKIN_SLOTS && Slot < Mesh->Skins.Num(); Slot++)
            Actor->MultiSkins[Slot] = Mesh->Skins(Slot);
    }
    Trace.Finish("execUpdateMultiSkins", "0");
}
